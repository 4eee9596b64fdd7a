qf_add_test(test_platform_basics LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paths_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/data_protection_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/named_mutex_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/named_event_test.cpp
  LIBS qf_platform)
