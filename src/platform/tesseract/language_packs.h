#pragma once
// Which Tesseract language packs are installed, and the user's languages as pack names.
#include <string>
#include <vector>

#include "platform/text_recognizer.h"

namespace platform::tesseract_packs {

// The folder the engine reads its packs from: the option, else TESSDATA_PREFIX, else the
// distribution's folder.
std::string data_folder(const TextRecognizerOptions& options);

// True when <folder>/<pack>.traineddata exists.
bool installed(const std::string& folder, const std::string& pack);

// The pack names of the user's languages in order ("uk_UA.UTF-8" -> "ukr"); languages the program
// does not read are left out.
std::vector<std::string> profile_packs(const TextRecognizerOptions& options);

// Installed packs but "osd", sorted by file name.
std::vector<std::string> installed_packs(const std::string& folder);

// "eng" -> "en", "rus" -> "ru", "ukr" -> "uk"; any other pack keeps its name.
std::string pack_tag(const std::string& pack);

}  // namespace platform::tesseract_packs
