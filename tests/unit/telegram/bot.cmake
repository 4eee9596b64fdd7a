qf_add_test(test_telegram LABELS unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_store_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bot_api_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bot_worker_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/bot_messages_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/local_telegram_test.cpp
  LIBS qf_telegram qf_test_support)
