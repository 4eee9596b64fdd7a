#pragma once
// Test-only opener of sealed report files (".qvr"). It holds the recipient's X25519 private key,
// which the program never has. Written directly on OpenSSL, independently of the writer's code, so
// that a mistake shared by writer and reader cannot hide.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct SealedContent {
  std::string ephemeral_key;         // 32 bytes
  std::string salt;                  // 16 bytes
  std::vector<std::string> records;  // plaintext of each record, in file order
  std::vector<std::string> nonces;   // 12 bytes each

  std::string content() const;  // the records joined
};

class SealedReader {
 public:
  // A fresh recipient key pair.
  SealedReader();
  explicit SealedReader(std::string private_key32);
  ~SealedReader();

  const std::string& public_key() const { return public_key_; }  // raw 32 bytes
  std::string public_key_b64url(bool padded = false) const;

  // Opens sealed bytes; throws std::runtime_error on a bad magic, a short or cut record, or any
  // record that fails authentication.
  SealedContent open_bytes(std::string_view file) const;
  // Opens the file at `path` (the full name, ".qvr" included).
  SealedContent open(const std::filesystem::path& path) const;

 private:
  std::string private_key_;
  std::string public_key_;
};

// All bytes of a file (throws std::runtime_error).
std::string read_all(const std::filesystem::path& path);

}  // namespace testsupport
