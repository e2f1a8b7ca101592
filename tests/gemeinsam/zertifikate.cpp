// Making the test CAs and server certificates with OpenSSL: P-256 keys, SHA-256 signatures, X.509 v3 extensions.
#include "tests/gemeinsam/zertifikate.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>

namespace kerbo::test {
namespace {

[[noreturn]] void abbrechen(const char* schritt) {
    std::fprintf(stderr, "test certificates: %s failed\n", schritt);
    std::abort();
}

EVP_PKEY* schluessel_neu() {
    EVP_PKEY* schluessel = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (schluessel == nullptr) abbrechen("key generation");
    return schluessel;
}

void erweitern(X509* zertifikat, X509* aussteller, int nid, const char* wert) {
    X509V3_CTX kontext;
    X509V3_set_ctx_nodb(&kontext);
    X509V3_set_ctx(&kontext, aussteller, zertifikat, nullptr, nullptr, 0);
    X509_EXTENSION* erweiterung = X509V3_EXT_conf_nid(nullptr, &kontext, nid, wert);
    if (erweiterung == nullptr || X509_add_ext(zertifikat, erweiterung, -1) != 1) abbrechen("extension");
    X509_EXTENSION_free(erweiterung);
}

// A certificate for `schluessel` named `name`; without an issuer it signs itself as a CA.
X509* zertifikat_neu(EVP_PKEY* schluessel, const char* name, long seriennummer, X509* aussteller,
                     EVP_PKEY* aussteller_schluessel) {
    X509* zertifikat = X509_new();
    if (zertifikat == nullptr) abbrechen("X509_new");
    const bool ist_ca = aussteller == nullptr;
    if (ist_ca) {
        aussteller = zertifikat;
        aussteller_schluessel = schluessel;
    }
    X509_set_version(zertifikat, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(zertifikat), seriennummer);
    // Valid from a day ago, so that a clock a little behind does not matter, for ten years.
    X509_gmtime_adj(X509_getm_notBefore(zertifikat), -86400L);
    X509_gmtime_adj(X509_getm_notAfter(zertifikat), 10L * 365 * 86400);
    X509_set_pubkey(zertifikat, schluessel);
    X509_NAME* subjekt = X509_get_subject_name(zertifikat);
    X509_NAME_add_entry_by_txt(subjekt, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    X509_set_issuer_name(zertifikat, X509_get_subject_name(aussteller));
    erweitern(zertifikat, aussteller, NID_subject_key_identifier, "hash");
    if (ist_ca) {
        erweitern(zertifikat, aussteller, NID_basic_constraints, "critical,CA:TRUE");
        erweitern(zertifikat, aussteller, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        erweitern(zertifikat, aussteller, NID_authority_key_identifier, "keyid:always");
        erweitern(zertifikat, aussteller, NID_basic_constraints, "critical,CA:FALSE");
        erweitern(zertifikat, aussteller, NID_key_usage, "critical,digitalSignature");
        erweitern(zertifikat, aussteller, NID_ext_key_usage, "serverAuth");
        erweitern(zertifikat, aussteller, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    if (X509_sign(zertifikat, aussteller_schluessel, EVP_sha256()) <= 0) abbrechen("X509_sign");
    return zertifikat;
}

std::string als_pem(X509* zertifikat) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio == nullptr || PEM_write_bio_X509(bio, zertifikat) != 1) abbrechen("PEM_write_bio_X509");
    char* daten = nullptr;
    const long laenge = BIO_get_mem_data(bio, &daten);
    std::string pem(daten, static_cast<std::size_t>(laenge));
    BIO_free(bio);
    return pem;
}

}  // namespace

const Zertifikate& Zertifikate::alle() {
    static const Zertifikate zertifikate;
    return zertifikate;
}

Zertifikate::Zertifikate() {
    ca_schluessel_ = schluessel_neu();
    ca_zertifikat_ = zertifikat_neu(ca_schluessel_, "kerbo Test-CA", 1, nullptr, nullptr);
    fremde_ca_schluessel_ = schluessel_neu();
    fremde_ca_zertifikat_ = zertifikat_neu(fremde_ca_schluessel_, "kerbo fremde Test-CA", 2, nullptr, nullptr);
    server_schluessel_ = schluessel_neu();
    server_zertifikat_ = zertifikat_neu(server_schluessel_, "127.0.0.1", 3, ca_zertifikat_, ca_schluessel_);
    fremd_schluessel_ = schluessel_neu();
    fremd_zertifikat_ = zertifikat_neu(fremd_schluessel_, "127.0.0.1", 4, fremde_ca_zertifikat_, fremde_ca_schluessel_);
    ca_pem_ = als_pem(ca_zertifikat_);
    fremde_ca_pem_ = als_pem(fremde_ca_zertifikat_);
}

Zertifikate::~Zertifikate() {
    for (X509* zertifikat : {ca_zertifikat_, fremde_ca_zertifikat_, server_zertifikat_, fremd_zertifikat_}) {
        X509_free(zertifikat);
    }
    for (EVP_PKEY* schluessel : {ca_schluessel_, fremde_ca_schluessel_, server_schluessel_, fremd_schluessel_}) {
        EVP_PKEY_free(schluessel);
    }
}

X509_STORE* Zertifikate::ca_speicher_neu() const {
    X509_STORE* speicher = X509_STORE_new();
    if (speicher == nullptr || X509_STORE_add_cert(speicher, ca_zertifikat_) != 1) abbrechen("X509_STORE");
    return speicher;
}

}  // namespace kerbo::test
