qf_add_test(test_reel_tracking LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/reel_tracking_detection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reel_tracking_progress_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reel_tracking_tracker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reel_tracking_recovery_test.cpp
  LIBS qf_vision qf_scene_reel qf_scene qf_core)
