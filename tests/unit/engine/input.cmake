qf_add_test(test_engine_input LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_rules_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/input_windows_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/input_foreground_test.cpp
  LIBS qf_engine qf_app qf_test_support)
