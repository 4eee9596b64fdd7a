qf_add_test(test_updater LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer_run_test.cpp
  LIBS qf_updater)
