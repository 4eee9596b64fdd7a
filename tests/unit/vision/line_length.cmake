# The line-length reader: glyph bank, numeric readers, lock label passes and the reader itself, on
# painted readouts and on given errors and scores.
qf_add_test(test_line_length LABELS unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/line_pattern_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_glyph_bank_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_readers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_lock_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_length_vision_test.cpp
  LIBS qf_vision qf_scene qf_platform_desktop qf_core)
# The reader loads its glyph bank and label templates from <build>/assets.
add_dependencies(test_line_length generated_assets)
