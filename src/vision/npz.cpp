#include "vision/npz.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <optional>

#include "core/text.h"
#include "platform/files.h"

namespace vision {
namespace {

constexpr std::size_t kMaxNpyHeader = 10000;             // as numpy's reader refuses beyond it
constexpr std::uint64_t kMaxMemberBytes = 256ull << 20;  // refuse inflating anything larger
constexpr std::uint32_t kEocdSignature = 0x06054b50;
constexpr std::uint32_t kZip64EocdSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

struct DtypeInfo {
  std::string_view descr;
  std::size_t item_size;
};
constexpr std::array<DtypeInfo, 7> kDtypes{
    {{"<f4", 4}, {"<f8", 8}, {"|u1", 1}, {"<i4", 4}, {"<i8", 8}, {"|b1", 1}, {"<U1", 4}}};

std::optional<std::size_t> item_size_of(std::string_view descr) {
  for (const auto& d : kDtypes)
    if (d.descr == descr) return d.item_size;
  return std::nullopt;
}

// Little-endian reads that refuse to step outside the bytes.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  void need(std::uint64_t offset, std::uint64_t length, const char* what) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) throw NpzError(std::string("truncated ") + what);
  }
  std::uint64_t le(std::uint64_t offset, int width, const char* what) const {
    need(offset, static_cast<std::uint64_t>(width), what);
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
      value = (value << 8) | static_cast<unsigned char>(bytes_[offset + static_cast<std::size_t>(i)]);
    return value;
  }
  std::uint16_t u16(std::uint64_t offset, const char* what) const {
    return static_cast<std::uint16_t>(le(offset, 2, what));
  }
  std::uint32_t u32(std::uint64_t offset, const char* what) const {
    return static_cast<std::uint32_t>(le(offset, 4, what));
  }
  std::uint64_t u64(std::uint64_t offset, const char* what) const { return le(offset, 8, what); }
  std::string_view slice(std::uint64_t offset, std::uint64_t length, const char* what) const {
    need(offset, length, what);
    return bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  }

 private:
  std::string_view bytes_;
};

void put_le(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint32_t crc32_of(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const uInt chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + done), chunk);
    done += chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

// ---------------------------------------------------------------------------------------------
// NPY header: a Python dict literal with 'descr', 'fortran_order' and 'shape'.

class HeaderParser {
 public:
  explicit HeaderParser(std::string_view text) : text_(text) {}

  NpyArray parse() {
    NpyArray array;
    bool have_descr = false, have_order = false, have_shape = false;
    expect('{');
    for (;;) {
      skip_space();
      if (peek() == '}') {
        ++pos_;
        break;
      }
      const std::string key = string_literal();
      expect(':');
      skip_space();
      if (key == "descr") {
        if (peek() == '[') throw NpzError("structured dtype refused");
        array.descr = string_literal();
        have_descr = true;
      } else if (key == "fortran_order") {
        if (boolean_literal()) throw NpzError("Fortran order refused");
        have_order = true;
      } else if (key == "shape") {
        array.shape = tuple_literal();
        have_shape = true;
      } else {
        throw NpzError("unexpected header key '" + key + "'");
      }
      skip_space();
      if (peek() == ',') {
        ++pos_;
      } else if (peek() != '}') {
        throw NpzError("malformed header");
      }
    }
    skip_space();
    if (pos_ != text_.size()) throw NpzError("malformed header");
    if (!have_descr || !have_order || !have_shape) throw NpzError("incomplete header");
    if (array.descr == "O" || array.descr == "|O" || array.descr == "<O") throw NpzError("object dtype refused");
    if (!item_size_of(array.descr)) throw NpzError("unsupported dtype '" + array.descr + "'");
    return array;
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void skip_space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  void expect(char c) {
    skip_space();
    if (peek() != c) throw NpzError(std::string("malformed header: expected '") + c + "'");
    ++pos_;
  }
  std::string string_literal() {
    skip_space();
    const char quote = peek();
    if (quote != '\'' && quote != '"') throw NpzError("malformed header: expected a string");
    const std::size_t end = text_.find(quote, pos_ + 1);
    if (end == std::string_view::npos) throw NpzError("malformed header: open string");
    std::string value(text_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = end + 1;
    return value;
  }
  bool boolean_literal() {
    if (text_.substr(pos_, 4) == "True") {
      pos_ += 4;
      return true;
    }
    if (text_.substr(pos_, 5) == "False") {
      pos_ += 5;
      return false;
    }
    throw NpzError("malformed header: expected True or False");
  }
  std::vector<std::size_t> tuple_literal() {
    std::vector<std::size_t> values;
    expect('(');
    for (;;) {
      skip_space();
      if (peek() == ')') {
        ++pos_;
        return values;
      }
      if (!std::isdigit(static_cast<unsigned char>(peek()))) throw NpzError("malformed header: bad shape");
      std::size_t value = 0;
      while (std::isdigit(static_cast<unsigned char>(peek()))) {
        const std::size_t digit = static_cast<std::size_t>(peek() - '0');
        if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) throw NpzError("shape too large");
        value = value * 10 + digit;
        ++pos_;
      }
      values.push_back(value);
      skip_space();
      if (peek() == ',') {
        ++pos_;
      } else if (peek() != ')') {
        throw NpzError("malformed header: bad shape");
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::size_t checked_product(const std::vector<std::size_t>& shape, std::size_t item_size) {
  std::size_t total = item_size;
  for (const std::size_t n : shape) {
    if (n != 0 && total > std::numeric_limits<std::size_t>::max() / n) throw NpzError("array too large");
    total *= n;
  }
  return total;
}

std::string shape_text(const std::vector<std::size_t>& shape) {
  std::string out = "(";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(shape[i]);
  }
  if (shape.size() == 1) out += ",";
  return out + ")";
}

// The single code point of `text` (0 for empty); NpzError for longer or invalid UTF-8.
std::uint32_t single_code_point(std::string_view text) {
  if (text.empty()) return 0;
  const auto points = core::decode_utf8(text);
  if (!points || points->size() != 1) throw NpzError("a text element must be one code point");
  return static_cast<std::uint32_t>((*points)[0]);
}

template <typename T>
NpyArray pack(std::string descr, std::vector<std::size_t> shape, const std::vector<T>& values) {
  NpyArray array{std::move(descr), std::move(shape), {}};
  if (array.size() != values.size()) throw NpzError("shape does not match the values");
  array.data.resize(values.size() * sizeof(T));
  if (!values.empty()) std::memcpy(array.data.data(), values.data(), array.data.size());
  return array;
}

// ---------------------------------------------------------------------------------------------
// ZIP

struct Member {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t local_offset = 0;
};

// Replaces saturated 32-bit fields of a central entry by their ZIP64 extra values.
void apply_zip64_extra(const Bytes& zip, std::uint64_t extra, std::uint64_t extra_length, Member& m, bool usize_wide,
                       bool csize_wide, bool offset_wide) {
  std::uint64_t at = extra;
  const std::uint64_t end = extra + extra_length;
  while (at + 4 <= end) {
    const std::uint16_t id = zip.u16(at, "extra field");
    const std::uint16_t length = zip.u16(at + 2, "extra field");
    if (at + 4 + length > end) throw NpzError("truncated extra field");
    if (id == 0x0001) {
      std::uint64_t field = at + 4;
      const std::uint64_t field_end = field + length;
      auto take = [&](std::uint64_t& value) {
        if (field + 8 > field_end) throw NpzError("truncated ZIP64 field");
        value = zip.u64(field, "ZIP64 field");
        field += 8;
      };
      if (usize_wide) take(m.uncompressed);
      if (csize_wide) take(m.compressed);
      if (offset_wide) take(m.local_offset);
      return;
    }
    at += 4 + length;
  }
  if (usize_wide || csize_wide || offset_wide) throw NpzError("missing ZIP64 field");
}

std::vector<Member> central_directory(const Bytes& zip) {
  if (zip.size() < 22) throw NpzError("not a ZIP archive");
  std::uint64_t eocd = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
  for (std::uint64_t at = zip.size() - 22 + 1; at-- > lowest;) {
    if (zip.u32(at, "end record") == kEocdSignature && at + 22 + zip.u16(at + 20, "end record") == zip.size()) {
      eocd = at;
      break;
    }
  }
  if (eocd == std::numeric_limits<std::uint64_t>::max()) throw NpzError("no ZIP end record");
  if (zip.u16(eocd + 4, "end record") != 0 || zip.u16(eocd + 6, "end record") != 0)
    throw NpzError("multi-disk archives are not supported");
  std::uint64_t count = zip.u16(eocd + 10, "end record");
  std::uint64_t cd_size = zip.u32(eocd + 12, "end record");
  std::uint64_t cd_offset = zip.u32(eocd + 16, "end record");
  if (count == 0xFFFF || cd_size == 0xFFFFFFFF || cd_offset == 0xFFFFFFFF) {
    if (eocd < 20 || zip.u32(eocd - 20, "ZIP64 locator") != kZip64LocatorSignature)
      throw NpzError("missing ZIP64 locator");
    const std::uint64_t record = zip.u64(eocd - 20 + 8, "ZIP64 locator");
    if (zip.u32(record, "ZIP64 end record") != kZip64EocdSignature) throw NpzError("bad ZIP64 end record");
    count = zip.u64(record + 32, "ZIP64 end record");
    cd_size = zip.u64(record + 40, "ZIP64 end record");
    cd_offset = zip.u64(record + 48, "ZIP64 end record");
  }
  zip.need(cd_offset, cd_size, "central directory");
  // Each entry takes at least 46 bytes, so the count cannot exceed what the bytes hold.
  if (count > cd_size / 46) throw NpzError("central directory count does not fit");

  std::vector<Member> members;
  std::uint64_t at = cd_offset;
  const std::uint64_t end = cd_offset + cd_size;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (at + 46 > end) throw NpzError("truncated central directory");
    if (zip.u32(at, "central directory") != kCentralSignature) throw NpzError("bad central directory entry");
    Member m;
    m.flags = zip.u16(at + 8, "central directory");
    m.method = zip.u16(at + 10, "central directory");
    m.crc = zip.u32(at + 16, "central directory");
    m.compressed = zip.u32(at + 20, "central directory");
    m.uncompressed = zip.u32(at + 24, "central directory");
    const std::uint16_t name_length = zip.u16(at + 28, "central directory");
    const std::uint16_t extra_length = zip.u16(at + 30, "central directory");
    const std::uint16_t comment_length = zip.u16(at + 32, "central directory");
    m.local_offset = zip.u32(at + 42, "central directory");
    const std::uint64_t entry_end = at + 46 + name_length + extra_length + comment_length;
    if (entry_end > end) throw NpzError("truncated central directory");
    m.name = std::string(zip.slice(at + 46, name_length, "member name"));
    const bool usize_wide = m.uncompressed == 0xFFFFFFFF;
    const bool csize_wide = m.compressed == 0xFFFFFFFF;
    const bool offset_wide = m.local_offset == 0xFFFFFFFF;
    apply_zip64_extra(zip, at + 46 + name_length, extra_length, m, usize_wide, csize_wide, offset_wide);
    members.push_back(std::move(m));
    at = entry_end;
  }
  return members;
}

std::string inflate_raw(std::string_view input, std::uint64_t expected) {
  std::string out(static_cast<std::size_t>(expected), '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw NpzError("inflate unavailable");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  const std::uint64_t produced = stream.total_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END || produced != expected)
    throw NpzError("deflated member does not inflate to its stated size");
  return out;
}

std::string member_bytes(const Bytes& zip, const Member& m) {
  if (m.flags & 0x0001) throw NpzError("encrypted member refused");
  if (m.uncompressed > kMaxMemberBytes || m.compressed > kMaxMemberBytes) throw NpzError("member too large");
  if (zip.u32(m.local_offset, "local header") != kLocalSignature) throw NpzError("bad local header");
  const std::uint16_t name_length = zip.u16(m.local_offset + 26, "local header");
  const std::uint16_t extra_length = zip.u16(m.local_offset + 28, "local header");
  const std::uint64_t data_at = m.local_offset + 30 + name_length + extra_length;
  const std::string_view raw = zip.slice(data_at, m.compressed, "member data");
  std::string data;
  if (m.method == 0) {
    if (m.compressed != m.uncompressed) throw NpzError("stored member sizes differ");
    data = std::string(raw);
  } else if (m.method == 8) {
    if (raw.size() > std::numeric_limits<uInt>::max() || m.uncompressed > std::numeric_limits<uInt>::max())
      throw NpzError("member too large");
    data = inflate_raw(raw, m.uncompressed);
  } else {
    throw NpzError("unsupported compression method " + std::to_string(m.method));
  }
  if (crc32_of(data) != m.crc) throw NpzError("CRC mismatch in " + m.name);
  return data;
}

void put_zip_entry_common(std::string& out, std::uint16_t method, std::uint32_t crc, std::size_t compressed,
                          std::size_t uncompressed, std::size_t name_size) {
  put_le(out, 20, 2);  // version needed
  put_le(out, 0, 2);   // flags
  put_le(out, method, 2);
  put_le(out, 0, 2);  // time 00:00:00
  put_le(out, kDosDate1980, 2);
  put_le(out, crc, 4);
  put_le(out, compressed, 4);
  put_le(out, uncompressed, 4);
  put_le(out, name_size, 2);
  put_le(out, 0, 2);  // extra length
}

std::string deflate_raw(std::string_view input) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw NpzError("deflate unavailable");
  std::string out(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw NpzError("deflate failed");
  return out;
}

}  // namespace

std::size_t NpyArray::size() const {
  std::size_t n = 1;
  for (const std::size_t d : shape) n *= d;
  return n;
}

std::vector<double> NpyArray::numbers() const {
  std::vector<double> out(size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char* p = data.data();
    if (descr == "<f4") {
      float v;
      std::memcpy(&v, p + 4 * i, 4);
      out[i] = v;
    } else if (descr == "<f8") {
      std::memcpy(&out[i], p + 8 * i, 8);
    } else if (descr == "|u1" || descr == "|b1") {
      out[i] = static_cast<unsigned char>(p[i]);
    } else if (descr == "<i4") {
      std::int32_t v;
      std::memcpy(&v, p + 4 * i, 4);
      out[i] = v;
    } else if (descr == "<i8") {
      std::int64_t v;
      std::memcpy(&v, p + 8 * i, 8);
      out[i] = static_cast<double>(v);
    } else {
      throw NpzError("array of type " + descr + " holds no numbers");
    }
  }
  return out;
}

std::vector<std::string> NpyArray::texts() const {
  if (descr != "<U1") throw NpzError("array of type " + descr + " holds no texts");
  std::vector<std::string> out(size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t cp;
    std::memcpy(&cp, data.data() + 4 * i, 4);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw NpzError("invalid code point");
    if (cp != 0) core::append_utf8(out[i], static_cast<char32_t>(cp));
  }
  return out;
}

NpyArray NpyArray::of_floats(std::vector<std::size_t> shape, const std::vector<float>& values) {
  return pack("<f4", std::move(shape), values);
}
NpyArray NpyArray::of_doubles(std::vector<std::size_t> shape, const std::vector<double>& values) {
  return pack("<f8", std::move(shape), values);
}
NpyArray NpyArray::of_bytes(std::vector<std::size_t> shape, const std::vector<std::uint8_t>& values) {
  return pack("|u1", std::move(shape), values);
}
NpyArray NpyArray::of_int64(std::vector<std::size_t> shape, const std::vector<std::int64_t>& values) {
  return pack("<i8", std::move(shape), values);
}
NpyArray NpyArray::of_chars(std::vector<std::size_t> shape, const std::vector<std::string>& texts) {
  std::vector<std::uint32_t> points;
  points.reserve(texts.size());
  for (const auto& t : texts) points.push_back(single_code_point(t));
  return pack("<U1", std::move(shape), points);
}

const NpyArray* find_array(const NpzArchive& archive, std::string_view name) {
  for (const auto& [n, a] : archive)
    if (n == name) return &a;
  return nullptr;
}

NpyArray parse_npy(std::string_view bytes) {
  const Bytes npy(bytes);
  if (npy.size() < 10 || bytes.substr(0, 6) != std::string_view("\x93NUMPY", 6)) throw NpzError("not an NPY array");
  const unsigned major = static_cast<unsigned char>(bytes[6]);
  std::uint64_t header_length, header_at;
  if (major == 1) {
    header_length = npy.u16(8, "NPY header");
    header_at = 10;
  } else if (major == 2 || major == 3) {
    header_length = npy.u32(8, "NPY header");
    header_at = 12;
  } else {
    throw NpzError("unsupported NPY version " + std::to_string(major));
  }
  if (header_length > kMaxNpyHeader) throw NpzError("NPY header too large");
  NpyArray array = HeaderParser(npy.slice(header_at, header_length, "NPY header")).parse();
  const std::size_t expected = checked_product(array.shape, *item_size_of(array.descr));
  const std::uint64_t data_at = header_at + header_length;
  if (npy.size() - data_at != expected)
    throw NpzError("NPY data holds " + std::to_string(npy.size() - data_at) + " bytes, shape needs " +
                   std::to_string(expected));
  array.data = std::string(bytes.substr(static_cast<std::size_t>(data_at)));
  return array;
}

std::string format_npy(const NpyArray& array) {
  const auto item = item_size_of(array.descr);
  if (!item) throw NpzError("unsupported dtype '" + array.descr + "'");
  if (checked_product(array.shape, *item) != array.data.size()) throw NpzError("data does not match the shape");
  std::string header =
      "{'descr': '" + array.descr + "', 'fortran_order': False, 'shape': " + shape_text(array.shape) + ", }";
  const std::size_t unpadded = 10 + header.size() + 1;
  header.append((64 - unpadded % 64) % 64, ' ');
  header.push_back('\n');
  std::string out("\x93NUMPY\x01\x00", 8);
  put_le(out, header.size(), 2);
  out += header;
  out += array.data;
  return out;
}

NpzArchive parse_npz(std::string_view bytes) {
  const Bytes zip(bytes);
  NpzArchive archive;
  for (const Member& m : central_directory(zip)) {
    constexpr std::string_view suffix = ".npy";
    if (m.name.size() <= suffix.size() || m.name.compare(m.name.size() - 4, 4, suffix) != 0)
      throw NpzError("member '" + m.name + "' is not an NPY array");
    std::string name = m.name.substr(0, m.name.size() - suffix.size());
    if (find_array(archive, name)) throw NpzError("duplicate member '" + m.name + "'");
    archive.emplace_back(std::move(name), parse_npy(member_bytes(zip, m)));
  }
  return archive;
}

NpzArchive load_npz(const std::filesystem::path& path) {
  const std::string bytes = platform::read_file(path);
  try {
    return parse_npz(bytes);
  } catch (const NpzError& e) {
    throw NpzError(path.string() + ": " + e.what());
  }
}

std::string format_npz(const NpzArchive& archive, bool deflate) {
  if (archive.size() >= 0xFFFF) throw NpzError("too many arrays for one archive");
  std::string out, central;
  for (const auto& [name, array] : archive) {
    const std::string member = name + ".npy";
    const std::string plain = format_npy(array);
    const std::string body = deflate ? deflate_raw(plain) : plain;
    const std::uint16_t method = deflate ? 8 : 0;
    const std::uint32_t crc = crc32_of(plain);
    if (out.size() > 0xFFFFFFFEu || body.size() > 0xFFFFFFFEu) throw NpzError("archive too large");
    const std::size_t offset = out.size();
    put_le(out, kLocalSignature, 4);
    put_zip_entry_common(out, method, crc, body.size(), plain.size(), member.size());
    out += member;
    out += body;

    put_le(central, kCentralSignature, 4);
    put_le(central, 20, 2);  // version made by
    put_zip_entry_common(central, method, crc, body.size(), plain.size(), member.size());
    put_le(central, 0, 2);  // comment length
    put_le(central, 0, 2);  // disk
    put_le(central, 0, 2);  // internal attributes
    put_le(central, 0, 4);  // external attributes
    put_le(central, offset, 4);
    central += member;
  }
  const std::size_t cd_offset = out.size();
  out += central;
  put_le(out, kEocdSignature, 4);
  put_le(out, 0, 2);
  put_le(out, 0, 2);
  put_le(out, archive.size(), 2);
  put_le(out, archive.size(), 2);
  put_le(out, central.size(), 4);
  put_le(out, cd_offset, 4);
  put_le(out, 0, 2);
  return out;
}

}  // namespace vision
