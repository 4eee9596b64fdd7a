#pragma once
// The program's version: the release text that the program shows, records and names itself by in
// its requests, and the build number that update offers are compared with: the release's three
// numbers as one, major * 10000 + minor * 100 + patch. The build reads both from here
// (CMakeLists.txt).
namespace core {

inline constexpr const char* kVersion = "0.18.4";
inline constexpr int kBuild = 1804;

}  // namespace core
