# X11 under a private Xvfb: the platform backends, the input object with the simulated game, the
# foreground tests (with a Qt window of this process) and the screen grabber.
qf_add_test(test_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_harness.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_desktop_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_grabber_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_window_manager_test.cpp
  LIBS qf_engine qf_app qf_test_support Qt6::Widgets)
add_dependencies(test_x11 ng_sim_gameprocess)
target_compile_definitions(test_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
# Designated initializers leave the other options at their defaults on purpose.
target_compile_options(test_x11 PRIVATE -Wno-missing-field-initializers)
