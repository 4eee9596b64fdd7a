#include "platform/tesseract/language_packs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace platform::tesseract_packs {
namespace {

constexpr const char* kDistributionFolder = "/usr/share/tesseract-ocr/5/tessdata";
constexpr std::string_view kPackSuffix = ".traineddata";

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kKnownPacks{
    {{"en", "eng"}, {"ru", "rus"}, {"uk", "ukr"}}};

// "uk_UA.UTF-8@euro" -> "uk", "ru-RU" -> "ru".
std::string language_part(std::string_view locale) {
  const std::size_t end = locale.find_first_of("_.@-");
  std::string language(locale.substr(0, end));
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

std::vector<std::string> environment_languages() {
  std::vector<std::string> languages;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (colon != 0) languages.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) languages.emplace_back(value);
  }
  return languages;
}

}  // namespace

std::string data_folder(const TextRecognizerOptions& options) {
  if (!options.data_folder.empty()) return options.data_folder;
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) return prefix;
  return kDistributionFolder;
}

bool installed(const std::string& folder, const std::string& pack) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(std::filesystem::path(folder) / (pack + std::string(kPackSuffix)), ignored);
}

std::vector<std::string> profile_packs(const TextRecognizerOptions& options) {
  const std::vector<std::string> languages =
      options.profile_languages ? *options.profile_languages : environment_languages();
  std::vector<std::string> packs;
  for (const std::string& locale : languages) {
    const std::string language = language_part(locale);
    for (const auto& [tag, pack] : kKnownPacks) {
      if (language == tag) packs.emplace_back(pack);
    }
  }
  return packs;
}

std::vector<std::string> installed_packs(const std::string& folder) {
  std::vector<std::string> packs;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.ends_with(kPackSuffix)) continue;
    std::string pack = name.substr(0, name.size() - kPackSuffix.size());
    if (pack.empty() || pack == "osd") continue;
    packs.push_back(std::move(pack));
  }
  std::sort(packs.begin(), packs.end(), [](const std::string& a, const std::string& b) {
    return a + std::string(kPackSuffix) < b + std::string(kPackSuffix);
  });
  return packs;
}

std::string pack_tag(const std::string& pack) {
  for (const auto& [tag, known] : kKnownPacks) {
    if (pack == known) return std::string(tag);
  }
  return pack;
}

}  // namespace platform::tesseract_packs
