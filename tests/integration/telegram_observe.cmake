# The Telegram page's alert switches reaching a real worker: the window's real WorkerSession starts
# this executable as its worker (its main handles "--worker" first, as the channel test's does).
add_executable(test_integration_telegram_observe
  ${CMAKE_CURRENT_LIST_DIR}/telegram_observe_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_fake_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/telegram_observe_test.cpp)
target_link_libraries(test_integration_telegram_observe PRIVATE qf_test_window qf_test_support qf_app
                      GTest::gtest GTest::gmock)
target_include_directories(test_integration_telegram_observe PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(test_integration_telegram_observe generated_assets)
gtest_discover_tests(test_integration_telegram_observe PROPERTIES LABELS integration DISCOVERY_TIMEOUT 60)
