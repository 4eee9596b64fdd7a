# The main window and the GUI process under a private Xvfb (the server starts before the
# application object, in the program's own main).
qf_add_test(test_gui_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_x11_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_harness.cpp
  LIBS qf_test_window qf_test_support qf_engine qf_app Qt6::Widgets)
add_dependencies(test_gui_x11 ng_sim_gameprocess QUORVA_FISH generated_assets)
target_compile_definitions(test_gui_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>"
                                               QF_PROGRAM_PATH="$<TARGET_FILE:QUORVA_FISH>")
target_compile_options(test_gui_x11 PRIVATE -Wno-missing-field-initializers)
