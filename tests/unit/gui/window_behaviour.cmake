# The window's behaviour: runs, events, the tick and closing, on the real window with recording fakes.
qf_add_test(test_gui_behaviour LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_run_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_events_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_tick_test.cpp
  LIBS qf_test_window qf_test_support)
add_dependencies(test_gui_behaviour generated_assets)
# The banner badge of each run state, for review in <build>/screens (make screens).
qf_add_test(test_gui_state_screens LABELS screens
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_state_screen_test.cpp
  LIBS qf_gui qf_test_screens qf_test_window qf_test_support)
add_dependencies(test_gui_state_screens generated_assets)
