# The translation of X key events into Windows key codes, over fake keyboard maps.
qf_add_test(test_platform_key_translation LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_translation_test.cpp
  LIBS qf_platform_desktop X11::X11)
