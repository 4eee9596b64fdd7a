# The rod automation in a menu world of painted equipment screens, with input fakes and scripted text.
qf_add_test(test_rod_automation LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rod_automation_test.cpp
  LIBS qf_tasks qf_scene qf_test_support qf_vision qf_platform_desktop qf_core)
target_include_directories(test_rod_automation PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
add_dependencies(test_rod_automation generated_assets)
# The same world read with real Tesseract.
qf_add_test(test_rod_automation_ocr LABELS unit slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rod_automation_ocr_test.cpp
  LIBS qf_tasks qf_scene qf_test_support qf_vision qf_platform_desktop qf_core)
target_include_directories(test_rod_automation_ocr PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
add_dependencies(test_rod_automation_ocr generated_assets)
