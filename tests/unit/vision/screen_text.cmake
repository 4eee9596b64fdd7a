# Screen text and the catch title, with engines that give fixed lines.
qf_add_test(test_screen_text LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/catch_vision_test.cpp
  LIBS qf_vision qf_platform qf_core)
