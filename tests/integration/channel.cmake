# The worker channel end to end: the real WorkerSession starts this test executable as its worker
# (its main handles "--worker" first), so the parent check passes for real.
add_executable(test_integration_channel
  ${CMAKE_CURRENT_LIST_DIR}/channel_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_fake_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_session_test.cpp)
target_link_libraries(test_integration_channel PRIVATE qf_app GTest::gtest GTest::gmock)
target_include_directories(test_integration_channel PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# Cases that wait on real time-outs of more than 2 s carry "Slow" in their name and the label slow.
gtest_discover_tests(test_integration_channel TEST_FILTER "-*Slow*" PROPERTIES LABELS integration
                     DISCOVERY_TIMEOUT 60)
gtest_discover_tests(test_integration_channel TEST_FILTER "*Slow*" PROPERTIES LABELS integration
                     TEST_LIST test_integration_channel_slow DISCOVERY_TIMEOUT 60)
qf_label_discovered_tests(test_integration_channel_slow "integration;slow")
