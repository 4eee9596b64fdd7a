# The fish-loss watcher with the real grabber, Tesseract and a worker bridge on a private Xvfb,
# the simulated game showing a painted loss message.
qf_add_test(test_fishing_alerts_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_harness.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fishing_alerts_x11_test.cpp
  LIBS qf_tasks qf_engine qf_app qf_scene qf_test_support ${OpenCV_LIBS})
add_dependencies(test_fishing_alerts_x11 ng_sim_gameprocess)
target_compile_definitions(test_fishing_alerts_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>")
target_compile_options(test_fishing_alerts_x11 PRIVATE -Wno-missing-field-initializers)
