# The hand-over to the real installer program with stand-in programs in a temporary program folder.
add_executable(qf-update-standin ${CMAKE_CURRENT_LIST_DIR}/update_standin_main.cpp)
target_link_libraries(qf-update-standin PRIVATE qf_update)
qf_add_test(test_integration_updater LABELS integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_handover_test.cpp
  LIBS qf_update)
add_dependencies(test_integration_updater qf-update-standin updater)
add_executable(qf-updater-faults ${CMAKE_CURRENT_LIST_DIR}/updater_faults_main.cpp)
target_link_libraries(qf-updater-faults PRIVATE qf_updater)
add_dependencies(test_integration_updater qf-updater-faults)
