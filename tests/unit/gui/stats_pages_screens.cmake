# Pictures of the statistics, trophies, trap and guide pages, the week chart and the fish (make screens).
qf_add_test(test_gui_stats_pages_screens LABELS screens
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp
          ${CMAKE_CURRENT_LIST_DIR}/stats_pages_screen_test.cpp
  LIBS qf_gui qf_test_screens qf_test_window qf_test_support)
add_dependencies(test_gui_stats_pages_screens generated_assets)
