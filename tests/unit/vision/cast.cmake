qf_add_test(test_cast LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cast_aim_marker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cast_ready_vision_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cast_ring_cover_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cast_aim_rings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cast_plane_correlation_test.cpp
  LIBS qf_vision qf_scene qf_platform_desktop qf_core)
# The prompt tests read the generated templates from <build>/assets.
add_dependencies(test_cast generated_assets)
