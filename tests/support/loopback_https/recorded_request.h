#pragma once
// A request as a loopback fake received it: method, path, headers in arrival order and body.
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}

namespace test_support {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The value of a header (the first of that name, compared without regard to case) or "".
  std::string header(const std::string& name) const;

  static RecordedRequest of(const httplib::Request& request);
};

}  // namespace test_support
