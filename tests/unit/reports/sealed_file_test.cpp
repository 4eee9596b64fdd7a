#include "reports/sealed_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/errors.h"
#include "reports_test_env.h"
#include "support/sealed_reader.h"

namespace reports {
namespace {

using reports_test::TempDir;
using testsupport::read_all;
using testsupport::SealedReader;
namespace fs = std::filesystem;

std::size_t length_field(const std::string& file, std::size_t at) {
  std::size_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(file[at + i]);
  return n;
}

class SealedFileTest : public ::testing::Test {
 protected:
  fs::path name(const std::string& file) const { return dir.path() / file; }
  TempDir dir;
  SealedReader reader;
};

TEST_F(SealedFileTest, EmptyFileIsTheHeaderAlone) {
  { SealedFile file(name("a.txt"), reader.public_key()); }
  std::string bytes = read_all(name("a.txt.qvr"));
  ASSERT_EQ(bytes.size(), SEALED_HEADER_SIZE);
  EXPECT_EQ(bytes.substr(0, 8), "QUORVAD1");
  testsupport::SealedContent content = reader.open_bytes(bytes);
  EXPECT_TRUE(content.records.empty());
  EXPECT_EQ(content.ephemeral_key, bytes.substr(8, 32));
  EXPECT_EQ(content.salt, bytes.substr(40, 16));
}

TEST_F(SealedFileTest, HeaderIsOnDiskFromTheStartAndOpensAsEmpty) {
  SealedFile file(name("a.csv"), reader.public_key());
  file.write_text("row\n");  // buffered, not yet flushed
  std::string bytes = read_all(name("a.csv.qvr"));
  ASSERT_EQ(bytes.size(), SEALED_HEADER_SIZE);
  EXPECT_TRUE(reader.open_bytes(bytes).records.empty());
  file.flush();
  EXPECT_EQ(reader.open(name("a.csv.qvr")).records, (std::vector<std::string>{"row\n"}));
}

TEST_F(SealedFileTest, EveryWriteIsOneRecord) {
  {
    SealedFile file(name("a.txt"), reader.public_key());
    EXPECT_EQ(file.write_text("hello"), 5u);
    EXPECT_EQ(file.write_text(""), 0u);
    EXPECT_EQ(file.write_bytes(std::string("\x00\xff", 2)), 2u);
    EXPECT_EQ(file.write_text("Привет\n"), 7u);  // characters, not bytes
  }
  std::string bytes = read_all(name("a.txt.qvr"));
  EXPECT_EQ(bytes.size(), SEALED_HEADER_SIZE + 4 * SEALED_RECORD_OVERHEAD + 5 + 0 + 2 + 13);
  EXPECT_EQ(length_field(bytes, 56), 5u + 16);
  EXPECT_EQ(length_field(bytes, 56 + 37), 16u);
  testsupport::SealedContent content = reader.open_bytes(bytes);
  EXPECT_EQ(content.records, (std::vector<std::string>{"hello", "", std::string("\x00\xff", 2), "Привет\n"}));
  EXPECT_NE(content.nonces[0], content.nonces[1]);
}

TEST_F(SealedFileTest, ByteOrderMarkOnlyInFrontOfAFirstTextOfUtf8Sig) {
  {
    SealedFile file(name("t.csv"), reader.public_key(), "utf-8-sig");
    file.write_text("");
    file.write_text("row\r\n");
  }
  std::string bytes = read_all(name("t.csv.qvr"));
  EXPECT_EQ(length_field(bytes, 56), 19u);
  EXPECT_EQ(reader.open_bytes(bytes).records, (std::vector<std::string>{"\xEF\xBB\xBF", "row\r\n"}));

  {
    SealedFile file(name("b.csv"), reader.public_key(), "utf-8-sig");
    file.write_bytes("raw");
    file.write_text("text");
  }
  EXPECT_EQ(reader.open(name("b.csv.qvr")).records, (std::vector<std::string>{"raw", "text"}));

  {
    SealedFile file(name("u.txt"), reader.public_key(), "cp1251");
    file.write_text("ё");
  }
  EXPECT_EQ(reader.open(name("u.txt.qvr")).content(), "ё");
}

TEST_F(SealedFileTest, OnlyTheRecipientOpensIt) {
  {
    SealedFile file(name("a.txt"), reader.public_key());
    file.write_text("secret");
  }
  EXPECT_EQ(reader.open(name("a.txt.qvr")).content(), "secret");
  SealedReader stranger;
  EXPECT_THROW(stranger.open(name("a.txt.qvr")), std::runtime_error);
}

TEST_F(SealedFileTest, AnyChangedOrMissingByteFailsTheOpening) {
  {
    SealedFile file(name("a.txt"), reader.public_key());
    file.write_text("first record");
    file.write_text("second");
  }
  const std::string good = read_all(name("a.txt.qvr"));
  ASSERT_NO_THROW(reader.open_bytes(good));
  struct Case {
    const char* what;
    std::size_t offset;
  };
  const Case flips[] = {{"magic", 0},
                        {"ephemeral key", 20},
                        {"salt", 45},
                        {"length", 59},
                        {"nonce", 62},
                        {"ciphertext", 73},
                        {"tag", 56 + 16 + 12 + 3},
                        {"second record", good.size() - 1}};
  for (const Case& c : flips) {
    std::string bad = good;
    bad[c.offset] = static_cast<char>(bad[c.offset] ^ 0x01);
    EXPECT_THROW(reader.open_bytes(bad), std::runtime_error) << c.what;
  }
  EXPECT_THROW(reader.open_bytes(good.substr(0, good.size() - 1)), std::runtime_error) << "cut record";
  EXPECT_THROW(reader.open_bytes(good.substr(0, 40)), std::runtime_error) << "cut header";
}

TEST_F(SealedFileTest, EachFileHasItsOwnKeyAndSalt) {
  { SealedFile a(name("a"), reader.public_key()); }
  { SealedFile b(name("b"), reader.public_key()); }
  testsupport::SealedContent a = reader.open(name("a.qvr"));
  testsupport::SealedContent b = reader.open(name("b.qvr"));
  EXPECT_NE(a.ephemeral_key, b.ephemeral_key);
  EXPECT_NE(a.salt, b.salt);
}

TEST_F(SealedFileTest, BufferedRecordsReachTheDiskWhole) {
  SealedFile file(name("s.jsonl"), reader.public_key());
  file.write_text("one\n");
  file.write_text("two\n");
  file.flush();
  EXPECT_EQ(reader.open(name("s.jsonl.qvr")).records.size(), 2u);
  file.write_text("three\n");  // buffered: the file on disk still ends after a whole record
  EXPECT_EQ(reader.open(name("s.jsonl.qvr")).records.size(), 2u);
  std::string big(200 * 1024, 'x');  // larger than the buffer: written at once, behind "three"
  file.write_text(big);
  testsupport::SealedContent now = reader.open(name("s.jsonl.qvr"));
  ASSERT_EQ(now.records.size(), 4u);
  EXPECT_EQ(now.records[3], big);
  file.close();
  EXPECT_THROW(file.write_text("late"), std::system_error);
}

TEST(SealedPathTest, WritersSeePlainNamesAndOnlyWriteModes) {
  TempDir dir;
  SealedReader reader;
  SealedPath folder(dir.path(), reader.public_key());
  std::unique_ptr<OutputPath> snap = folder.join("ui")->join("00000012_hook.jpg");
  EXPECT_EQ(snap->text(), (dir.path() / "ui" / "00000012_hook.jpg").string());
  fs::create_directory(dir.path() / "ui");
  snap->write_bytes("jpeg");
  EXPECT_TRUE(fs::exists(dir.path() / "ui" / "00000012_hook.jpg.qvr"));
  EXPECT_FALSE(fs::exists(dir.path() / "ui" / "00000012_hook.jpg"));
  EXPECT_EQ(reader.open(dir.path() / "ui" / "00000012_hook.jpg.qvr").records, std::vector<std::string>{"jpeg"});

  for (const char* mode : {"a", "r", "w+", "rb"}) {
    OpenOptions options;
    options.mode = mode;
    try {
      folder.join("x.txt")->open(options);
      ADD_FAILURE() << mode;
    } catch (const core::CodedError& e) {
      EXPECT_EQ(e.code(), "protected_report_write_only");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "x.txt.qvr")) << mode;
  }

  OpenOptions text;
  text.translate_newlines = true;
  text.line_buffering = true;
  std::unique_ptr<OutputStream> stream = folder.join("e.jsonl")->open(text);
  stream->write("a\nb\n");
  stream->close();
  EXPECT_EQ(reader.open(dir.path() / "e.jsonl.qvr").content(), "a\nb\n");
}

TEST(SealedPathTest, ReplaceRenamesTheSealedFiles) {
  TempDir dir;
  SealedReader reader;
  SealedPath folder(dir.path(), reader.public_key());
  folder.join("diagnostic_summary.tmp")->write_text("old\n");
  folder.join("diagnostic_summary.tmp")->replace(*folder.join("diagnostic_summary.md"));
  folder.join("diagnostic_summary.tmp")->write_text("new\n", "utf-8-sig");
  folder.join("diagnostic_summary.tmp")->replace(*folder.join("diagnostic_summary.md"));
  EXPECT_FALSE(fs::exists(dir.path() / "diagnostic_summary.tmp.qvr"));
  EXPECT_EQ(reader.open(dir.path() / "diagnostic_summary.md.qvr").content(), "\xEF\xBB\xBFnew\n");
  EXPECT_THROW(folder.join("missing")->replace(*folder.join("other")), std::system_error);
}

}  // namespace
}  // namespace reports
