// NPZ glyph banks: what the writer makes the reader reads back, archives as Python's zipfile
// writes them are read, and every malformed size, offset or type is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "vision/npz.h"

namespace vision {
namespace {

NpzArchive glyph_bank() {
  std::vector<float> glyphs(3 * 4 * 5);
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = static_cast<float>(i) / 7.0f;
  return {{"glyphs", NpyArray::of_floats({3, 4, 5}, glyphs)},
          {"labels", NpyArray::of_chars({3}, {"1", ".", "м"})},
          {"ratios", NpyArray::of_doubles({3}, {0.5, 0.75, 1.0 / 3.0})}};
}

void expect_same(const NpzArchive& a, const NpzArchive& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].first, b[i].first);
    EXPECT_EQ(a[i].second.descr, b[i].second.descr);
    EXPECT_EQ(a[i].second.shape, b[i].second.shape);
    EXPECT_EQ(a[i].second.data, b[i].second.data);
  }
}

TEST(Npz, WrittenBanksReadBackStoredAndDeflated) {
  const NpzArchive bank = glyph_bank();
  for (const bool deflate : {false, true}) {
    const std::string bytes = format_npz(bank, deflate);
    EXPECT_EQ(bytes, format_npz(bank, deflate));  // deterministic
    const NpzArchive read = parse_npz(bytes);
    expect_same(read, bank);
    EXPECT_EQ(find_array(read, "labels")->texts(), (std::vector<std::string>{"1", ".", "м"}));
    EXPECT_DOUBLE_EQ(find_array(read, "ratios")->numbers()[2], 1.0 / 3.0);
    EXPECT_FLOAT_EQ(static_cast<float>(find_array(read, "glyphs")->numbers()[59]), 59.0f / 7.0f);
    EXPECT_EQ(find_array(read, "missing"), nullptr);
  }
}

TEST(Npz, EveryElementTypeAndScalarShapes) {
  std::string i4(8, '\0');
  const std::int32_t ints[2] = {-5, 70000};
  std::memcpy(i4.data(), ints, 8);
  const NpzArchive archive{{"u1", NpyArray::of_bytes({2, 2}, {0, 1, 254, 255})},
                           {"i4", NpyArray{"<i4", {2}, i4}},
                           {"i8", NpyArray::of_int64({}, {-9000000000LL})},
                           {"b1", NpyArray{"|b1", {3}, std::string("\x01\x00\x01", 3)}},
                           {"empty", NpyArray::of_floats({0, 4}, {})}};
  const NpzArchive read = parse_npz(format_npz(archive));
  expect_same(read, archive);
  EXPECT_EQ(read[0].second.numbers(), (std::vector<double>{0, 1, 254, 255}));
  EXPECT_EQ(read[1].second.numbers(), (std::vector<double>{-5, 70000}));
  EXPECT_EQ(read[2].second.numbers(), (std::vector<double>{-9000000000.0}));
  EXPECT_EQ(read[3].second.numbers(), (std::vector<double>{1, 0, 1}));
  EXPECT_EQ(read[4].second.size(), 0u);
  EXPECT_THROW(read[0].second.texts(), NpzError);
  EXPECT_THROW(glyph_bank()[1].second.numbers(), NpzError);
  EXPECT_THROW(NpyArray::of_chars({1}, {"12"}), NpzError);
}

TEST(Npz, ReadsArchivesAsPythonZipfileWritesThem) {
  // Deflated members with forced ZIP64 local headers, as numpy's savez_compressed leaves them.
  const NpzArchive read = load_npz(std::filesystem::path(QF_TEST_DATA_DIR) / "vision/python_zip_bank.npz");
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].first, "glyphs");
  EXPECT_EQ(read[0].second.shape, (std::vector<std::size_t>{2, 3, 4}));
  EXPECT_EQ(read[0].second.numbers()[23], 23.0);
  EXPECT_EQ(read[1].second.texts(), (std::vector<std::string>{"7", "/"}));
  EXPECT_EQ(read[2].second.numbers(), (std::vector<double>{0.5, 1.25}));
}

std::string npy_with_header(const std::string& header, const std::string& data, int version = 1) {
  std::string padded = header;
  padded.push_back('\n');
  std::string out("\x93NUMPY", 6);
  out.push_back(static_cast<char>(version));
  out.push_back('\0');
  const std::size_t n = padded.size();
  out.push_back(static_cast<char>(n & 0xff));
  out.push_back(static_cast<char>((n >> 8) & 0xff));
  if (version > 1) {
    out.push_back(static_cast<char>((n >> 16) & 0xff));
    out.push_back(static_cast<char>((n >> 24) & 0xff));
  }
  return out + padded + data;
}

TEST(Npz, NpyHeadersOfEveryVersionAndTheRefusals) {
  const std::string four_floats(16, '\0');
  const std::string good = "{'descr': '<f4', 'fortran_order': False, 'shape': (2, 2), }";
  for (const int version : {1, 2, 3}) {
    const NpyArray a = parse_npy(npy_with_header(good, four_floats, version));
    EXPECT_EQ(a.shape, (std::vector<std::size_t>{2, 2}));
  }
  struct Refused {
    const char* what;
    std::string bytes;
  };
  std::string truncated_header = npy_with_header(good, four_floats);
  truncated_header[8] = '\x7f';  // states more header bytes than follow
  std::string oversized = npy_with_header(
      "{'descr': '<f4', 'fortran_order': False, 'shape': (2, 2), }" + std::string(10001, ' '), four_floats, 2);
  const Refused cases[] = {
      {"object dtype",
       npy_with_header("{'descr': '|O', 'fortran_order': False, 'shape': (1,), }", std::string(8, '\0'))},
      {"structured dtype",
       npy_with_header("{'descr': [('a', '<f4')], 'fortran_order': False, 'shape': (1,), }", std::string(4, '\0'))},
      {"other dtype",
       npy_with_header("{'descr': '<c8', 'fortran_order': False, 'shape': (1,), }", std::string(8, '\0'))},
      {"Fortran order", npy_with_header("{'descr': '<f4', 'fortran_order': True, 'shape': (2, 2), }", four_floats)},
      {"truncated header", truncated_header},
      {"oversized header", oversized},
      {"short data", npy_with_header(good, std::string(15, '\0'))},
      {"long data", npy_with_header(good, std::string(17, '\0'))},
      {"huge shape", npy_with_header("{'descr': '<f8', 'fortran_order': False, "
                                     "'shape': (4294967296, 4294967296, 16), }",
                                     "")},
      {"missing key", npy_with_header("{'descr': '<f4', 'shape': (2, 2), }", four_floats)},
      {"bad magic", "\x93NUMPX" + npy_with_header(good, four_floats).substr(6)},
      {"version 4", npy_with_header(good, four_floats, 4)},
      {"no header", std::string("\x93NUMPY\x01", 7)},
  };
  for (const auto& c : cases) EXPECT_THROW(parse_npy(c.bytes), NpzError) << c.what;
}

std::uint32_t read_u32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

void write_u32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

// Every occurrence of a member name replaced by another of the same length.
std::string renamed(std::string bytes, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = bytes.find(from, at)) != std::string::npos; at += to.size())
    bytes.replace(at, from.size(), to);
  return bytes;
}

TEST(Npz, ArchivesWithBadSizesOffsetsOrMembersAreRefused) {
  const std::string good = format_npz(glyph_bank());
  const std::size_t eocd = good.size() - 22;
  const std::size_t central = read_u32(good, eocd + 16);
  struct Refused {
    const char* what;
    std::string bytes;
  };
  std::vector<Refused> cases;
  cases.push_back({"empty", ""});
  cases.push_back({"cut short", good.substr(0, good.size() / 2)});
  cases.push_back({"no end record", good.substr(0, good.size() - 1)});
  std::string s = good;
  write_u32(s, eocd + 16, static_cast<std::uint32_t>(good.size()));  // directory past the end
  cases.push_back({"directory offset", s});
  s = good;
  write_u32(s, eocd + 12, 0xFFFFFF00u);
  cases.push_back({"directory size", s});
  s = good;
  write_u32(s, central + 42, 0x7FFFFFFFu);  // first member's local header out of range
  cases.push_back({"local offset", s});
  s = good;
  write_u32(s, central + 20, 0x7FFFFFF0u);  // compressed size beyond the archive
  cases.push_back({"member size", s});
  s = good;
  s[30 + std::string("glyphs.npy").size() + 130] ^= 0x01;  // a data byte of the first member
  cases.push_back({"CRC", s});
  s = good;
  s[central + 8] = 0x01;  // encrypted flag
  cases.push_back({"encrypted", s});
  s = good;
  s[central + 10] = 12;  // bzip2
  cases.push_back({"method", s});
  const NpzArchive two{{"a", NpyArray::of_bytes({1}, {1})}, {"b", NpyArray::of_bytes({1}, {2})}};
  cases.push_back({"not an array", renamed(format_npz(two), "b.npy", "b.npz")});
  cases.push_back({"named twice", renamed(format_npz(two), "b.npy", "a.npy")});
  for (const auto& c : cases) EXPECT_THROW(parse_npz(c.bytes), NpzError) << c.what;
}

TEST(Npz, LoadingNamesTheFile) {
  const auto folder = std::filesystem::temp_directory_path() / "qf_npz_test";
  std::filesystem::create_directories(folder);
  const auto broken = folder / "broken.npz";
  platform::write_atomic(broken, "PK not really");
  try {
    load_npz(broken);
    FAIL() << "refused archive was read";
  } catch (const NpzError& e) {
    EXPECT_NE(std::string(e.what()).find(broken.string()), std::string::npos);
  }
  EXPECT_THROW(load_npz(folder / "missing.npz"), std::system_error);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vision
