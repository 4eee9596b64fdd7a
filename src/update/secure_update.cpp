#include "update/secure_update.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "app/profile_store.h"
#include "app/signed_envelope.h"
#include "core/text.h"
#include "core/threads.h"
#include "update/update_error.h"

namespace update {
namespace {

// An integer as JSON writes it (no fraction, not a truth value), clamped into 64 bits.
std::optional<std::int64_t> json_integer(const core::Json& value) {
  if (value.is_number_unsigned()) {
    const auto big = value.get<std::uint64_t>();
    return big > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(big);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

bool is_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// An https address with a host and without user information, by the generic URI syntax.
bool is_offer_url(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || !is_scheme(std::string_view(url).substr(0, colon))) return false;
  if (core::ascii_lower(url.substr(0, colon)) != "https") return false;
  if (url.compare(colon + 1, 2, "//") != 0) return false;
  const std::size_t start = colon + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return false;
  std::string host;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size() && authority[close + 1] != ':') return false;
  } else {
    if (authority.find('[') != std::string::npos || authority.find(']') != std::string::npos) return false;
    host = authority.substr(0, authority.find(':'));
  }
  return !host.empty();
}

bool is_sha256_hex(const core::Json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool payload_follows_rules(const core::Json& payload, std::int64_t current_build) {
  if (!payload.is_object()) return false;
  auto field = [&](const char* name) -> const core::Json* {
    const auto it = payload.find(name);
    return it == payload.end() ? nullptr : &*it;
  };
  const core::Json* url = field("url");
  if (!url || !url->is_string() || !is_offer_url(url->get<std::string>())) return false;
  const core::Json* purpose = field("purpose");
  if (!purpose || *purpose != core::Json("quorva-update-v1")) return false;
  const core::Json* build_value = field("build");
  const auto build = build_value ? json_integer(*build_value) : std::nullopt;
  if (!build || *build <= current_build) return false;
  const core::Json* size_value = field("size");
  const auto size = size_value ? json_integer(*size_value) : std::nullopt;
  if (!size || *size < 1 || *size > MAX_SIZE) return false;
  const core::Json* sha = field("sha256");
  if (!sha || !is_sha256_hex(*sha)) return false;
  const core::Json* protocol = field("updater_protocol");
  return protocol && protocol->is_number() && protocol->get<double>() == 1.0;
}

core::Json effective_config(const core::Json& config) {
  return (config.is_null() || config.empty()) ? app::public_config() : config;
}

// Inside a handler: records the failure being handled under `stage`, then raises it again when it
// is an envelope or update failure, else an UpdateError with the recorded code.
[[noreturn]] void record_and_rethrow(std::string_view stage) {
  const std::exception_ptr error = std::current_exception();
  const std::string code = record_error(stage, error);
  try {
    std::rethrow_exception(error);
  } catch (const app::EnvelopeError&) {
    throw;
  } catch (...) {
    throw UpdateError(code);
  }
}

}  // namespace

core::Json validate_offer(const core::Json& envelope, const core::Json& config, std::int64_t current_build) {
  const core::Json used = effective_config(config);
  if (!used.is_object() || !used.contains("update_keys")) throw ConfigKeyError("update_keys");
  core::Json payload = app::verify_envelope(envelope, used["update_keys"]);
  if (!payload_follows_rules(payload, current_build)) throw app::EnvelopeError("invalid_update");
  return payload;
}

UpdateClient::UpdateClient() : UpdateClient(core::Json(nullptr)) {}

UpdateClient::UpdateClient(core::Json config, std::shared_ptr<Transport> transport)
    : config_(effective_config(config)), transport_(transport ? std::move(transport) : std::make_shared<Transport>()) {}

std::optional<core::Json> UpdateClient::check() {
  try {
    std::string api_url;
    if (config_.is_object() && config_.contains("api_url")) api_url = config_["api_url"].get<std::string>();
    while (!api_url.empty() && api_url.back() == '/') api_url.pop_back();
    if (api_url.rfind("https://", 0) != 0) throw app::EnvelopeError("not_configured");
    const auto envelope = transport_->manifest(api_url + "/updates/latest");
    if (!envelope) return std::nullopt;
    const core::Json payload = validate_offer(*envelope, config_, -1);
    if (*json_integer(payload["build"]) > BUILD) return envelope;
    return std::nullopt;
  } catch (...) {
    record_and_rethrow("check");
  }
}

core::Json UpdateClient::download(const core::Json& envelope, const ProgressCallback& progress) {
  const core::Json payload = validate_offer(envelope, config_);
  try {
    const auto directory = std::filesystem::absolute(app::folder() / "updates");
    const auto file = transport_->download(payload, directory, progress);
    core::Json pending = core::Json::object();
    pending["envelope"] = envelope;
    pending["file"] = file.string();
    return pending;
  } catch (...) {
    record_and_rethrow("download");
  }
}

void UpdateClient::cancel() { transport_->cancel().set(); }

}  // namespace update
