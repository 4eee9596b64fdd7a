// The worker when started with "--worker"; otherwise the tests, offscreen, with a QApplication.
#include <gtest/gtest.h>

#include <string_view>

#include <QApplication>

#include "channel_fake_worker.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--worker") return channel_test::worker_main(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
