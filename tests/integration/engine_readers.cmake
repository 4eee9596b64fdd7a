# The engine's frame readers on a private Xvfb with the simulated game showing a painted picture.
qf_add_test(test_engine_readers LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_readers_test.cpp
  LIBS qf_engine qf_test_support ${OpenCV_LIBS})
add_dependencies(test_engine_readers ng_sim_gameprocess)
target_compile_definitions(test_engine_readers PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
