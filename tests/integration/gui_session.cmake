# The window with a real WorkerSession, offscreen: the session starts this test executable as its
# scripted worker (its main handles "--worker" first).
add_executable(test_integration_gui_session ${CMAKE_CURRENT_LIST_DIR}/gui_session_test.cpp)
target_link_libraries(test_integration_gui_session PRIVATE qf_test_window qf_test_support qf_app
                      GTest::gtest GTest::gmock)
target_include_directories(test_integration_gui_session PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
add_dependencies(test_integration_gui_session generated_assets)
gtest_discover_tests(test_integration_gui_session PROPERTIES LABELS integration DISCOVERY_TIMEOUT 60)
