// The hotkey edge as a pure table, and the listener thread driven by a scripted keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>

#include "app/hotkey_listener.h"
#include "core/log.h"
#include "support/xvfb.h"

namespace {

using app::HotkeyEdge;
using app::HotkeyListener;
using app::KeySet;

struct Sample {
  KeySet keys;
  bool down;
  bool fires;
};

TEST(HotkeyEdge, FiresOnlyOnTheRisingEdgeOfAnUnchangedSet) {
  const struct {
    const char* name;
    std::vector<Sample> samples;
  } cases[] = {
      {"held at start", {{{90}, true, false}, {{90}, true, false}, {{90}, false, false}, {{90}, true, true}}},
      {"one event per press", {{{90}, false, false}, {{90}, true, true}, {{90}, true, false}, {{90}, false, false}}},
      {"changed binding while held",
       {{{90}, false, false}, {{17, 90}, true, false}, {{17, 90}, false, false}, {{17, 90}, true, true}}},
      {"order is part of the set", {{{17, 90}, false, false}, {{90, 17}, true, false}, {{90, 17}, true, false}}},
      {"empty set", {{{}, false, false}, {{}, false, false}}},
  };
  for (const auto& c : cases) {
    HotkeyEdge edge;
    for (std::size_t i = 0; i < c.samples.size(); ++i)
      EXPECT_EQ(edge.sample(c.samples[i].keys, c.samples[i].down), c.samples[i].fires) << c.name << " sample " << i;
  }
}

// A keyboard that moves to its next state at every poll (the listener asks `keys` once per poll).
class ScriptedKeyboard {
 public:
  ScriptedKeyboard(KeySet binding, std::vector<std::set<int>> states)
      : binding_(std::move(binding)), states_(std::move(states)) {}

  KeySet keys() {
    std::lock_guard lock(mutex_);
    if (polls_ < states_.size()) current_ = states_[polls_];
    ++polls_;
    return binding_;
  }
  bool read_key(int vk) {
    std::lock_guard lock(mutex_);
    reads_.push_back(vk);
    return current_.count(vk) > 0;
  }
  std::size_t polls() {
    std::lock_guard lock(mutex_);
    return polls_;
  }
  bool script_done() {
    std::lock_guard lock(mutex_);
    return polls_ > states_.size();
  }
  std::vector<int> reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  std::mutex mutex_;
  KeySet binding_;
  std::vector<std::set<int>> states_;
  std::set<int> current_;
  std::size_t polls_ = 0;
  std::vector<int> reads_;
};

class HotkeyListenerTest : public ::testing::Test {
 protected:
  // Runs the script to its end and returns the reported presses.
  std::vector<KeySet> run(
      ScriptedKeyboard& keyboard, std::function<bool()> eligible = [] { return true; }) {
    std::mutex mutex;
    std::vector<KeySet> emitted;
    HotkeyListener listener([&] { return keyboard.keys(); }, [&](int vk) { return keyboard.read_key(vk); }, eligible,
                            [&](const KeySet& keys) {
                              std::lock_guard lock(mutex);
                              emitted.push_back(keys);
                            },
                            log, 0.0005);
    EXPECT_TRUE(test_support::wait_until([&] { return keyboard.script_done(); }, 10.0, 0.001));
    listener.close();
    std::lock_guard lock(mutex);
    return emitted;
  }

  core::Logger log{"gui"};
};

TEST_F(HotkeyListenerTest, CtrlZFiresWhenZGoesDownAndAgainAfterZAlone) {
  ScriptedKeyboard keyboard({17, 90}, {{}, {17}, {17, 90}, {17, 90}, {17}, {17, 90}, {17, 90}});
  EXPECT_EQ(run(keyboard), (std::vector<KeySet>{{17, 90}, {17, 90}}));
}

TEST_F(HotkeyListenerTest, OtherKeysDoNotMatterAndReadsStopAtTheFirstUpKey) {
  ScriptedKeyboard keyboard({90}, {{16}, {16, 90}});
  EXPECT_EQ(run(keyboard), (std::vector<KeySet>{{90}}));

  ScriptedKeyboard chord({17, 18, 90}, {{90}});
  run(chord);
  const auto reads = chord.reads();
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(std::set<int>(reads.begin(), reads.end()), std::set<int>{17});
}

TEST_F(HotkeyListenerTest, IneligiblePressIsDroppedNotRemembered) {
  std::atomic<int> asked{0};
  ScriptedKeyboard keyboard({90}, {{}, {90}, {90}, {90}, {}, {90}, {90}});
  const auto emitted = run(keyboard, [&] { return ++asked > 1; });
  EXPECT_EQ(asked.load(), 2);
  EXPECT_EQ(emitted.size(), 1u);
}

TEST_F(HotkeyListenerTest, FailingCallbackEndsTheThreadAndIsLogged) {
  auto sink = std::make_shared<core::MemorySink>();
  log.add_sink(sink);
  bool down = false;
  HotkeyListener listener([] { return KeySet{90}; }, [&](int) { return std::exchange(down, true); },
                          [] { return true; }, [](const KeySet&) { throw std::runtime_error("window gone"); }, log,
                          0.0005);
  ASSERT_TRUE(test_support::wait_until([&] { return listener.finished(); }, 10.0, 0.001));
  const auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].trace.find("window gone"), std::string::npos);
}

// The listener sleeps in the key state's wait only after a sample with the set not held, and
// polls again as soon as the wait returns.
TEST_F(HotkeyListenerTest, WaitsForAChangeOnlyWhileTheSetIsUp) {
  ScriptedKeyboard keyboard({90}, {{}, {90}, {90}, {}, {90}});
  std::mutex mutex;
  std::vector<std::size_t> waits_after;  // the poll count at each wait
  std::atomic<int> emitted{0};
  HotkeyListener listener([&] { return keyboard.keys(); }, [&](int vk) { return keyboard.read_key(vk); },
                          [] { return true; }, [&](const KeySet&) { ++emitted; }, log, 0.0005,
                          [&](double timeout, core::Event&) {
                            EXPECT_EQ(timeout, HotkeyListener::kQuietTimeout);
                            std::lock_guard lock(mutex);
                            waits_after.push_back(keyboard.polls());
                            return true;
                          });
  ASSERT_TRUE(test_support::wait_until([&] { return keyboard.script_done(); }, 10.0, 0.001));
  listener.close();
  EXPECT_EQ(emitted.load(), 2);
  std::lock_guard lock(mutex);
  EXPECT_EQ(waits_after, (std::vector<std::size_t>{1, 4}));
}

// A key state that cannot wait leaves the listener polling at its interval, and a wait under way
// ends for a new binding (asked at once) and for close().
TEST_F(HotkeyListenerTest, WaitThatCannotWaitPollsAndAWaitEndsForNewKeysAndClose) {
  std::atomic<int> polls{0}, asked{0};
  {
    HotkeyListener listener([&] { ++polls; return KeySet{90}; }, [](int) { return false; }, [] { return true; },
                            [](const KeySet&) {}, log, 60.0, [&](double, core::Event&) { ++asked; return false; });
    ASSERT_TRUE(test_support::wait_until([&] { return asked.load() == 1; }, 10.0, 0.001));
    listener.close();
    ASSERT_TRUE(test_support::wait_until([&] { return listener.finished(); }, 10.0, 0.001));
  }
  EXPECT_EQ(polls.load(), 1);  // no second poll before the 60 s interval

  std::mutex mutex;
  KeySet binding{90};
  std::vector<KeySet> asked_keys;
  std::atomic<int> waits{0};
  HotkeyListener listener(
      [&] {
        std::lock_guard lock(mutex);
        asked_keys.push_back(binding);
        return binding;
      },
      [](int) { return false; }, [] { return true; }, [](const KeySet&) {}, log, 60.0,
      [&](double, core::Event& wake) {
        ++waits;
        wake.wait();
        return true;
      });
  ASSERT_TRUE(test_support::wait_until([&] { return waits.load() == 1; }, 10.0, 0.001));
  {
    std::lock_guard lock(mutex);
    binding = {17, 90};
  }
  listener.keys_changed();
  ASSERT_TRUE(test_support::wait_until([&] { return waits.load() == 2; }, 10.0, 0.001));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked_keys, (std::vector<KeySet>{{90}, {17, 90}}));
  }
  listener.close();
  EXPECT_TRUE(test_support::wait_until([&] { return listener.finished(); }, 10.0, 0.001));
}

TEST_F(HotkeyListenerTest, CloseEndsTheWaitAtOnce) {
  HotkeyListener listener([] { return KeySet{}; }, [](int) { return false; }, [] { return true; }, [](const KeySet&) {},
                          log, 60.0);
  listener.close();
  EXPECT_TRUE(test_support::wait_until([&] { return listener.finished(); }, 5.0, 0.001));
}

}  // namespace
