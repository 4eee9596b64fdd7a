// The program's Bot API clients. Kept apart so that only the program links the HTTPS backend.
#include "app/signed_envelope.h"
#include "core/json.h"
#include "platform/https_client.h"
#include "telegram/bot_api.h"
#include "telegram/local_telegram.h"

namespace telegram {

ApiFactory https_api_factory() {
  return [](const std::string& token) -> std::shared_ptr<BotApiClient> {
    const std::string configured = core::json_str(app::public_config(), "telegram_api");
    const std::string base = configured.rfind("https://", 0) == 0 ? configured : std::string(kProductionApiBase);
    return std::make_shared<BotAPI>(token, base, std::shared_ptr<platform::HttpsClient>(platform::make_https_client()));
  };
}

}  // namespace telegram
