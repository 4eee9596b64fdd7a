# The owner's commands and the alert notices against a fake window.
qf_add_test(test_telegram_commands LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/telegram_commands_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/telegram_notices_test.cpp
  LIBS qf_telegram qf_test_support)
