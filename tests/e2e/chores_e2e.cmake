# The worker with every chore against the simulated game with every chore, and the failures that
# end such a run.
add_executable(test_e2e_chores ${CMAKE_CURRENT_LIST_DIR}/e2e_main.cpp ${CMAKE_CURRENT_LIST_DIR}/chores_e2e_test.cpp)
target_link_libraries(test_e2e_chores PRIVATE qf_e2e_world GTest::gtest)
target_compile_options(test_e2e_chores PRIVATE -Wno-missing-field-initializers)
# Four cores counted as its own, as the fishing runs.
gtest_discover_tests(test_e2e_chores PROPERTIES LABELS e2e PROCESSORS 4 DISCOVERY_TIMEOUT 60)
