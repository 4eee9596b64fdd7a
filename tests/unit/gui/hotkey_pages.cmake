# The hotkey's key codes and capture, the preference edits and line length, the fishing and settings
# pages and the hotkey capture dialog, on the real window over recording fakes.
qf_add_test(test_gui_hotkey_pages LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/key_binding_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/preference_edits_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/fishing_page_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/settings_page_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/hotkey_capture_test.cpp
  LIBS qf_test_window qf_test_support X11::X11)
add_dependencies(test_gui_hotkey_pages generated_assets)
# Pictures of the two pages and the capture dialog in <build>/screens (make screens).
qf_add_test(test_gui_hotkey_pages_screens LABELS screens
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/hotkey_pages_screen_test.cpp
  LIBS qf_test_screens qf_test_window qf_test_support)
add_dependencies(test_gui_hotkey_pages_screens generated_assets)
