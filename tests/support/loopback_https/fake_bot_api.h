#pragma once
// A fake Bot API on 127.0.0.1 over HTTPS (ephemeral port, certificate of the test CA), answering
// POST "/bot<token>/<method>" with JSON: getMe (the scripted username), getWebhookInfo (the scripted
// webhook), getUpdates (the queued updates past the offset; a poll with a time-out is held until an
// update comes or the hold ends), sendMessage, answerCallbackQuery and deleteWebhook. A wrong token
// is answered 401. Faults replace the next answers of one method. Every call is recorded with its
// headers and exact body.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "support/loopback_https/recorded_request.h"
#include "support/loopback_https/test_certificates.h"

namespace test_support {

class FakeBotApi {
 public:
  // One answer in place of the normal one. Unset parts keep the normal answer's.
  struct Fault {
    double delay = 0.0;                     // seconds before anything is sent
    int status = 0;                         // 0: the normal status
    std::optional<std::string> body;        // the exact body
    std::optional<std::size_t> drop_after;  // closes the connection after this many body bytes

    static Fault delayed(double seconds);
    // {"ok":false,"error_code":status,"description":...} with "parameters" when retry_after is set.
    static Fault error(int status, const std::string& description, const core::Json& retry_after = core::Json());
    static Fault raw(int status, std::string body);
    // Declares the whole normal answer and sends only its first `bytes`.
    static Fault dropped_after(std::size_t bytes);
  };

  // A message sent by the bot.
  struct Sent {
    core::Json chat_id;
    std::string text;
    core::Json reply_markup;
  };

  explicit FakeBotApi(std::string token, const CertifiedKey& identity = test_certificates().server());
  ~FakeBotApi();
  FakeBotApi(const FakeBotApi&) = delete;
  FakeBotApi& operator=(const FakeBotApi&) = delete;

  int port() const;
  // "https://127.0.0.1:<port>/bot": the token and "/<method>" follow it.
  std::string base_url() const;

  void set_username(std::string username);
  void set_webhook(std::string url);
  // The longest a poll is held, whatever time-out it asks for (seconds).
  void set_poll_hold(double seconds);
  void fail_next(const std::string& method, Fault fault, int count = 1);

  // Queues an update (its "update_id" is given here) and wakes a held poll; returns the id.
  long long push_update(core::Json update);
  // A private text message from `user` dated now (or at `date`).
  long long push_message(long long user, const std::string& text, std::optional<double> date = std::nullopt);
  // A message in a chat other than the sender's own private chat with the bot.
  long long push_message_in(const core::Json& from, const core::Json& chat, const std::string& text);
  // A press of an inline button carrying `data`, on a message in `user`'s private chat.
  long long push_button(long long user, const std::string& data);
  static core::Json person(long long id, bool is_bot = false);
  static core::Json private_chat(long long id);

  std::vector<RecordedRequest> calls() const;
  // The methods called, in order.
  std::vector<std::string> methods() const;
  std::vector<Sent> sent() const;
  int polls_held() const;       // polls being held right now
  int most_polls_held() const;  // the most held at once so far
  // Waits up to `seconds` until `count` messages were sent; returns whether they were.
  bool wait_for_sent(std::size_t count, double seconds) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
