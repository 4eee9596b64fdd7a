#pragma once
// The program's version: the release text that the program shows and records, and the build
// number that update offers are compared with. The build reads both from here (CMakeLists.txt).
namespace core {

inline constexpr const char* kVersion = "0.18.4";
inline constexpr int kBuild = 1804;

}  // namespace core
