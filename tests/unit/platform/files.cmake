# Files, folders and the log file sink of the platform base.
qf_add_test(test_platform_files LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/log_file_sink_test.cpp
  LIBS qf_platform_base)
