# The scene watcher with the real grabber on a private Xvfb, the simulated game showing painted
# scenes.
qf_add_test(test_scene_watcher_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_harness.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scene_watcher_x11_test.cpp
  LIBS qf_engine qf_scene qf_test_support ${OpenCV_LIBS})
add_dependencies(test_scene_watcher_x11 ng_sim_gameprocess)
target_compile_definitions(test_scene_watcher_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
target_compile_options(test_scene_watcher_x11 PRIVATE -Wno-missing-field-initializers)
