#include "support/loopback_https/fake_bot_api.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/pyjson.h"

namespace test_support {
namespace {

using core::Json;

struct Answer {
  int status = 200;
  std::string body;
};

Answer ok(Json result) { return {200, core::dumps(Json{{"ok", true}, {"result", std::move(result)}})}; }

Answer failure(int status, const std::string& description) {
  return {status, core::dumps(Json{{"ok", false}, {"error_code", status}, {"description", description}})};
}

long long number_or(const Json& values, const char* name, long long fallback) {
  const Json* value = core::json_find(values, name);
  return value != nullptr && value->is_number_integer() ? value->get<long long>() : fallback;
}

long long update_id_of(const Json& update) { return update.at("update_id").get<long long>(); }

}  // namespace

FakeBotApi::Fault FakeBotApi::Fault::delayed(double seconds) {
  Fault fault;
  fault.delay = seconds;
  return fault;
}

FakeBotApi::Fault FakeBotApi::Fault::error(int status, const std::string& description, const Json& retry_after) {
  Json body{{"ok", false}, {"error_code", status}, {"description", description}};
  if (!retry_after.is_null()) body["parameters"] = Json{{"retry_after", retry_after}};
  return raw(status, core::dumps(body));
}

FakeBotApi::Fault FakeBotApi::Fault::raw(int status, std::string body) {
  Fault fault;
  fault.status = status;
  fault.body = std::move(body);
  return fault;
}

FakeBotApi::Fault FakeBotApi::Fault::dropped_after(std::size_t bytes) {
  Fault fault;
  fault.drop_after = bytes;
  return fault;
}

struct FakeBotApi::Impl {
  Impl(std::string token_value, const CertifiedKey& identity)
      : token(std::move(token_value)), server(identity.certificate.get(), identity.key.get()) {}

  const std::string token;
  httplib::SSLServer server;
  std::thread thread;
  int port = 0;

  mutable std::mutex lock;
  // Updates queued, messages sent, the service ending.
  mutable std::condition_variable changed;
  bool stopping = false;
  std::string username = "qf_fake_bot";
  std::string webhook;
  double poll_hold = 5.0;
  std::map<std::string, std::deque<Fault>> faults;
  std::deque<Json> updates;
  long long next_update_id = 7001;
  long long next_message_id = 1;
  std::vector<RecordedRequest> calls;
  std::vector<Sent> sent;
  int held = 0;
  int most_held = 0;

  std::optional<Fault> next_fault(const std::string& method) {
    std::lock_guard guard(lock);
    auto& queue = faults[method];
    if (queue.empty()) return std::nullopt;
    Fault fault = queue.front();
    queue.pop_front();
    return fault;
  }

  // Sleeps, cut short when the service ends.
  void pause(double seconds) {
    std::unique_lock guard(lock);
    changed.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return stopping; });
  }

  // The queued updates from `offset` on (the last -offset ones when negative); earlier ones are
  // confirmed and forgotten. Called with the lock held.
  Json pending(long long offset, long long limit) {
    if (offset < 0) {
      while (updates.size() > static_cast<std::size_t>(-offset)) updates.pop_front();
    } else {
      while (!updates.empty() && update_id_of(updates.front()) < offset) updates.pop_front();
    }
    Json result = Json::array();
    for (const Json& update : updates) {
      if (static_cast<long long>(result.size()) >= std::max(1LL, limit)) break;
      result.push_back(update);
    }
    return result;
  }

  Json poll(const Json& values) {
    const long long offset = number_or(values, "offset", 0);
    const long long limit = number_or(values, "limit", 100);
    const long long timeout = number_or(values, "timeout", 0);
    std::unique_lock guard(lock);
    Json result = pending(offset, limit);
    if (result.empty() && timeout > 0) {
      most_held = std::max(most_held, ++held);
      changed.wait_for(guard, std::chrono::duration<double>(std::min<double>(timeout, poll_hold)),
                       [&] { return stopping || !pending(offset, limit).empty(); });
      --held;
      result = pending(offset, limit);
    }
    return result;
  }

  Answer normal_answer(const std::string& method, const Json& values) {
    if (method == "getMe") {
      std::lock_guard guard(lock);
      return ok(Json{{"id", 1}, {"is_bot", true}, {"first_name", "Fake"}, {"username", username}});
    }
    if (method == "getWebhookInfo") {
      std::lock_guard guard(lock);
      return ok(Json{{"url", webhook}, {"has_custom_certificate", false}, {"pending_update_count", 0}});
    }
    if (method == "getUpdates") return ok(poll(values));
    if (method == "sendMessage") {
      std::lock_guard guard(lock);
      const Json* markup = core::json_find(values, "reply_markup");
      sent.push_back({values.value("chat_id", Json()), core::json_str(values, "text"), markup ? *markup : Json()});
      changed.notify_all();
      return ok(Json{{"message_id", next_message_id++},
                     {"chat", Json{{"id", values.value("chat_id", Json())}, {"type", "private"}}},
                     {"date", static_cast<long long>(std::time(nullptr))},
                     {"text", core::json_str(values, "text")}});
    }
    if (method == "answerCallbackQuery" || method == "deleteWebhook") return ok(true);
    return failure(404, "Not Found");
  }

  void serve(const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard guard(lock);
      calls.push_back(RecordedRequest::of(request));
    }
    const std::string presented = request.matches[1];
    const std::string method = request.matches[2];
    const std::optional<Fault> fault = next_fault(method);
    if (fault && fault->delay > 0) pause(fault->delay);

    Answer answer;
    if (fault && fault->body) {
      answer = {fault->status != 0 ? fault->status : 200, *fault->body};
    } else if (presented != token) {
      answer = failure(401, "Unauthorized");
    } else {
      Json values = Json::object();
      try {
        if (!request.body.empty()) values = core::loads(request.body);
      } catch (const std::exception&) {
        values = Json();
      }
      answer = values.is_object() ? normal_answer(method, values) : failure(400, "Bad Request: can't parse JSON");
      if (fault && fault->status != 0) answer.status = fault->status;
    }
    response.status = answer.status;
    if (!fault || !fault->drop_after) {
      response.set_content(answer.body, "application/json");
      return;
    }
    const auto body = std::make_shared<const std::string>(std::move(answer.body));
    const std::size_t cut = std::min(*fault->drop_after, body->size());
    response.set_content_provider(body->size(), "application/json",
                                  [body, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset >= cut) return false;  // closes the connection
                                    return sink.write(body->data() + offset, cut - offset);
                                  });
  }

  long long push(Json update) {
    std::lock_guard guard(lock);
    const long long id = next_update_id++;
    Json numbered{{"update_id", id}};
    for (auto& [key, value] : update.items()) numbered[key] = value;
    updates.push_back(std::move(numbered));
    changed.notify_all();
    return id;
  }

  Json message(const Json& from, const Json& chat, const std::string& text, double date) {
    std::lock_guard guard(lock);
    return Json{{"message_id", next_message_id++}, {"from", from}, {"chat", chat}, {"date", date}, {"text", text}};
  }
};

FakeBotApi::FakeBotApi(std::string token, const CertifiedKey& identity)
    : impl_(std::make_unique<Impl>(std::move(token), identity)) {
  Impl& impl = *impl_;
  if (!impl.server.is_valid()) throw std::runtime_error("fake bot api: TLS set-up failed");
  impl.server.set_write_timeout(30, 0);
  impl.server.Post(R"(/bot([^/]*)/([A-Za-z]+))", [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.serve(request, response);
  });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) throw std::runtime_error("fake bot api: no port");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  // A stop() before the accept loop has begun is lost (see FakeUpdateService): hand the service
  // out only once the listener runs.
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBotApi::~FakeBotApi() {
  {
    std::lock_guard guard(impl_->lock);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeBotApi::port() const { return impl_->port; }
std::string FakeBotApi::base_url() const { return "https://127.0.0.1:" + std::to_string(impl_->port) + "/bot"; }

void FakeBotApi::set_username(std::string username) {
  std::lock_guard guard(impl_->lock);
  impl_->username = std::move(username);
}

void FakeBotApi::set_webhook(std::string url) {
  std::lock_guard guard(impl_->lock);
  impl_->webhook = std::move(url);
}

void FakeBotApi::set_poll_hold(double seconds) {
  std::lock_guard guard(impl_->lock);
  impl_->poll_hold = seconds;
}

void FakeBotApi::fail_next(const std::string& method, Fault fault, int count) {
  std::lock_guard guard(impl_->lock);
  for (int i = 0; i < count; ++i) impl_->faults[method].push_back(fault);
}

long long FakeBotApi::push_update(Json update) { return impl_->push(std::move(update)); }

long long FakeBotApi::push_message(long long user, const std::string& text, std::optional<double> date) {
  const double when = date ? *date : static_cast<double>(std::time(nullptr));
  Json message = impl_->message(person(user), private_chat(user), text, when);
  if (!date) message["date"] = static_cast<long long>(when);
  return push_update(Json{{"message", std::move(message)}});
}

long long FakeBotApi::push_message_in(const Json& from, const Json& chat, const std::string& text) {
  Json message = impl_->message(from, chat, text, 0);
  message["date"] = static_cast<long long>(std::time(nullptr));
  return push_update(Json{{"message", std::move(message)}});
}

long long FakeBotApi::push_button(long long user, const std::string& data) {
  Json message = impl_->message(person(1), private_chat(user), "menu", 0);
  message["date"] = static_cast<long long>(std::time(nullptr));
  const std::string id = "cb" + std::to_string(message["message_id"].get<long long>());
  return push_update(Json{
      {"callback_query", Json{{"id", id}, {"from", person(user)}, {"message", std::move(message)}, {"data", data}}}});
}

Json FakeBotApi::person(long long id, bool is_bot) {
  return Json{{"id", id}, {"is_bot", is_bot}, {"first_name", is_bot ? "Bot" : "Owner"}};
}

Json FakeBotApi::private_chat(long long id) { return Json{{"id", id}, {"type", "private"}}; }

std::vector<RecordedRequest> FakeBotApi::calls() const {
  std::lock_guard guard(impl_->lock);
  return impl_->calls;
}

std::vector<std::string> FakeBotApi::methods() const {
  std::vector<std::string> out;
  for (const auto& call : calls()) out.push_back(call.path.substr(call.path.rfind('/') + 1));
  return out;
}

std::vector<FakeBotApi::Sent> FakeBotApi::sent() const {
  std::lock_guard guard(impl_->lock);
  return impl_->sent;
}

int FakeBotApi::polls_held() const {
  std::lock_guard guard(impl_->lock);
  return impl_->held;
}

int FakeBotApi::most_polls_held() const {
  std::lock_guard guard(impl_->lock);
  return impl_->most_held;
}

bool FakeBotApi::wait_for_sent(std::size_t count, double seconds) const {
  std::unique_lock guard(impl_->lock);
  return impl_->changed.wait_for(guard, std::chrono::duration<double>(seconds),
                                 [&] { return impl_->sent.size() >= count; });
}

}  // namespace test_support
