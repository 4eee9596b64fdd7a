# The game's chore pictures read by the product's own readers: catch titles by the catch reader
# (real Tesseract), offers by the offer detector, the trap strip by its measurement, the bag screen
# by the inventory vision, the not-assembled warning by the rod vision.
qf_add_test(test_simgame_chore_picture LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chore_picture_test.cpp
  LIBS qf_simgame_picture qf_tasks qf_vision qf_platform_desktop qf_scene qf_core)
add_dependencies(test_simgame_chore_picture generated_assets)
