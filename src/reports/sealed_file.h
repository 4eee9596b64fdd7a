#pragma once
// Write-only sealed files: every write becomes one AES-256-GCM record under a key that only the
// holder of the recipient's X25519 private key can derive. The program itself cannot read them.
//
// File:   "QUORVAD1" | one-time X25519 public key (32) | salt (16) | records...
// Record: length L (u32 big-endian) | nonce (12) | ciphertext and tag (L = plaintext + 16)
// Key:    HKDF-SHA256(X25519(one-time private, recipient), salt, info = "QUORVAD1", 32 bytes)
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "reports/output_path.h"

namespace platform {
class OutputFile;
}

namespace reports {

inline constexpr std::string_view MAGIC = "QUORVAD1";
inline constexpr std::string_view SEALED_SUFFIX = ".qvr";
inline constexpr std::size_t SEALED_HEADER_SIZE = 56;
inline constexpr std::size_t SEALED_RECORD_OVERHEAD = 32;

// The file name that stores `plain` sealed: its full text followed by ".qvr".
std::filesystem::path sealed_name(const std::filesystem::path& plain);

// One open sealed file, used by one thread. Records are appended whole: a record never straddles
// two system writes, so a file cut short by an abrupt end holds only complete records.
class SealedFile {
 public:
  // Opens (creates or truncates) sealed_name(plain) and writes the header. `recipient` is the raw
  // 32-byte X25519 public key.
  SealedFile(const std::filesystem::path& plain, std::string_view recipient, std::string encoding = "utf-8");
  ~SealedFile();  // closes; errors at this point are dropped
  SealedFile(const SealedFile&) = delete;
  SealedFile& operator=(const SealedFile&) = delete;

  // One record of the text's UTF-8 bytes (with EF BB BF in front when this is the first write and
  // the encoding name is "utf-8-sig"). Gives the text's length in characters.
  std::size_t write_text(std::string_view text);
  // One record of the bytes as they are. Gives their count.
  std::size_t write_bytes(std::string_view bytes);
  // Hands buffered records to the system; nothing on a closed file.
  void flush();
  void close();

 private:
  void append_record(std::string_view plaintext);

  std::string key_;  // the file's AES-256 key; wiped on close
  std::string encoding_;
  bool first_ = true;
  std::unique_ptr<platform::OutputFile> file_;
  std::string buffer_;
};

// A location whose files are stored sealed for one recipient. Its text form is the plain path.
class SealedPath final : public OutputPath {
 public:
  SealedPath(std::filesystem::path path, std::string recipient);
  std::unique_ptr<OutputPath> join(std::string_view name) const override;
  const std::filesystem::path& plain() const override { return path_; }
  // Mode "w" or "wb" only, otherwise CodedError "protected_report_write_only" before anything is
  // created. Newline and buffering options are ignored: texts are sealed exactly as written.
  std::unique_ptr<OutputStream> open(const OpenOptions& options = {}) const override;
  void write_text(std::string_view text, std::string_view encoding = "utf-8") const override;
  void write_bytes(std::string_view bytes) const override;
  void replace(const OutputPath& target) const override;

 private:
  std::filesystem::path path_;
  std::string recipient_;
};

}  // namespace reports
