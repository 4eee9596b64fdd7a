# The bag transfer in the engine's loop with the real input object, XTest, the X11 grabber and real
# text recognition against a painted inventory shown by the simulated game on a private Xvfb.
qf_add_test(test_bag_transfer_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_harness.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bag_transfer_x11_test.cpp
  LIBS qf_tasks qf_scene qf_engine qf_app qf_test_support)
add_dependencies(test_bag_transfer_x11 ng_sim_gameprocess generated_assets)
target_compile_definitions(test_bag_transfer_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
target_compile_options(test_bag_transfer_x11 PRIVATE -Wno-missing-field-initializers)
