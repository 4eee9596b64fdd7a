qf_add_test(test_app_hotkey LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkey_listener_test.cpp
  LIBS qf_app qf_test_support)
