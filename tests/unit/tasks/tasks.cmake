qf_add_test(test_tasks_chores LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/needs_care_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/offer_guard_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/trap_game_test.cpp
  LIBS qf_tasks qf_scene qf_test_support)
add_dependencies(test_tasks_chores generated_assets)
