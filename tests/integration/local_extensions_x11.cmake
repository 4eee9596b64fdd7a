# The program's side-task host built and dropped repeatedly with both watcher threads running on a
# private Xvfb.
qf_add_test(test_local_extensions_x11 LABELS x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_extensions_x11_test.cpp
  LIBS qf_tasks qf_scene qf_test_support)
target_include_directories(test_local_extensions_x11 PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
add_dependencies(test_local_extensions_x11 generated_assets)
