# The simulated game's rules: a view-reading player that catches every fish, the ways a cycle is
# lost, the line readout, long advance gaps and the reel physics' independence of the call rate.
qf_add_test(test_simgame_rules LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_rules_test.cpp
  LIBS qf_simgame_rules)
