#include "support/loopback_https/fake_update_service.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace test_support {
namespace {

// The first byte of "bytes=N-", or none.
bool range_start(const std::string& range, std::size_t& start) {
  const std::string prefix = "bytes=";
  if (range.rfind(prefix, 0) != 0 || range.size() < prefix.size() + 2 || range.back() != '-') return false;
  const std::string digits = range.substr(prefix.size(), range.size() - prefix.size() - 1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  start = std::stoull(digits);
  return true;
}

}  // namespace

struct FakeUpdateService::Impl {
  explicit Impl(const CertifiedKey& identity) : server(identity.certificate.get(), identity.key.get()) {}

  httplib::SSLServer server;
  std::thread thread;
  int port = 0;

  mutable std::mutex lock;
  std::condition_variable released_cv;
  bool released = false;
  // The file: `block` repeated up to `file_size` bytes.
  std::shared_ptr<const std::string> file = std::make_shared<std::string>();
  std::size_t file_size = 0;
  int manifest_status = 204;
  std::string manifest_body;
  std::deque<Fault> faults;
  double slow_pause = 0.05;
  std::size_t slow_piece = 4096;
  std::vector<RecordedRequest> requests;
  std::size_t file_requests = 0;

  void record(const httplib::Request& request) {
    RecordedRequest recorded = RecordedRequest::of(request);
    std::lock_guard guard(lock);
    requests.push_back(std::move(recorded));
  }

  Fault next_fault() {
    std::lock_guard guard(lock);
    ++file_requests;
    if (faults.empty()) return Fault::kNone;
    const Fault fault = faults.front();
    faults.pop_front();
    return fault;
  }

  // Waits until released; false when the wait ended for the server's end.
  void wait_released() {
    std::unique_lock guard(lock);
    released_cv.wait_for(guard, std::chrono::seconds(60), [&] { return released; });
  }

  void serve_file(const httplib::Request& request, httplib::Response& response) {
    // The fake answers Range itself; the server library must not cut the answer again.
    const std::string range = request.get_header_value("Range");
    const_cast<httplib::Request&>(request).ranges.clear();
    const Fault fault = next_fault();
    if (fault == Fault::kStatus503 || fault == Fault::kStatus404) {
      response.status = fault == Fault::kStatus503 ? 503 : 404;
      response.set_content("unavailable", "text/plain");
      return;
    }
    std::shared_ptr<const std::string> bytes;
    std::size_t size;
    {
      std::lock_guard guard(lock);
      bytes = file;
      size = file_size;
    }
    std::size_t start = 0;
    if (!range.empty()) {
      if (!range_start(range, start) || start >= size) {
        response.status = 416;
        return;
      }
      response.status = 206;
      const std::size_t named_start = fault == Fault::kWrongRange ? 0 : start;
      response.set_header("Content-Range", "bytes " + std::to_string(named_start) + "-" + std::to_string(size - 1) +
                                               "/" + std::to_string(size));
    } else {
      response.status = 200;
    }
    if (fault == Fault::kOverlong || fault == Fault::kLengthNotANumber) {
      // A chunked answer, so the server library adds no length of its own.
      if (fault == Fault::kLengthNotANumber) response.set_header("Content-Length", "abc");
      const bool overlong = fault == Fault::kOverlong;
      response.set_chunked_content_provider("application/octet-stream",
                                            [bytes, start, overlong](std::size_t, httplib::DataSink& sink) {
                                              sink.write(bytes->data() + start, bytes->size() - start);
                                              if (overlong) {
                                                const std::string extra(4096, 'x');
                                                sink.write(extra.data(), extra.size());
                                              }
                                              sink.done();
                                              return true;
                                            });
      return;
    }
    std::size_t length = size - start;
    if (fault == Fault::kWrongLength) length -= 1;
    if (length == 0 || bytes->empty()) {
      response.set_content("", "application/octet-stream");
      return;
    }
    const std::size_t half = size / 2;
    response.set_content_provider(
        length, "application/octet-stream",
        [this, bytes, start, fault, half](std::size_t offset, std::size_t remaining, httplib::DataSink& sink) {
          const std::size_t position = start + offset;
          const std::size_t in_block = position % bytes->size();
          std::size_t piece = std::min<std::size_t>({remaining, 64 * 1024, bytes->size() - in_block});
          if (fault == Fault::kDropAtHalf || fault == Fault::kStallAtHalf) {
            if (position >= half) {
              if (fault == Fault::kStallAtHalf) wait_released();
              return false;  // closes the connection
            }
            piece = std::min(piece, half - position);
          }
          if (fault == Fault::kSlowSteady) {
            double pause;
            {
              std::lock_guard guard(lock);
              pause = slow_pause;
              piece = std::min(piece, slow_piece);
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(pause));
          }
          return sink.write(bytes->data() + in_block, piece);
        });
  }
};

FakeUpdateService::FakeUpdateService(const CertifiedKey& identity) : impl_(std::make_unique<Impl>(identity)) {
  Impl& impl = *impl_;
  if (!impl.server.is_valid()) throw std::runtime_error("fake update service: TLS set-up failed");
  impl.server.set_write_timeout(30, 0);
  impl.server.Get("/updates/latest", [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.record(request);
    std::lock_guard guard(impl.lock);
    response.status = impl.manifest_status;
    if (impl.manifest_status != 204) response.set_content(impl.manifest_body, "application/json");
  });
  impl.server.Get("/files/update.bin", [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.record(request);
    impl.serve_file(request, response);
  });
  impl.server.Get(R"(/redirect/(https|http))", [this](const httplib::Request& request, httplib::Response& response) {
    impl_->record(request);
    const std::string scheme = request.matches[1];
    response.set_redirect(scheme + "://127.0.0.1:" + std::to_string(impl_->port) + "/files/update.bin", 302);
  });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) throw std::runtime_error("fake update service: no port");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  // stop() only closes the listening socket once the accept loop has begun; a stop that comes
  // earlier is lost and the loop then blocks in accept() for good. The listener marks itself
  // running first thing, so the service is handed out only once that has happened.
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeUpdateService::~FakeUpdateService() {
  release_stalls();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeUpdateService::port() const { return impl_->port; }
std::string FakeUpdateService::base_url() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }

void FakeUpdateService::set_file(std::string bytes) {
  const std::size_t size = bytes.size();
  set_repeated_file(std::move(bytes), size);
}

void FakeUpdateService::set_repeated_file(std::string block, std::size_t size) {
  std::lock_guard guard(impl_->lock);
  impl_->file = std::make_shared<const std::string>(std::move(block));
  impl_->file_size = size;
}

void FakeUpdateService::set_manifest(int status, std::string body) {
  std::lock_guard guard(impl_->lock);
  impl_->manifest_status = status;
  impl_->manifest_body = std::move(body);
}

void FakeUpdateService::fail_next(Fault fault, int count) {
  std::lock_guard guard(impl_->lock);
  for (int i = 0; i < count; ++i) impl_->faults.push_back(fault);
}

void FakeUpdateService::set_slow_pace(double seconds_per_piece, std::size_t piece_bytes) {
  std::lock_guard guard(impl_->lock);
  impl_->slow_pause = seconds_per_piece;
  impl_->slow_piece = piece_bytes;
}

void FakeUpdateService::release_stalls() {
  {
    std::lock_guard guard(impl_->lock);
    impl_->released = true;
  }
  impl_->released_cv.notify_all();
}

std::vector<RecordedRequest> FakeUpdateService::requests() const {
  std::lock_guard guard(impl_->lock);
  return impl_->requests;
}

std::size_t FakeUpdateService::file_requests() const {
  std::lock_guard guard(impl_->lock);
  return impl_->file_requests;
}

}  // namespace test_support
