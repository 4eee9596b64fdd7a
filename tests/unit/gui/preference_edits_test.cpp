// Preference edits and the line length: what a typed length stores, how the step buttons round,
// and that nothing changes while a worker runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <QFrame>
#include <QLineEdit>

#include "gui/line_length.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

using test_support::WindowFixture;

TEST(LineLength, TypedLengths) {
  struct Case {
    std::string typed;
    std::optional<double> stored;
  };
  const std::string digits27(27, '9');
  const Case cases[] = {
      {"2,5", 2.5},
      {"2.50", 2.5},
      {"25e-1", 2.5},
      {" 2.5\t", 2.5},
      {"100", 100.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"+0.1", 0.1},
      {"1e26", 1e26},
      {"0.10", 0.1},
      {digits27 + ".5", 1e27},
      {"1e27", std::nullopt},
      {digits27 + "9.5", std::nullopt},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"0.05", std::nullopt},
      {"2.55", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1_0", std::nullopt},
      {"1e", std::nullopt},
      {".", std::nullopt},
      {"2,5,0", std::nullopt},
      {"٣", std::nullopt},
      {"1e-999999999999999999999", std::nullopt},
      {"1e999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_length(c.typed), c.stored) << c.typed;
}

TEST(LineLength, StoredLengths) {
  struct Case {
    core::Json prefs;
    double metres;
  };
  const Case cases[] = {
      {core::Json{{"length", 2.5}}, 2.5},
      {core::Json{{"length", 4}}, 4.0},
      {core::Json{{"length", " 7.5 "}}, 7.5},
      {core::Json{{"length", 0.0}}, 0.0},
      {core::Json{{"length", -2.0}}, -2.0},
      {core::Json{{"length", "abc"}}, 3.0},
      {core::Json{{"length", "nan"}}, 3.0},
      {core::Json{{"length", "inf"}}, 3.0},
      {core::Json{{"length", nullptr}}, 3.0},
      {core::Json{{"length", core::Json::array()}}, 3.0},
      {core::Json::object(), 3.0},
  };
  for (const Case& c : cases) EXPECT_EQ(stored_length(c.prefs), c.metres) << c.prefs.dump();
  EXPECT_EQ(length_text(3.0), "3");
  EXPECT_EQ(length_text(2.5), "2.5");
  EXPECT_EQ(length_text(1234567.0), "1.23457e+06");
}

TEST(PreferenceEdits, TypedLengthStoresOrPutsTheStoredOneBack) {
  struct Case {
    const char* typed;
    core::Json stored;  // "length" afterwards
    const char* field;  // the entry afterwards
  };
  const Case cases[] = {
      {"2,5", 2.5, "2,5"}, {"2.50", 2.5, "2.50"}, {"100", 100.0, "100"}, {"0", 3.0, "3"},
      {"2.55", 3.0, "3"},  {"nan", 3.0, "3"},     {"", 3.0, "3"},
  };
  for (const Case& c : cases) {
    WindowFixture fixture;
    OrlimWindow& window = fixture.make_window();
    window.length_entry->setText(QString::fromUtf8(c.typed));
    window.save_length();
    EXPECT_EQ(window.prefs["length"], c.stored) << c.typed;
    EXPECT_EQ(window.length_entry->text().toStdString(), c.field) << c.typed;
    EXPECT_EQ(fixture.prefs_stored(), c.stored != 3.0) << c.typed;
  }
}

TEST(PreferenceEdits, UnreadableStoredLengthResetsTheFieldToTheDefault) {
  WindowFixture fixture;
  fixture.store_prefs(core::Json{{"length", "abc"}});
  OrlimWindow& window = fixture.make_window();
  EXPECT_EQ(window.length_entry->text(), QStringLiteral("3"));
  window.length_entry->setText(QStringLiteral("x"));
  window.save_length();
  EXPECT_EQ(window.length_entry->text(), QStringLiteral("3"));
  EXPECT_EQ(window.prefs["length"], "abc");
  window.adjust_length(0.1);
  EXPECT_EQ(window.prefs["length"], 3.1);
}

TEST(PreferenceEdits, StepsRoundToTenthsAndStopAtOneTenth) {
  struct Case {
    double from;
    double delta;
    double to;
  };
  const Case cases[] = {{0.1, -0.1, 0.1}, {0.2, -0.1, 0.1}, {0.2, 0.1, 0.3}, {2.9, 0.1, 3.0}, {0.7, 0.1, 0.8}};
  for (const Case& c : cases) {
    WindowFixture fixture;
    fixture.store_prefs(core::Json{{"length", c.from}});
    OrlimWindow& window = fixture.make_window();
    const QFrame* before = window.frame;
    window.adjust_length(c.delta);
    EXPECT_EQ(window.prefs["length"], c.to) << c.from << " + " << c.delta;
    EXPECT_EQ(fixture.stored_prefs()["length"], c.to);
    EXPECT_NE(window.frame, before) << "rebuilt";
    EXPECT_EQ(window.length_entry->text().toStdString(), length_text(c.to));
  }
}

TEST(PreferenceEdits, NothingChangesWhileAWorkerRuns) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  fixture.worker->is_running = true;
  const QFrame* before = window.frame;
  window.set_pref("fish_action", "release");
  window.adjust_length(0.1);
  EXPECT_EQ(window.prefs["fish_action"], "keep");
  EXPECT_EQ(window.prefs["length"], 3.0);
  EXPECT_FALSE(fixture.prefs_stored());
  EXPECT_EQ(window.frame, before);
}

TEST(PreferenceEdits, SetPrefStoresAndRebuildsOnlyWhenAsked) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  const QFrame* before = window.frame;
  window.set_pref("auto_needs", true, false);
  EXPECT_EQ(window.frame, before);
  EXPECT_EQ(fixture.stored_prefs()["auto_needs"], true);
  window.set_pref("fish_size", "any");
  EXPECT_NE(window.frame, before);
  EXPECT_EQ(fixture.stored_prefs()["fish_size"], "any");
}

TEST(PreferenceEdits, AFailedStoreWriteKeepsTheValueInMemory) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  // A file where the data folder belongs: every write of the store fails.
  std::filesystem::create_directories(fixture.data_folder().parent_path());
  std::ofstream(fixture.data_folder()) << "in the way";
  EXPECT_NO_THROW(window.set_pref("lock_on", true, false));
  EXPECT_EQ(window.prefs["lock_on"], true);
  window.length_entry->setText(QStringLiteral("4.5"));
  EXPECT_NO_THROW(window.save_length());
  EXPECT_EQ(window.prefs["length"], 4.5);
  EXPECT_NO_THROW(window.adjust_length(0.1));
  EXPECT_EQ(window.prefs["length"], 4.6);
}

}  // namespace
}  // namespace gui
