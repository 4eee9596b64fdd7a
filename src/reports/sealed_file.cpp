#include "reports/sealed_file.h"

#include <openssl/crypto.h>

#include <system_error>

#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"
#include "platform/files.h"

namespace reports {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kBufferSize = 64 * 1024;

void wipe(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

std::string be32(std::size_t value) {
  std::string out(4, '\0');
  for (int i = 3; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return out;
}

class SealedStream final : public OutputStream {
 public:
  SealedStream(const std::filesystem::path& plain, std::string_view recipient, const OpenOptions& options)
      : file_(plain, recipient, options.mode == "wb" ? "utf-8" : options.encoding), bytes_(options.mode == "wb") {}
  std::size_t write(std::string_view value) override {
    return bytes_ ? file_.write_bytes(value) : file_.write_text(value);
  }
  void flush() override { file_.flush(); }
  void close() override { file_.close(); }

 private:
  SealedFile file_;
  bool bytes_;
};

void check_mode(const std::string& mode) {
  if (mode != "w" && mode != "wb") throw core::CodedError("protected_report_write_only");
}

}  // namespace

std::filesystem::path sealed_name(const std::filesystem::path& plain) {
  return std::filesystem::path(plain.string() + std::string(SEALED_SUFFIX));
}

SealedFile::SealedFile(const std::filesystem::path& plain, std::string_view recipient, std::string encoding)
    : encoding_(std::move(encoding)) {
  core::crypto::X25519KeyPair pair = core::crypto::x25519_generate();
  std::string salt = core::crypto::random_bytes(16);
  std::string shared = core::crypto::x25519_shared(pair.private_key, recipient);
  key_ = core::crypto::hkdf_sha256(shared, salt, MAGIC, 32);
  wipe(shared);
  wipe(pair.private_key);
  try {
    file_ = std::make_unique<platform::OutputFile>(sealed_name(plain), platform::OutputFile::Mode::truncate);
  } catch (...) {
    wipe(key_);
    throw;
  }
  // The header goes to the system at once: a file cut short before its first record still opens,
  // as an empty one.
  std::string header;
  header.reserve(SEALED_HEADER_SIZE);
  header.append(MAGIC);
  header.append(pair.public_key);
  header.append(salt);
  try {
    file_->write_all(header);
  } catch (...) {
    wipe(key_);
    throw;
  }
  buffer_.reserve(kBufferSize);
}

SealedFile::~SealedFile() {
  try {
    close();
  } catch (...) {}
  wipe(key_);
}

std::size_t SealedFile::write_text(std::string_view text) {
  if (first_ && encoding_ == "utf-8-sig") {
    std::string marked(kBom);
    marked.append(text);
    append_record(marked);
  } else {
    append_record(text);
  }
  return core::cp_length(text);
}

std::size_t SealedFile::write_bytes(std::string_view bytes) {
  append_record(bytes);
  return bytes.size();
}

void SealedFile::append_record(std::string_view plaintext) {
  if (!file_->is_open()) file_->write_all({});  // fails as a write to a closed file
  first_ = false;
  std::string nonce = core::crypto::random_bytes(12);
  std::string sealed = core::crypto::aes256gcm_seal(key_, nonce, plaintext);
  std::string record;
  record.reserve(16 + sealed.size());
  record += be32(sealed.size());
  record += nonce;
  record += sealed;
  // Whole records only: make room first, and send a record larger than the buffer on its own.
  if (buffer_.size() + record.size() > kBufferSize) flush();
  if (record.size() > kBufferSize) file_->write_all(record);
  else buffer_ += record;
}

void SealedFile::flush() {
  if (!file_->is_open() || buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  buffer_.reserve(kBufferSize);
  file_->write_all(pending);
}

void SealedFile::close() {
  if (!file_->is_open()) return;
  try {
    flush();
  } catch (...) {
    file_->close();
    wipe(key_);
    throw;
  }
  file_->close();
  wipe(key_);
}

SealedPath::SealedPath(std::filesystem::path path, std::string recipient)
    : path_(std::move(path)), recipient_(std::move(recipient)) {}

std::unique_ptr<OutputPath> SealedPath::join(std::string_view name) const {
  return std::make_unique<SealedPath>(path_ / std::filesystem::path(std::string(name)), recipient_);
}

std::unique_ptr<OutputStream> SealedPath::open(const OpenOptions& options) const {
  check_mode(options.mode);
  return std::make_unique<SealedStream>(path_, recipient_, options);
}

void SealedPath::write_text(std::string_view text, std::string_view encoding) const {
  SealedFile file(path_, recipient_, std::string(encoding));
  file.write_text(text);
  file.close();
}

void SealedPath::write_bytes(std::string_view bytes) const {
  SealedFile file(path_, recipient_);
  file.write_bytes(bytes);
  file.close();
}

void SealedPath::replace(const OutputPath& target) const {
  platform::rename_over(sealed_name(path_), sealed_name(target.plain()));
}

}  // namespace reports
