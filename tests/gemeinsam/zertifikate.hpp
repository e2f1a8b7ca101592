// Test certificates made in memory when a test binary first asks for them: a trusted test CA with a server
// certificate for 127.0.0.1 and localhost, and an untrusted second CA with a server certificate of its own.
// No key ever reaches the disk or the repository.
#pragma once

#include <openssl/types.h>

#include <string>

namespace kerbo::test {

class Zertifikate {
  public:
    // Made once per process, on first use; safe to call from any thread.
    static const Zertifikate& alle();

    // The trusted test CA in PEM form: what a client under test is told to trust.
    const std::string& ca_pem() const { return ca_pem_; }
    // The untrusted CA in PEM form, for tests that trust it on purpose.
    const std::string& fremde_ca_pem() const { return fremde_ca_pem_; }
    // A new store holding the trusted CA; the caller owns it (httplib's client takes it over).
    X509_STORE* ca_speicher_neu() const;

    // The server's certificate and key: signed by the trusted CA, or (fremd) by the untrusted one. Both carry
    // the names IP:127.0.0.1 and DNS:localhost. Owned by this object.
    X509* server_zertifikat(bool fremd) const { return fremd ? fremd_zertifikat_ : server_zertifikat_; }
    EVP_PKEY* server_schluessel(bool fremd) const { return fremd ? fremd_schluessel_ : server_schluessel_; }

    Zertifikate(const Zertifikate&) = delete;
    Zertifikate& operator=(const Zertifikate&) = delete;

  private:
    Zertifikate();
    ~Zertifikate();

    EVP_PKEY* ca_schluessel_ = nullptr;
    X509* ca_zertifikat_ = nullptr;
    EVP_PKEY* fremde_ca_schluessel_ = nullptr;
    X509* fremde_ca_zertifikat_ = nullptr;
    EVP_PKEY* server_schluessel_ = nullptr;
    X509* server_zertifikat_ = nullptr;
    EVP_PKEY* fremd_schluessel_ = nullptr;
    X509* fremd_zertifikat_ = nullptr;
    std::string ca_pem_;
    std::string fremde_ca_pem_;
};

}  // namespace kerbo::test
