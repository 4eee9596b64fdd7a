#pragma once
// Every text the window shows, looked up by key in the interface language ("uk" or "ru"): the
// window's own two tables, then the tables of the pages that bring their own words, merged once.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "gui/text_row.h"

namespace gui {

// Language to key to text, with the same keys in both languages.
class TextTable {
 public:
  // Writes every row into both languages, over a text of the same key.
  template <class Rows>
  void merge(const Rows& rows) {
    for (const auto& row : rows) put(row.key, row.uk, row.ru);
  }
  void put(std::string_view key, std::string_view uk, std::string_view ru);
  // Writes every text of a language-keyed table ("uk" and "ru"; other languages are left out).
  void merge_languages(const std::map<std::string, std::map<std::string, std::string>>& table);

  // The text of `key` in `lang`, or `key` itself when that language has no such text.
  QString text(std::string_view lang, std::string_view key) const;

  bool has_language(std::string_view lang) const { return lang == "uk" || lang == "ru"; }

  // The keys of `lang` in sorted order (empty for a language the table does not hold).
  std::vector<std::string> keys(std::string_view lang) const;

 private:
  using Texts = std::map<std::string, QString, std::less<>>;
  const Texts* texts_of(std::string_view lang) const;

  Texts uk_;
  Texts ru_;
};

// The window's own tables; they share no key.
extern const std::array<TextRow, 74> OWN_TEXT;
extern const std::array<TextRow, 52> NEW_TEXT;

// The merged table: OWN_TEXT, NEW_TEXT, the rod page's words, the Telegram page's words, the update
// texts, the later table winning. Built on first use, never changed afterwards.
const TextTable& TEXT();

}  // namespace gui
