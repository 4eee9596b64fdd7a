#pragma once
// Protecting bytes for the current user: only the same user on the same machine can unprotect them.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class DataProtection {
 public:
  virtual ~DataProtection() = default;

  // Protects any byte string (the empty one included). Throws PlatformError("protect_failed").
  virtual std::string protect(std::string_view data) = 0;

  // Returns the bytes that protect() was given. Anything else (damaged, truncated or plain data,
  // data protected under another key) throws PlatformError("unprotect_failed").
  virtual std::string unprotect(std::string_view blob) = 0;
};

// Linux backend: AES-256-GCM under a per-user 32-byte key kept in the file "data-protection.key"
// of the key folder (never inside the data folder).
// - The key folder is created with mode 0700 (group and other rights are taken away from an
//   existing one); a key folder that is a symbolic link or belongs to another user is refused.
// - The first protect() creates the key file from the system's random source: written under a
//   temporary name opened with O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, mode 0600, synced, then linked
//   to its final name, so concurrent first calls agree on one key and no reader sees half a key.
//   unprotect() never creates a key: without one it fails.
// - A key file that is a symbolic link, not a regular file, not owned by the user, not of mode
//   0600 or not 32 bytes long is refused.
// - A protected blob is "QFDP1" || 12-byte random nonce || ciphertext || 16-byte tag; the
//   description text "QUORVA FISH" is the associated data.
// Every operation reads the key file afresh. errno values carried by the errors: those of the
// failed calls; EPERM for a refused owner or mode, EINVAL for a refused size or blob layout,
// EBADMSG for a blob that fails authentication.
std::unique_ptr<DataProtection> make_data_protection();

// The same backend with its key in `key_folder` (tests use a temporary folder).
std::unique_ptr<DataProtection> make_data_protection(const std::filesystem::path& key_folder);

// The default key folder: $XDG_CONFIG_HOME/QUORVA_FISH when XDG_CONFIG_HOME is an absolute path,
// else ~/.config/QUORVA_FISH.
std::filesystem::path default_key_folder();

}  // namespace platform
