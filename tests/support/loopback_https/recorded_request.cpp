#include "support/loopback_https/recorded_request.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace test_support {
namespace {

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (equal_ignoring_case(key, name)) return value;
  return {};
}

RecordedRequest RecordedRequest::of(const httplib::Request& request) {
  RecordedRequest recorded{request.method, request.path, {}, request.body};
  for (const auto& [name, value] : request.headers) recorded.headers.emplace_back(name, value);
  return recorded;
}

}  // namespace test_support
