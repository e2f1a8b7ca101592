// Minisign public keys and signatures as the updater receives them (base64 of the whole file text), and their
// verification: Ed25519 over the BLAKE2b-512 digest of the download ("ED") or over its bytes ("Ed").
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kerbo::app {

using Schluesselkennung = std::array<unsigned char, 8>;
using Blake2b512 = std::array<unsigned char, 64>;

struct Minisignschluessel {
    Schluesselkennung kennung{};
    std::array<unsigned char, 32> schluessel{};
};

struct Minisignatur {
    bool vorgehasht = true;  // "ED": over the digest; "Ed": over the bytes
    Schluesselkennung kennung{};
    std::array<unsigned char, 64> signatur{};
    std::string vertraut;  // the trusted comment's text after "trusted comment: "
    std::array<unsigned char, 64> global{};
};

// Why a key or a signature was refused; every kind counts as a signature failure for the updater.
enum class Signaturfehler { kodierung, format, kennung, ungueltig };

// The base64 text of a two-line public-key file. White space around the text is ignored, CRLF line ends accepted.
std::expected<Minisignschluessel, Signaturfehler> schluessel_lesen(std::string_view text);

// The base64 text of a four-line signature file, with the same leniency.
std::expected<Minisignatur, Signaturfehler> signatur_lesen(std::string_view text);

// The BLAKE2b-512 digest of a download, fed piece by piece as it arrives.
class Hashstrom {
  public:
    Hashstrom();
    void hinzufuegen(std::string_view stueck);
    Blake2b512 abschliessen();

  private:
    crypto_generichash_state zustand_;
};

// Key ids, the signature over the digest (prehashed form) or over `bytes` (older form), and the global signature
// over the signature and the trusted comment.
std::expected<void, Signaturfehler> signatur_pruefen(const Minisignschluessel& schluessel, const Minisignatur& signatur,
                                                     const Blake2b512& digest, std::string_view bytes);

// The value of the trusted comment's first tab-separated field that begins with "version:", if there is one.
std::optional<std::string_view> signierte_version(std::string_view vertraut);

}  // namespace kerbo::app
