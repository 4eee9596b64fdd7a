# Reel vision primitives: icon tests, stripe filter, both bar searches, the reading record; the
# painted-HUD cases draw with the reel element of the scene painter.
if(TARGET qf_scene_reel)
  qf_add_test(test_reel_primitives LABELS unit
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/reel_components_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/reel_icon_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/reel_stripe_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/reel_overlay_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/reel_paired_edges_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/reel_reading_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/reel_painted_hud_test.cpp
    LIBS qf_vision qf_scene_reel qf_scene qf_core)
endif()
