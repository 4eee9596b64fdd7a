# The Telegram page, the window's commands and notices, on the real window offscreen: with the
# recording bot client, and with the real bot client on a scripted Bot API (the whole road from the
# worker's events to the owner's chat and back).
qf_add_test(test_gui_telegram LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/telegram_page_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/telegram_page_bot_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/telegram_road_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_telegram_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_notices_test.cpp
  LIBS qf_test_window qf_test_support qf_telegram)
set_target_properties(test_gui_telegram PROPERTIES AUTOMOC ON)
add_dependencies(test_gui_telegram generated_assets)
# The Telegram page's screens (make screens).
qf_add_test(test_gui_telegram_screens LABELS screens
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/telegram_screen_test.cpp
  LIBS qf_test_screens qf_test_window qf_test_support qf_telegram)
add_dependencies(test_gui_telegram_screens generated_assets)
