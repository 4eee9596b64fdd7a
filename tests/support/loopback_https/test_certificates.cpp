#include "support/loopback_https/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace test_support {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

std::unique_ptr<EVP_PKEY, PkeyFree> new_key() {
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "extension");
  check(X509_add_ext(certificate, extension, -1) == 1, "add extension");
  X509_EXTENSION_free(extension);
}

// A certificate for `common_name`, signed by `issuer` (itself when null).
CertifiedKey make_certificate(const std::string& common_name, const CertifiedKey* issuer, const char* alt_name) {
  static long serial = 1000;
  CertifiedKey made;
  made.key = new_key();
  made.certificate.reset(X509_new());
  X509* certificate = made.certificate.get();
  check(certificate != nullptr, "X509_new");
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
  X509_set_pubkey(certificate, made.key.get());
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Loopback tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                             -1, 0);
  X509* issuer_certificate = issuer ? issuer->certificate.get() : certificate;
  X509_set_issuer_name(certificate, X509_get_subject_name(issuer_certificate));
  add_extension(certificate, issuer_certificate, NID_subject_key_identifier, "hash");
  if (issuer) {
    add_extension(certificate, issuer_certificate, NID_authority_key_identifier, "keyid:always");
    add_extension(certificate, issuer_certificate, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(certificate, issuer_certificate, NID_key_usage, "critical,digitalSignature");
    add_extension(certificate, issuer_certificate, NID_ext_key_usage, "serverAuth");
    add_extension(certificate, issuer_certificate, NID_subject_alt_name, alt_name);
  } else {
    add_extension(certificate, issuer_certificate, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate, issuer_certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  EVP_PKEY* signing_key = issuer ? issuer->key.get() : made.key.get();
  check(X509_sign(certificate, signing_key, EVP_sha256()) > 0, "signing");
  return made;
}

}  // namespace

std::string CertifiedKey::certificate_pem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  check(bio && PEM_write_bio_X509(bio.get(), certificate.get()) == 1, "PEM");
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

TestCertificates::TestCertificates()
    : ca_(make_certificate("Loopback Test CA", nullptr, nullptr)),
      foreign_ca_(make_certificate("Foreign Test CA", nullptr, nullptr)),
      server_(make_certificate("127.0.0.1", &ca_, "IP:127.0.0.1")),
      foreign_server_(make_certificate("127.0.0.1", &foreign_ca_, "IP:127.0.0.1")),
      wrong_host_(make_certificate("wrong.invalid", &ca_, "DNS:wrong.invalid")) {}

std::filesystem::path TestCertificates::write_ca_file(const std::filesystem::path& folder) const {
  const auto path = folder / "test-ca.pem";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << ca_.certificate_pem();
  check(static_cast<bool>(out.flush()), "writing the CA file");
  return path;
}

const TestCertificates& test_certificates() {
  static const TestCertificates certificates;
  return certificates;
}

}  // namespace test_support
