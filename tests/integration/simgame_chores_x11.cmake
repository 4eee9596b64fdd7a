# The simulated game's chores on a private Xvfb, played through XTest: the quick-slot keys and the
# need chips, the offer keys, the trap strip taking the left press, and the bag's moves.
qf_add_test(test_simgame_chores_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simgame_chores_x11_test.cpp
  LIBS qf_scene qf_platform_desktop qf_test_support qf_core X11::X11 ${OpenCV_LIBS})
add_dependencies(test_simgame_chores_x11 ng_sim_gameprocess)
target_compile_definitions(test_simgame_chores_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
