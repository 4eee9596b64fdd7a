# The hook timers (baseline, tracking, peak), the wave speed estimate, and a closed loop from
# painted bite-line frames through the wave reader and the wave frame clock to the peak timer.
# The engine defaults come from the app library, which the vision library itself never links.
qf_add_test(test_hook_timing LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hook_baseline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hook_motion_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hook_variant_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hook_peak_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hook_closed_loop_test.cpp
  LIBS qf_vision qf_app qf_scene qf_core)
