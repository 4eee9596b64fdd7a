# The platform HTTPS client against loopback HTTPS servers with run-time test certificates.
qf_add_test(test_integration_https LABELS integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/https_client_test.cpp
  LIBS qf_platform_https test_loopback_https)
