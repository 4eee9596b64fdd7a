# The user's stores under SIGKILL: a small driver over the program's store code is killed at random
# moments while it rewrites them.
add_executable(qf-store-crash-driver ${CMAKE_CURRENT_LIST_DIR}/store_crash_driver.cpp)
target_link_libraries(qf-store-crash-driver PRIVATE qf_app)
target_include_directories(qf-store-crash-driver PRIVATE ${CMAKE_SOURCE_DIR}/src)
qf_add_test(test_integration_store_crash LABELS integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_crash_test.cpp
  LIBS qf_app qf_test_support)
add_dependencies(test_integration_store_crash qf-store-crash-driver)
