# The worker fishing the simulated game under Xvfb. Each program here is also the worker that the
# worker session starts (it handles "--worker" first).
add_library(qf_e2e_world STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fishing_world.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_figures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/e2e_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_configuration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chore_figures.cpp)
target_link_libraries(qf_e2e_world PUBLIC qf_test_support qf_worker_services X11::X11 PRIVATE qf_e2e_matching qf_e2e_press_latency)
target_include_directories(qf_e2e_world PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(qf_e2e_world PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
# The game, the templates the engine loads and the development keys the reports are sealed for.
add_dependencies(qf_e2e_world ng_sim_gameprocess generated_assets dev_keys)

add_executable(test_e2e ${CMAKE_CURRENT_LIST_DIR}/e2e_main.cpp ${CMAKE_CURRENT_LIST_DIR}/fishing_e2e_test.cpp
                        ${CMAKE_CURRENT_LIST_DIR}/missed_bite_e2e_test.cpp)
target_link_libraries(test_e2e PRIVATE qf_e2e_world GTest::gtest)
# Designated initializers leave the other options at their defaults on purpose.
target_compile_options(test_e2e PRIVATE -Wno-missing-field-initializers)
# Each case fishes for a minute or two with half of an eight-core machine counted as its own (ctest -j
# lets no other test take those cores; on a smaller machine it runs alone).
gtest_discover_tests(test_e2e PROPERTIES LABELS e2e PROCESSORS 4 DISCOVERY_TIMEOUT 60)

add_executable(qf-e2e-demo ${CMAKE_CURRENT_LIST_DIR}/demo_main.cpp)
target_link_libraries(qf-e2e-demo PRIVATE qf_e2e_world)
