file(GLOB reports_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
qf_add_test(test_reports LABELS unit SOURCES ${reports_tests} LIBS qf_reports qf_test_support)
