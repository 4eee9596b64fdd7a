# The fish-loss watcher with a painting grabber and scripted recognition engines.
qf_add_test(test_fishing_alerts LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fishing_alerts_test.cpp
  LIBS qf_tasks qf_test_support qf_vision qf_platform_desktop qf_core)
target_include_directories(test_fishing_alerts PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
# Real Tesseract on the painter's lines of the game's message area, and qf-probe's loss command.
qf_add_test(test_fishing_alerts_ocr LABELS unit slow
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fishing_alerts_ocr_test.cpp
    ${CMAKE_SOURCE_DIR}/tools/probe/probe_loss.cpp
    ${CMAKE_SOURCE_DIR}/tools/probe/probe_frames.cpp
  LIBS qf_tasks qf_scene qf_test_support qf_vision qf_platform_desktop qf_core)
target_include_directories(test_fishing_alerts_ocr PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit ${CMAKE_SOURCE_DIR}/tools)
