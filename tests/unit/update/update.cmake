qf_add_test(test_update LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_errors_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/manifest_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/download_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/secure_update_test.cpp
  LIBS qf_update)
