# The rod page, its equipment picker and its help dialog on the real window, driven by Qt's own
# input events.
find_package(Qt6 REQUIRED COMPONENTS Test)
qf_add_test(test_gui_rod LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/equipment_picker_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rod_page_test.cpp
  LIBS qf_test_window qf_test_support Qt6::Test)
add_dependencies(test_gui_rod generated_assets)
# Theme switches and icon names across every page of the window.
qf_add_test(test_gui_window_themes LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_themes_test.cpp
  LIBS qf_test_window qf_test_support Qt6::Test)
add_dependencies(test_gui_window_themes generated_assets)
# Pictures of the rod page, the picker and the help dialog in <build>/screens (make screens).
qf_add_test(test_gui_rod_screens LABELS screens
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rod_page_screen_test.cpp
  LIBS qf_gui qf_test_screens qf_test_window qf_test_support Qt6::Test)
add_dependencies(test_gui_rod_screens generated_assets)
