# The main window and the GUI process under a private Xvfb (the server starts before the
# application object, in the program's own main).
qf_add_test(test_gui_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_x11_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gui_x11_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_harness.cpp
  LIBS qf_test_window qf_test_support qf_engine qf_app Qt6::Widgets)
add_dependencies(test_gui_x11 ng_sim_gameprocess QUORVA_FISH generated_assets)
target_compile_definitions(test_gui_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>"
                                               QF_PROGRAM_PATH="$<TARGET_FILE:QUORVA_FISH>")
target_compile_options(test_gui_x11 PRIVATE -Wno-missing-field-initializers)
# The window's dialogs under real X input, and a second start of the program, once per window manager, each run on a fresh Xvfb with
# the manager started before the application.
add_executable(test_gui_dialogs_x11 ${CMAKE_CURRENT_LIST_DIR}/gui_dialogs_x11_test.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/gui_x11_support.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/x11_harness.cpp)
target_link_libraries(test_gui_dialogs_x11 PRIVATE qf_test_window qf_test_support qf_engine qf_app Qt6::Widgets
                                                   GTest::gtest)
target_include_directories(test_gui_dialogs_x11 PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_compile_options(test_gui_dialogs_x11 PRIVATE -Wno-missing-field-initializers)
add_dependencies(test_gui_dialogs_x11 generated_assets ng_sim_gameprocess QUORVA_FISH)
target_compile_definitions(test_gui_dialogs_x11 PRIVATE QF_SIMGAME_PATH="$<TARGET_FILE:ng_sim_gameprocess>"
                                                       QF_PROGRAM_PATH="$<TARGET_FILE:QUORVA_FISH>")
foreach(manager none matchbox openbox)
  add_test(NAME GuiDialogsX11.${manager} COMMAND test_gui_dialogs_x11 --manager=${manager})
  set_tests_properties(GuiDialogsX11.${manager} PROPERTIES LABELS x11 TIMEOUT 300)
endforeach()
