#pragma once
// The per-user data folder, byte protection for the current user, the protected preferences file
// and the engine defaults every run configuration starts from.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/json_fwd.h"

namespace app {

// The data folder "QUORVA_FISH": under $LOCALAPPDATA taken verbatim when the variable is set (an
// empty value makes the folder relative to the working folder), else under the per-user data root
// of the platform. Built again and created with its parents at every call; a failure to create it
// throws std::filesystem::filesystem_error.
std::filesystem::path folder();

// Protects `data` for the current user, or (decrypt) unprotects bytes an earlier protect made.
// Failures of the protection backend reach the caller unchanged.
std::string transform(std::string_view data, bool decrypt = false);

// The stored preferences object, or an empty object when preferences.dat is missing, unreadable,
// cannot be unprotected, is not UTF-8 JSON or holds JSON other than an object; a file that exists
// but cannot be used is kept aside first (read_store). Only a failure to create the data folder
// reaches the caller.
core::Json load_profile();

// Stores `value` whole as preferences.dat (JSON text with raw UTF-8, protected), written to
// preferences.tmp and renamed over the old file. Every failure reaches the caller.
void save_profile(const core::Json& value);

// A fresh copy of the engine defaults: 33 keys in their fixed order, floats and integers kept apart.
core::Json ENGINE_CONFIG();

}  // namespace app
