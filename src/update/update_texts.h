#pragma once
// The user-visible texts of the update road, in Russian ("ru") and Ukrainian ("uk").
#include <map>
#include <string>
#include <string_view>

namespace update::client_text {

// language -> key -> text.
using TextTable = std::map<std::string, std::map<std::string, std::string>>;

// One sentence per update error code that has its own.
const TextTable& ERRORS();
// The progress texts the main window merges into its own text table.
const TextTable& PATCH_TEXT();

}  // namespace update::client_text

namespace update {

// The sentence for `code` in `language` ("ru"; anything else: Ukrainian), or the general sentence,
// followed by " [<first 50 characters of code>]".
std::string update_error_text(std::string_view code, std::string_view language);

}  // namespace update
