# Screen text and the catch title, with engines that give fixed lines.
qf_add_test(test_screen_text LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/catch_vision_test.cpp
  LIBS qf_vision qf_platform_desktop qf_core qf_test_support)
# Real Tesseract on painted result screens, the start-up check and the choice of languages.
qf_add_test(test_ocr_tesseract LABELS unit slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_tesseract_test.cpp
  LIBS qf_vision qf_scene qf_platform_desktop qf_core)
# The catch title reader on a varied set of painted titles; prints its accuracy table.
qf_add_test(test_catch_title_set LABELS unit slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/catch_title_set_test.cpp
  LIBS qf_vision qf_scene qf_platform_desktop qf_core)
