# Reel and line control: steering law and braking model, centring and render cadence, the phase
# controller with a recording hook timer, line lock, keep-or-release, and a closed reel loop drawn
# with the reel HUD painter. The engine defaults come from the app library.
qf_add_test(test_engine_control LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/control_steering_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_centering_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_phase_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_line_lock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_fish_choice_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_closed_loop_test.cpp
  LIBS qf_engine qf_app qf_scene_reel qf_scene qf_vision qf_core)
