// A signer for tests: minisign public keys and signatures in both forms, written as the download service hands
// them out (base64 of the whole file text), with a chosen key id and trusted comment.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kerbo::test {

inline std::string base64(std::string_view bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

struct Testschluessel {
    std::string kennung;  // 8 bytes
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> oeffentlich{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> geheim{};
};

inline Testschluessel schluessel_erzeugen(std::string_view kennung = "kerbo-id") {
    if (sodium_init() < 0 || kennung.size() != 8) std::abort();
    Testschluessel schluessel;
    schluessel.kennung = std::string(kennung);
    crypto_sign_keypair(schluessel.oeffentlich.data(), schluessel.geheim.data());
    return schluessel;
}

// The public-key file's text (two lines), and the form the program holds it in.
inline std::string schluesseldatei(const Testschluessel& schluessel) {
    const std::string roh =
        "Ed" + schluessel.kennung + std::string(reinterpret_cast<const char*>(schluessel.oeffentlich.data()), 32);
    // The comment names the key id in hexadecimal, most significant byte first, as minisign writes it.
    std::string hex;
    for (auto z = schluessel.kennung.rbegin(); z != schluessel.kennung.rend(); ++z) {
        static constexpr char ziffern[] = "0123456789ABCDEF";
        hex += ziffern[static_cast<unsigned char>(*z) >> 4];
        hex += ziffern[static_cast<unsigned char>(*z) & 15];
    }
    return "untrusted comment: minisign public key " + hex + "\n" + base64(roh) + "\n";
}
inline std::string schluesseltext(const Testschluessel& schluessel) {
    return base64(schluesseldatei(schluessel));
}

struct Signierart {
    bool vorgehasht = true;
    std::string vertraut = "timestamp:1700000000\tfile:kerbo-setup.exe\tversion:0.3.0";
    std::string zeilenende = "\n";
    // Signs this comment but writes `vertraut` into the file: an edited trusted comment.
    std::string signierter_kommentar;
};

inline std::string signieren(const Testschluessel& schluessel, std::string_view nachricht) {
    std::string signatur(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signatur.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(nachricht.data()), nachricht.size(),
                         schluessel.geheim.data());
    return signatur;
}

// The signature file's text (four lines).
inline std::string signaturdatei(const Testschluessel& schluessel, std::string_view daten, const Signierart& art = {}) {
    std::string nachricht(daten);
    if (art.vorgehasht) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(daten.data()),
                           daten.size(), nullptr, 0);
        nachricht.assign(reinterpret_cast<const char*>(digest.data()), digest.size());
    }
    const std::string signatur = signieren(schluessel, nachricht);
    const std::string& kommentar = art.signierter_kommentar.empty() ? art.vertraut : art.signierter_kommentar;
    const std::string global = signieren(schluessel, signatur + kommentar);
    const std::string& e = art.zeilenende;
    return "untrusted comment: signature from minisign secret key" + e +
           base64((art.vorgehasht ? "ED" : "Ed") + schluessel.kennung + signatur) + e +
           "trusted comment: " + art.vertraut + e + base64(global) + e;
}
inline std::string signaturtext(const Testschluessel& schluessel, std::string_view daten, const Signierart& art = {}) {
    return base64(signaturdatei(schluessel, daten, art));
}

}  // namespace kerbo::test
