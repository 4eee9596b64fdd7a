// The tables the window shares with the worker: the rod page's words and the equipment failure
// reasons.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "gui/rod_page_words.h"
#include "tasks/equipment_reasons.h"

namespace {

TEST(RodPageWords, FourteenDistinctKeysWithBothLanguages) {
  std::set<std::string_view> keys;
  for (const gui::TextRow& row : gui::rod_page::WORDS) {
    keys.insert(row.key);
    EXPECT_FALSE(row.uk.empty()) << row.key;
    EXPECT_FALSE(row.ru.empty()) << row.key;
  }
  const std::set<std::string_view> expected{
      "caught",   "released", "rod",       "rod_sub",      "auto_replace",  "replace_note", "bait_any",
      "rod_note", "rod_flow", "rod_stock", "fallback_any", "fallback_note", "rod_work",     "equipment_error"};
  EXPECT_EQ(keys, expected);
}

TEST(EquipmentReasons, NineCodesWithSentencesInBothLanguages) {
  std::set<std::string_view> codes;
  for (const tasks::EquipmentReason& reason : tasks::REASONS) {
    codes.insert(reason.code);
    EXPECT_FALSE(reason.uk.empty()) << reason.code;
    EXPECT_FALSE(reason.ru.empty()) << reason.code;
  }
  const std::set<std::string_view> expected{tasks::kReasonNoStock,
                                            tasks::kReasonConfiguredItemUnavailable,
                                            tasks::kReasonReplacementDisabled,
                                            tasks::kReasonReplacementNotConfirmed,
                                            tasks::kReasonMenuNotOpen,
                                            tasks::kReasonMenuNotClosed,
                                            tasks::kReasonMenuLost,
                                            tasks::kReasonMissingSlotsUnreadable,
                                            tasks::kReasonVisionError};
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(codes.count("slot_not_found"), 0u);
}

TEST(EquipmentReasons, LookUpByLanguageAndCode) {
  struct Case {
    std::string_view lang, code, text;
  };
  for (const Case& c :
       {Case{"uk", "menu_lost", "Вікно снастей зникло."}, Case{"ru", "menu_lost", "Окно снастей пропало."},
        Case{"ru", "vision_error", "Не удалось распознать меню. Проверь журнал."}, Case{"uk", "slot_not_found", ""},
        Case{"en", "menu_lost", ""}, Case{"uk", "", ""}}) {
    EXPECT_EQ(tasks::reason_text(c.lang, c.code), c.text) << c.lang << " " << c.code;
  }
}

}  // namespace
