# The update client end to end against the loopback fake update service.
qf_add_test(test_integration_update LABELS integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_loopback_test.cpp
  LIBS qf_update test_loopback_https)
