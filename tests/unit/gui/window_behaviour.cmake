# The window's behaviour: runs, events, the tick and closing, on the real window with recording fakes.
qf_add_test(test_gui_behaviour LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_run_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_events_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/window_tick_test.cpp
  LIBS qf_test_window qf_test_support)
add_dependencies(test_gui_behaviour generated_assets)
