# The end-to-end runs' press latency, joined from the game's log and the worker's diagnostics, and
# its test on hand-made logs (no display, no game).
add_library(qf_e2e_press_latency STATIC ${CMAKE_CURRENT_LIST_DIR}/press_latency.cpp)
target_include_directories(qf_e2e_press_latency PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(qf_e2e_press_latency PUBLIC qf_core)
qf_add_test(test_e2e_press_latency LABELS unit SOURCES ${CMAKE_CURRENT_LIST_DIR}/press_latency_test.cpp
  LIBS qf_e2e_press_latency)
