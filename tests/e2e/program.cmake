# The whole program under Xvfb: the real window with its worker, the user's bot on the loopback Bot
# API and an update installed from the loopback update service. The world and the session are
# shared by the test and by qf-demo, which prints each step.
add_library(qf_program_world STATIC
  ${CMAKE_CURRENT_LIST_DIR}/program_world.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_script.cpp)
target_link_libraries(qf_program_world PUBLIC qf_e2e_world qf_telegram qf_app test_loopback_https
                                              qf_platform_desktop X11::X11)
target_include_directories(qf_program_world PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(qf_program_world PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>"
                                                    QF_PROGRAM_PATH="$<TARGET_FILE:QUORVA_FISH>")
# The program and its installer are copied from the build; the game runs from it.
add_dependencies(qf_program_world QUORVA_FISH updater ng_sim_gameprocess generated_assets dev_keys)

add_executable(test_program_e2e ${CMAKE_CURRENT_LIST_DIR}/program_e2e_test.cpp)
target_link_libraries(test_program_e2e PRIVATE qf_program_world GTest::gtest GTest::gtest_main)
target_compile_definitions(test_program_e2e PRIVATE QF_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_compile_options(test_program_e2e PRIVATE -Wno-missing-field-initializers)
# A few minutes of a user's session, with four cores counted as its own, as the other end-to-end runs.
gtest_discover_tests(test_program_e2e PROPERTIES LABELS e2e PROCESSORS 4 TIMEOUT 900 DISCOVERY_TIMEOUT 60)

add_executable(qf-demo ${CMAKE_CURRENT_LIST_DIR}/program_demo_main.cpp)
target_link_libraries(qf-demo PRIVATE qf_program_world)
target_compile_definitions(qf-demo PRIVATE QF_BUILD_DIR="${CMAKE_BINARY_DIR}")
