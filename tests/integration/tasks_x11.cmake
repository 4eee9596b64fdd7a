# The chores with the real input object, XTest and the X11 grabber against painted pictures shown
# by the simulated game on a private Xvfb.
qf_add_test(test_tasks_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_harness.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tasks_x11_test.cpp
  LIBS qf_tasks qf_scene qf_engine qf_app qf_test_support)
add_dependencies(test_tasks_x11 ng_sim_gameprocess generated_assets)
target_compile_definitions(test_tasks_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
target_compile_options(test_tasks_x11 PRIVATE -Wno-missing-field-initializers)
