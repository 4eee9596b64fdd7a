#pragma once
// Certificates made at run time for loopback HTTPS servers in tests: a test CA, a server
// certificate for 127.0.0.1 signed by it, a server certificate for 127.0.0.1 from a foreign CA that
// no client trusts, and a certificate of the test CA for another host name.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace test_support {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// A certificate with its private key.
struct CertifiedKey {
  std::unique_ptr<X509, X509Free> certificate;
  std::unique_ptr<EVP_PKEY, PkeyFree> key;
  // The certificate as PEM text.
  std::string certificate_pem() const;
};

class TestCertificates {
 public:
  TestCertificates();

  const CertifiedKey& ca() const { return ca_; }
  const CertifiedKey& server() const { return server_; }                  // 127.0.0.1, by the test CA
  const CertifiedKey& foreign_server() const { return foreign_server_; }  // 127.0.0.1, by a foreign CA
  const CertifiedKey& wrong_host_server() const { return wrong_host_; }   // "wrong.invalid", by the test CA

  // Writes the test CA's certificate to `folder`/test-ca.pem and returns that path.
  std::filesystem::path write_ca_file(const std::filesystem::path& folder) const;

 private:
  CertifiedKey ca_;
  CertifiedKey foreign_ca_;
  CertifiedKey server_;
  CertifiedKey foreign_server_;
  CertifiedKey wrong_host_;
};

// The shared set for one test process (making keys costs a few milliseconds each).
const TestCertificates& test_certificates();

}  // namespace test_support
