# The window's tests run offscreen with their own main (a QApplication before any test).
qf_add_test(test_gui LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/events_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui_log_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui_themes_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/orlim_icons_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/painted_widgets_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/shared_tables_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_prefs_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_style_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_assets_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_texts_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/widget_kit_test.cpp
  LIBS qf_gui)
# The window's pictures, icon and font come from <build>/assets/orlim.
add_dependencies(test_gui generated_assets)
# Pictures of widgets for review in <build>/screens (make screens).
qf_add_test(test_gui_screens LABELS screens
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/icon_sheet_screen_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/painted_widgets_screen_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_screen_test.cpp
  LIBS qf_gui qf_test_screens qf_test_window qf_test_support)
add_dependencies(test_gui_screens generated_assets)
# The real main window over a temporary world with recording fakes.
qf_add_test(test_gui_window LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/orlim_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_updates_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/version_agreement_test.cpp
  LIBS qf_test_window qf_test_support)
add_dependencies(test_gui_window generated_assets)
