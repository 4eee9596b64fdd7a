# The simulated game's chores as pure rules on explicit time: the need chips and quick slots, the
# offers and where they may appear, the trap presses at the zone's edges, the bag's moves and full
# band, the rod's equipment menu, and the game with its chores (forced losses, catch titles, input routing, nothing changed
# with every chore off).
qf_add_test(test_simgame_chores LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/chore_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chore_game_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rod_menu_rules_test.cpp
  LIBS qf_simgame_rules)
