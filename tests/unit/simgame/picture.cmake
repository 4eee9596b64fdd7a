# The simulated game's picture: every stage as the engine vision sees it at two client sizes, and
# the per-frame noise.
qf_add_test(test_simgame_picture LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_picture_test.cpp
  LIBS qf_simgame_picture qf_vision qf_engine qf_app qf_scene_reel qf_scene qf_core)
# The vision loads its templates from <build>/assets.
add_dependencies(test_simgame_picture generated_assets)
