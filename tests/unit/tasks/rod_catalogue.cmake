# The rod catalogue's tables and text tests, core only.
qf_add_test(test_rod_catalogue LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rod_catalogue_test.cpp
  LIBS qf_tables qf_core)
