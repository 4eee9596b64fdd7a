# The bite-wave reader, its shade and size rules and the wave frame clock, on painted hook frames.
qf_add_test(test_waves LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wave_reader_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/wave_rules_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/wave_frame_clock_test.cpp
  LIBS qf_vision qf_scene qf_core)
