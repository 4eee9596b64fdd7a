#include "gui/events.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

namespace gui {
namespace {

// Receives on the GUI thread, as the window does.
struct Recorder {
  Events events;
  QObject receiver;
  std::vector<std::string> seen;

  Recorder() {
    QObject::connect(&events, qOverload<const QString&, const core::Json&>(&Events::event), &receiver,
                     [this](const QString& name, const core::Json& data) {
                       seen.push_back(name.toStdString() + ":" + std::to_string(data.value("n", -1)));
                     });
  }
  void post(const char* name, int n) { Q_EMIT events.event(QString::fromLatin1(name), core::Json{{"n", n}}); }
};

TEST(Events, OnTheGuiThreadTheHandlerRunsBeforeEmitReturns) {
  Recorder recorder;
  recorder.post("hotkey", 1);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"hotkey:1"}));
}

TEST(Events, FromAnotherThreadTheyArriveLaterInEmitOrder) {
  Recorder recorder;
  std::thread sender([&recorder] {
    for (int n = 0; n < 50; ++n) recorder.post("line", n);
  });
  sender.join();
  EXPECT_TRUE(recorder.seen.empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(recorder.seen.size(), 50u);
  for (int n = 0; n < 50; ++n) EXPECT_EQ(recorder.seen[n], "line:" + std::to_string(n));
}

}  // namespace
}  // namespace gui
