# The scene guard, the scene watcher with a scripted grabber, the whole-client reference grab and
# qf-probe's scene command, on painted frames.
qf_add_test(test_scene_guard LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/scene_guard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scene_watcher_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reference_grab_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scene_probe_test.cpp
    ${CMAKE_SOURCE_DIR}/tools/probe/probe_scene.cpp
    ${CMAKE_SOURCE_DIR}/tools/probe/probe_frames.cpp
  LIBS qf_vision qf_scene qf_test_support qf_platform_desktop qf_core)
target_include_directories(test_scene_guard PRIVATE ${CMAKE_SOURCE_DIR}/tools)
