#pragma once
// A fake update service on 127.0.0.1 over HTTPS (ephemeral port, certificate of the test CA):
// "/updates/latest" answers the scripted manifest, "/files/update.bin" the file, with Range
// answered by the fake itself and faults switched on for the next file answers. Every request is
// recorded with its headers.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/loopback_https/recorded_request.h"
#include "support/loopback_https/test_certificates.h"

namespace test_support {

class FakeUpdateService {
 public:
  enum class Fault {
    kNone,
    kDropAtHalf,   // declares the whole length, closes the connection after half the file
    kStallAtHalf,  // sends half the file, then nothing until released
    kSlowSteady,   // sends the file in small pieces with short pauses
    kWrongLength,  // declares and sends one byte less than the answer needs
    kOverlong,     // sends the file and more, without a declared length
    kLengthNotANumber,  // declares "Content-Length: abc" and sends the file chunked
    kWrongRange,   // answers a Range request with a Content-Range that starts at 0
    kStatus503,    // answers 503
    kStatus404,    // answers 404
  };

  explicit FakeUpdateService(const CertifiedKey& identity = test_certificates().server());
  ~FakeUpdateService();
  FakeUpdateService(const FakeUpdateService&) = delete;
  FakeUpdateService& operator=(const FakeUpdateService&) = delete;

  int port() const;
  std::string base_url() const;  // "https://127.0.0.1:<port>"
  // The file's address, and addresses that redirect to it over https and over plain http.
  std::string file_url() const { return base_url() + "/files/update.bin"; }
  std::string redirect_url() const { return base_url() + "/redirect/https"; }
  std::string redirect_to_http_url() const { return base_url() + "/redirect/http"; }

  void set_file(std::string bytes);
  // A file of `size` bytes that repeats `block` (so a large file costs one block of memory).
  void set_repeated_file(std::string block, std::size_t size);
  void set_manifest(int status, std::string body);
  // The next `count` answers for the file carry `fault`.
  void fail_next(Fault fault, int count = 1);
  // Pause between the pieces of a kSlowSteady answer, and the piece size.
  void set_slow_pace(double seconds_per_piece, std::size_t piece_bytes);
  // Ends every stalled answer (the destructor does this too).
  void release_stalls();

  std::vector<RecordedRequest> requests() const;
  std::size_t file_requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
