# The simulated game's play mode on a private Xvfb: the window shows the painted picture, answers
# real input with the game's events, saves its screenshots and ends when closed.
qf_add_test(test_simgame_play LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simgame_play_test.cpp
  LIBS qf_platform_desktop qf_test_support qf_core X11::X11 ${OpenCV_LIBS})
add_dependencies(test_simgame_play ng_sim_gameprocess)
target_compile_definitions(test_simgame_play PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
