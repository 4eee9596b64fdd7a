#pragma once
// NPZ archives (a ZIP of NPY arrays): a bounds-checked reader for the glyph bank and the writer
// that makes it at build time.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace vision {

// Any refusal of an archive or array; the message says what was wrong.
class NpzError : public core::CodedError {
 public:
  explicit NpzError(const std::string& message) : CodedError("npz_invalid", message) {}
};

// One array in C order. Supported element types: "<f4", "<f8", "|u1", "<i4", "<i8", "|b1" and
// "<U1" (one UCS-4 code point per element).
struct NpyArray {
  std::string descr;
  std::vector<std::size_t> shape;  // empty for a scalar
  std::string data;                // the raw little-endian elements

  std::size_t size() const;  // number of elements (product of the shape)

  // Every element as a double (numbers and truth values); NpzError for "<U1".
  std::vector<double> numbers() const;
  // Every element of a "<U1" array as UTF-8 text ("" for the code point 0); NpzError otherwise.
  std::vector<std::string> texts() const;

  static NpyArray of_floats(std::vector<std::size_t> shape, const std::vector<float>& values);
  static NpyArray of_doubles(std::vector<std::size_t> shape, const std::vector<double>& values);
  static NpyArray of_bytes(std::vector<std::size_t> shape, const std::vector<std::uint8_t>& values);
  static NpyArray of_int64(std::vector<std::size_t> shape, const std::vector<std::int64_t>& values);
  // Each text one code point (or empty).
  static NpyArray of_chars(std::vector<std::size_t> shape, const std::vector<std::string>& texts);
};

// Arrays by name (the member name without ".npy"), in archive order.
using NpzArchive = std::vector<std::pair<std::string, NpyArray>>;

// The array of that name, or nullptr.
const NpyArray* find_array(const NpzArchive& archive, std::string_view name);

NpyArray parse_npy(std::string_view bytes);     // NPY format versions 1, 2 and 3
std::string format_npy(const NpyArray& array);  // version 1.0, header padded to 64 bytes

// Reads stored and deflated members; refuses encryption, other methods, bad CRCs, duplicate or
// non-".npy" members, object and structured element types, Fortran order and any size or offset
// that does not fit the bytes.
NpzArchive parse_npz(std::string_view bytes);
// The whole file through parse_npz; a refusal names the file in its message.
NpzArchive load_npz(const std::filesystem::path& path);

// A deterministic archive (fixed time stamps, archive order kept), members stored or deflated.
std::string format_npz(const NpzArchive& archive, bool deflate = false);

}  // namespace vision
