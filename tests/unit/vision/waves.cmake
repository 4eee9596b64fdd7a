# The bite-wave reader, its shade and size rules and the wave frame clock, on painted hook frames.
set(waves_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/wave_reader_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_rules_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_frame_clock_test.cpp)
# The bite-line painter joins the test directly while the scene library does not list it.
get_target_property(scene_bite_line qf_scene SOURCES)
list(FILTER scene_bite_line INCLUDE REGEX "bite_line\\.cpp$")
if(NOT scene_bite_line)
  list(APPEND waves_test_sources ${CMAKE_SOURCE_DIR}/tools/scene/bite_line.cpp)
endif()
qf_add_test(test_waves LABELS unit SOURCES ${waves_test_sources} LIBS qf_vision qf_scene qf_core)
