# The chores run's matching of the worker's reports to the game's log, and its test on hand-made
# runs (no display, no game).
add_library(qf_e2e_matching STATIC ${CMAKE_CURRENT_LIST_DIR}/report_matching.cpp)
target_include_directories(qf_e2e_matching PUBLIC ${CMAKE_CURRENT_LIST_DIR})
qf_add_test(test_e2e_matching LABELS unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_matching_test.cpp
  LIBS qf_e2e_matching)
