// The line-lock controller's tap decision and its Russian status texts, and the line-length check.
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/json.h"
#include "engine/control/line_length.h"
#include "engine/control/line_lock_controller.h"

namespace engine {
namespace {

const std::string kRefusal = "Длина: 0 (выкл.) или положительное число с точностью до 0,1 м";

TEST(ParseLineLength, AcceptsTenthsOfAMetre) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"0", 0.0},
      {" 3,5 ", 3.5},
      {"3.50", 3.5},
      {"3.5", 3.5},
      {"40", 40.0},
      {"+2.0", 2.0},
      {".5", 0.5},
      {"3.", 3.0},
      {"1e1", 10.0},
      {"35e-1", 3.5},
      {"0.30000", 0.3},
      {"1_0.5", 10.5},
      {"\t12.3\n", 12.3},
      {"-0", 0.0},
      {"0e999999999999", 0.0},
      {"123456789012345678901234567.8", 123456789012345678901234567.8},  // 28 digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_line_length(c.text), c.expected) << c.text;
  }
  EXPECT_TRUE(std::signbit(parse_line_length("-0")));
}

TEST(ParseLineLength, RefusesEverythingElseWithTheRussianText) {
  for (const char* text : {"3.25",
                           "-1",
                           "-0.1",
                           "nan",
                           "NaN",
                           "inf",
                           "-Infinity",
                           "",
                           "  ",
                           "abc",
                           "3,5,0",
                           "3.5m",
                           "1e",
                           "e5",
                           ".",
                           "+",
                           "1__0",
                           "_1",
                           "1_",
                           "0.05",
                           "1e-2",
                           "1e99999999999",
                           "1234567890123456789012345678.9",  // 29 digits in tenths
                           "1e28"}) {
    try {
      parse_line_length(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), kRefusal) << text;
    }
  }
  // Numbers are checked through their shortest text.
  EXPECT_EQ(parse_line_length(3.0), 3.0);
  EXPECT_EQ(parse_line_length(0.3), 0.3);
  EXPECT_THROW(parse_line_length(0.25), std::invalid_argument);
  EXPECT_THROW(parse_line_length(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(parse_line_length(1e-5), std::invalid_argument);
  EXPECT_THROW(LineLockController(3.25), std::invalid_argument);
  EXPECT_THROW(LineLockController("-1"), std::invalid_argument);
}

core::Json reading(double current, double maximum, bool locked = false) {
  return core::Json{{"current", current}, {"maximum", maximum}, {"locked", locked}};
}

// One step of the engine: a fresh hook-phase reading unless told otherwise.
struct Step {
  double t;
  std::optional<core::Json> observation;
  bool expected;
  std::string message;
  bool fresh = true;
  const char* phase = "hook";
};

void run(LineLockController& c, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const core::Json* obs = s.observation ? &*s.observation : nullptr;
    EXPECT_EQ(c.step(obs, s.t, s.fresh, s.phase), s.expected) << "at " << s.t;
    EXPECT_EQ(c.message(), s.message) << "at " << s.t;
  }
}

const std::string kWaiting = "R отправлена — жду подтверждение блокировки";

TEST(LineLockController, TapsOnTheSecondOfTwoAgreeingReadings) {
  LineLockController c(3.0);
  run(c, {{0.0, reading(2.9, 40.0), false, "Леска 2.9/40 м; цель 3 м"},
          {0.1, reading(3.0, 40.0), true, "Закрепляю леску на 3 м: R"}});
  EXPECT_EQ(c.sent_at(), 0.1);
  run(c, {{0.2, reading(3.1, 40.0), false, kWaiting}, {0.3, reading(3.1, 40.0), false, kWaiting}});
  // The engine could not deliver the tap: the next agreeing pair asks again (the reading of
  // 0.1 s is too old to be a partner by now).
  c.tap_undelivered();
  run(c, {{0.5, reading(3.1, 40.0), false, "Леска 3.1/40 м; цель 3 м"},
          {0.625, reading(3.1, 40.0), true, "Закрепляю леску на 3.1 м: R"}});
  // A cast resets everything, the message included.
  run(c, {{0.6, std::nullopt, false, "", true, "cast"}});
  EXPECT_FALSE(c.sent_at());
}

TEST(LineLockController, PairsMustAgree) {
  struct Case {
    const char* what;
    double t0, current0, maximum0;
    double t1, current1, maximum1;
    bool tap;
  };
  const Case cases[] = {
      {"0.1 s apart", 0.0, 2.9, 40.0, 0.1, 3.0, 40.0, true},
      {"0.35 s apart", 0.0, 3.0, 40.0, 0.34375, 3.0, 40.0, true},
      {"0.5 s apart", 0.0, 3.0, 40.0, 0.5, 3.0, 40.0, false},
      {"other maximum", 0.0, 3.0, 40.0, 0.1, 3.0, 50.0, false},
      {"0.05 m less", 0.0, 3.05, 40.0, 0.1, 3.0, 40.0, true},
      {"0.1 m less", 0.0, 3.1, 40.0, 0.1, 3.0, 40.0, false},
      {"0.6 m more", 0.0, 2.4, 40.0, 0.1, 3.0, 40.0, false},
      {"0.5 m more", 0.0, 2.5, 40.0, 0.1, 3.0, 40.0, true},
      {"later one 0.1 above", 0.0, 3.0, 40.0, 0.1, 3.1, 40.0, true},
      {"later one short", 0.0, 2.8, 40.0, 0.1, 2.9, 40.0, false},
      {"time going back", 0.5, 3.0, 40.0, 0.4, 3.0, 40.0, false},
  };
  for (const Case& k : cases) {
    LineLockController c(3.0);
    const core::Json first = reading(k.current0, k.maximum0);
    const core::Json second = reading(k.current1, k.maximum1);
    EXPECT_FALSE(c.step(&first, k.t0, true, "hook")) << k.what;
    EXPECT_EQ(c.step(&second, k.t1, true, "hook"), k.tap) << k.what;
  }
  // Not confirmed at 0.5 s, but the newer reading pairs with a third one.
  LineLockController c(3.0);
  run(c, {{0.0, reading(3.0, 40.0), false, "Леска 3/40 м; цель 3 м"},
          {0.5, reading(3.0, 40.0), false, "Леска 3/40 м; цель 3 м"},
          {0.6, reading(3.0, 40.0), true, "Закрепляю леску на 3 м: R"}});
}

TEST(LineLockController, MessagesOfTheOtherOutcomes) {
  {
    LineLockController c(3.0);
    run(c, {{0.0, reading(3.2, 40.0), false, "Леска 3.2/40 м; цель 3 м — цель уже пройдена, жду следующего заброса"},
            {0.1, reading(3.2, 40.0), false, "Леска 3.2/40 м; цель 3 м — цель уже пройдена, жду следующего заброса"}});
  }
  {
    LineLockController c(3.0);
    run(c, {{0.0, reading(1.0, 2.9), false, "Задано 3 м, максимум 2.9 м — R не нажимаю"},
            {0.1, reading(2.9, 2.95), false, "Леска 2.9/2.95 м; цель 3 м"}});
  }
  {
    // Already locked: no tap until the next reset.
    LineLockController c(3.0);
    run(c, {{0.0, reading(3.0, 40.0, true), false, "Леска уже закреплена: 3 м"},
            {0.1, reading(3.0, 40.0), false, kWaiting},
            {0.2, reading(3.0, 40.0), false, kWaiting}});
    EXPECT_EQ(c.sent_at(), 0.0);
    run(c, {{0.3, std::nullopt, false, "", true, "reel"}, {0.4, reading(3.0, 40.0), false, "Леска 3/40 м; цель 3 м"}});
  }
  {
    // Six significant digits at most.
    LineLockController c(2.5);
    run(c, {{0.0, reading(2.5, 1234567.0), false, "Леска 2.5/1.23457e+06 м; цель 2.5 м"}});
  }
}

TEST(LineLockController, WhatForgetsThePreviousReading) {
  struct Case {
    const char* what;
    std::optional<core::Json> observation;
    bool fresh;
    const char* phase;
  };
  const Case cases[] = {
      {"stale", reading(3.0, 40.0), false, "hook"},
      {"no reading", std::nullopt, true, "hook"},
      {"unknown phase", reading(3.0, 40.0), true, "unknown"},
      {"result phase", reading(3.0, 40.0), true, "result"},
  };
  for (const Case& k : cases) {
    LineLockController c(3.0);
    run(c, {{0.0, reading(2.9, 40.0), false, "Леска 2.9/40 м; цель 3 м"}});
    ASSERT_TRUE(c.previous());
    const core::Json* obs = k.observation ? &*k.observation : nullptr;
    EXPECT_FALSE(c.step(obs, 0.05, k.fresh, k.phase)) << k.what;
    EXPECT_FALSE(c.previous()) << k.what;
    EXPECT_EQ(c.message(), "Леска 2.9/40 м; цель 3 м") << k.what;
    // The next reading needs a new partner.
    run(c, {{0.1, reading(3.0, 40.0), false, "Леска 3/40 м; цель 3 м"}});
  }
}

TEST(LineLockController, OffDoesNothing) {
  LineLockController c(0.0);
  const core::Json r = reading(3.0, 40.0);
  for (const char* phase : {"hook", "cast", "reel"}) {
    EXPECT_FALSE(c.step(&r, 0.0, true, phase));
    EXPECT_FALSE(c.step(&r, 0.1, true, phase));
  }
  EXPECT_EQ(c.message(), "");
  EXPECT_FALSE(c.previous());
  EXPECT_EQ(LineLockController("0,0").target(), 0.0);
}

TEST(LineLockController, ViewAndIncompleteReadings) {
  LineLockController c(3.0);
  const core::Json r = reading(2.9, 40.0);
  c.step(&r, 0.25, true, "hook");
  const reports::LineLockView v = c.view();
  EXPECT_EQ(v.target, 3.0);
  EXPECT_EQ(v.message, "Леска 2.9/40 м; цель 3 м");
  ASSERT_NE(v.previous, nullptr);
  EXPECT_EQ(*v.previous, (core::Json::array({0.25, 2.9, 40.0})));
  EXPECT_FALSE(v.sent_at);

  const core::Json partial{{"current", 3.0}};
  EXPECT_THROW(c.step(&partial, 0.3, true, "hook"), std::exception);
}

}  // namespace
}  // namespace engine
