# Parts of the simulated game's executable that need no display: its command line and the queue
# that holds painted frames back, and the history of shown frames logged with a press.
qf_add_test(test_simgame_play_parts LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sim_options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_queue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presented_frames_test.cpp
    ${CMAKE_SOURCE_DIR}/tools/simgame/sim_options.cpp
    ${CMAKE_SOURCE_DIR}/tools/simgame/play/frame_queue.cpp
    ${CMAKE_SOURCE_DIR}/tools/simgame/play/presented_frames.cpp
  LIBS qf_simgame_rules ${OpenCV_LIBS})
target_include_directories(test_simgame_play_parts PRIVATE ${CMAKE_SOURCE_DIR}/tools/simgame)
