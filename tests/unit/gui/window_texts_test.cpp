#include "gui/window_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "gui/rod_page_words.h"
#include "gui/telegram_page_words.h"
#include "update/update_texts.h"

namespace gui {
namespace {

template <class Rows>
std::set<std::string> keys_of(const Rows& rows) {
  std::set<std::string> keys;
  for (const auto& row : rows) keys.emplace(row.key);
  return keys;
}

TEST(WindowTexts, BothLanguagesHoldEveryKeyOfEveryTable) {
  const std::set<std::string> own = keys_of(OWN_TEXT);
  const std::set<std::string> added = keys_of(NEW_TEXT);
  ASSERT_EQ(own.size(), OWN_TEXT.size());
  ASSERT_EQ(added.size(), NEW_TEXT.size());
  std::set<std::string> all = own;
  for (const std::string& key : added) EXPECT_TRUE(all.insert(key).second) << key << " is in both own tables";
  for (const std::string& key : keys_of(rod_page::WORDS)) all.insert(key);
  for (const std::string& key : keys_of(telegram_page::WORDS)) all.insert(key);
  for (const auto& [key, text] : update::client_text::PATCH_TEXT().at("uk")) all.insert(key);
  const std::vector<std::string> uk = TEXT().keys("uk");
  EXPECT_EQ(std::set<std::string>(uk.begin(), uk.end()), all);
  EXPECT_EQ(TEXT().keys("ru"), uk);
  for (const TextRow& row : OWN_TEXT) EXPECT_FALSE(row.uk.empty() || row.ru.empty()) << row.key;
  for (const TextRow& row : NEW_TEXT) EXPECT_FALSE(row.uk.empty() || row.ru.empty()) << row.key;
}

TEST(WindowTexts, LookUpByLanguageWithTheKeyAsFallback) {
  struct Case {
    std::string_view lang, key, text;
  };
  for (const Case& c : {
           Case{"uk", "caught", "Спіймано"},
           Case{"ru", "caught", "Поймано"},
           Case{"uk", "released", "Відпущено"},
           Case{"ru", "released", "Отпущено"},
           Case{"ru", "ukrainian", "Українська"},
           Case{"uk", "russian", "Русский"},
           Case{"uk", "metres", "м"},
           Case{"ru", "metres", "м"},
           Case{"ru", "stopping", "ОСТАНАВЛИВАЮ…"},
           Case{"uk", "needs_used", "Їм / п’ю зі швидкого слота…"},
           Case{"ru", "capture_body",
                "Нажми и отпусти клавишу, сочетание или кнопку мыши.\n"
                "Например: Z, F6, Ctrl + F6, Z + X, Mouse 4."},
           Case{"uk", "runtime", "Час роботи"},
           Case{"uk", "update_download", "Завантаження"},
           Case{"ru", "update_retry", "Повторяю загрузку"},
           Case{"uk", "no_such_key", "no_such_key"},
           Case{"ru", "no_such_key", "no_such_key"},
           Case{"en", "caught", "caught"},
       }) {
    EXPECT_EQ(TEXT().text(c.lang, c.key).toStdString(), c.text) << c.lang << " " << c.key;
  }
}

TEST(WindowTexts, ALaterTableReplacesTheTextOfTheSameKey) {
  const std::array<TextRow, 2> first{{{"shared", "old uk", "old ru"}, {"kept", "k uk", "k ru"}}};
  const std::array<TextRow, 1> second{{{"shared", "new uk", "new ru"}}};
  TextTable table;
  table.merge(first);
  table.merge(second);
  EXPECT_EQ(table.text("uk", "shared"), QStringLiteral("new uk"));
  EXPECT_EQ(table.text("ru", "shared"), QStringLiteral("new ru"));
  EXPECT_EQ(table.text("ru", "kept"), QStringLiteral("k ru"));
  EXPECT_EQ(table.keys("uk"), (std::vector<std::string>{"kept", "shared"}));
}

}  // namespace
}  // namespace gui
