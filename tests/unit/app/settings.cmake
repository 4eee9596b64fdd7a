qf_add_test(test_app_settings LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_store_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/signed_envelope_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/desktop_stats_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/damaged_store_test.cpp
  LIBS qf_app)
