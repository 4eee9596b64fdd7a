qf_add_test(test_engine_vision LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/engine_vision_match_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_vision_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_vision_scenes_test.cpp
    # qf-probe's find command, run on saved frames
    ${CMAKE_SOURCE_DIR}/tools/probe/probe_find.cpp
    ${CMAKE_SOURCE_DIR}/tools/probe/probe_frames.cpp
  LIBS qf_vision qf_scene_reel qf_scene qf_app qf_core)
target_include_directories(test_engine_vision PRIVATE ${CMAKE_SOURCE_DIR}/tools)
# The vision loads its phase templates from <build>/assets.
add_dependencies(test_engine_vision generated_assets)
