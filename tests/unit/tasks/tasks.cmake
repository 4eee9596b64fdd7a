qf_add_test(test_tasks_chores LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/needs_care_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/offer_guard_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/trap_game_test.cpp
  LIBS qf_tasks qf_scene qf_test_support)
add_dependencies(test_tasks_chores generated_assets)
# The side-task host with recording chores.
qf_add_test(test_local_extensions LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_extensions_test.cpp
  LIBS qf_tasks qf_test_support)
target_include_directories(test_local_extensions PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
# The host built with the real chores.
qf_add_test(test_make_local_extensions LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/make_local_extensions_test.cpp
  LIBS qf_tasks qf_test_support)
add_dependencies(test_make_local_extensions generated_assets)
# The host reading a catch title with real Tesseract.
qf_add_test(test_local_extensions_ocr LABELS unit slow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_extensions_ocr_test.cpp
  LIBS qf_tasks qf_scene qf_test_support)
add_dependencies(test_local_extensions_ocr generated_assets)
