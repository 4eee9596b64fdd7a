# The equipment menu vision on painted equipment screens, with the generated rod pictures.
qf_add_test(test_rod_vision LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rod_vision_test.cpp
  LIBS qf_vision qf_scene qf_test_support qf_platform_desktop qf_core)
add_dependencies(test_rod_vision generated_assets)
