# The HTTPS Bot API client and the bot's owner against the loopback fake Bot API.
qf_add_test(test_integration_telegram LABELS integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/telegram_loopback_test.cpp
  LIBS qf_telegram test_loopback_https qf_test_support)
