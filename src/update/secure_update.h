#pragma once
// This program's build, the rules a signed update offer must meet, and the update client through
// which the main window asks for a newer build and downloads it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "core/version.h"
#include "update/transport.h"

namespace update {

inline constexpr std::int64_t BUILD = core::kBuild;
// Exactly 350 MiB.
inline constexpr std::int64_t MAX_SIZE = 367001600;

// The configuration lacks the entry an operation needs ("update_keys").
class ConfigKeyError : public core::CodedError {
 public:
  explicit ConfigKeyError(const std::string& key) : core::CodedError("config_key", key) {}
};

// Checks the envelope's signature with the configuration's update keys (`config` null or empty:
// the public configuration) and every rule of its payload, whose build must exceed
// `current_build`. Returns the payload. Throws EnvelopeError "invalid_signature" or
// "invalid_update", or ConfigKeyError when the configuration has no "update_keys".
core::Json validate_offer(const core::Json& envelope, const core::Json& config = nullptr,
                          std::int64_t current_build = BUILD);

class UpdateClient {
 public:
  // The public configuration (read once, now) and a transport with every default.
  UpdateClient();
  // `config` null or empty: the public configuration; `transport` null: a default one.
  explicit UpdateClient(core::Json config, std::shared_ptr<Transport> transport = nullptr);

  // The envelope of a valid offer newer than BUILD, or nothing.
  std::optional<core::Json> check();
  // Downloads and verifies the offered file: {"envelope": the envelope, "file": its absolute path}.
  core::Json download(const core::Json& envelope, const ProgressCallback& progress = {});
  // Sets the transport's cancel event for good.
  void cancel();

  const core::Json& config() const { return config_; }
  Transport& transport() { return *transport_; }

 private:
  core::Json config_;
  std::shared_ptr<Transport> transport_;
};

}  // namespace update
