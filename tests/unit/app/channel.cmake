qf_add_test(test_app_channel LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_reader_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui_bridge_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/program_entry_test.cpp
  LIBS qf_app)
qf_add_test(test_app_input_release LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/worker_input_release_test.cpp
  LIBS qf_app qf_test_support)
