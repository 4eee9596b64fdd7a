# The hotkey capture under a private Xvfb: XTest keys into the dialog, then the listener on the
# real key state.
qf_add_test(test_hotkey_capture_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkey_capture_x11_test.cpp
  LIBS qf_gui qf_app qf_platform_desktop qf_test_support X11::X11 X11::Xtst Qt6::Widgets)
target_compile_options(test_hotkey_capture_x11 PRIVATE -Wno-missing-field-initializers)
