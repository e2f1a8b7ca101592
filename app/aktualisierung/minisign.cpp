// Reading and verifying minisign keys and signatures with libsodium.
#include "app/aktualisierung/minisign.hpp"

#include <cstring>
#include <vector>

#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

bool ascii_leer(char z) {
    return z == ' ' || z == '\t' || z == '\n' || z == '\r' || z == '\f' || z == '\v';
}

std::string_view ascii_trimmen(std::string_view text) {
    while (!text.empty() && ascii_leer(text.front())) text.remove_prefix(1);
    while (!text.empty() && ascii_leer(text.back())) text.remove_suffix(1);
    return text;
}

// Standard base64 with padding; every character of the input must belong to the encoding.
std::optional<std::string> base64_lesen(std::string_view text) {
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t laenge = 0;
    const char* ende = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &laenge, &ende, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        ende != text.data() + text.size())
        return std::nullopt;
    bytes.resize(laenge);
    return bytes;
}

// The decoded file as lines without their line ends; one line end after the last line is allowed.
std::optional<std::vector<std::string_view>> zeilen(std::string_view datei, std::size_t anzahl) {
    std::vector<std::string_view> ergebnis;
    while (!datei.empty()) {
        const std::size_t umbruch = datei.find('\n');
        std::string_view zeile = datei.substr(0, umbruch);
        if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
        ergebnis.push_back(zeile);
        if (umbruch == std::string_view::npos) break;
        datei.remove_prefix(umbruch + 1);
    }
    if (ergebnis.size() != anzahl) return std::nullopt;
    return ergebnis;
}

template <std::size_t N>
bool kopieren(std::array<unsigned char, N>& ziel, std::string_view quelle) {
    if (quelle.size() != N) return false;
    std::memcpy(ziel.data(), quelle.data(), N);
    return true;
}

// libsodium picks its implementations once; the call is cheap and safe from any thread afterwards.
void sodium_bereit() {
    static const int ergebnis = sodium_init();
    (void)ergebnis;
}

constexpr std::string_view ungepruefter_kommentar = "untrusted comment: ";
constexpr std::string_view vertraulicher_kommentar = "trusted comment: ";

}  // namespace

std::expected<Minisignschluessel, Signaturfehler> schluessel_lesen(std::string_view text) {
    const auto datei = base64_lesen(ascii_trimmen(text));
    if (!datei || !kern::unicode::ist_gueltig(*datei)) return std::unexpected(Signaturfehler::kodierung);
    const auto teile = zeilen(*datei, 2);
    if (!teile || !(*teile)[0].starts_with(ungepruefter_kommentar)) return std::unexpected(Signaturfehler::format);
    const auto roh = base64_lesen((*teile)[1]);
    Minisignschluessel schluessel;
    if (!roh || roh->size() != 42 || !roh->starts_with("Ed") ||
        !kopieren(schluessel.kennung, std::string_view(*roh).substr(2, 8)) ||
        !kopieren(schluessel.schluessel, std::string_view(*roh).substr(10)))
        return std::unexpected(Signaturfehler::format);
    return schluessel;
}

std::expected<Minisignatur, Signaturfehler> signatur_lesen(std::string_view text) {
    const auto datei = base64_lesen(ascii_trimmen(text));
    if (!datei || !kern::unicode::ist_gueltig(*datei)) return std::unexpected(Signaturfehler::kodierung);
    const auto teile = zeilen(*datei, 4);
    if (!teile || !(*teile)[0].starts_with(ungepruefter_kommentar) || !(*teile)[2].starts_with(vertraulicher_kommentar))
        return std::unexpected(Signaturfehler::format);
    const auto roh = base64_lesen((*teile)[1]);
    const auto global = base64_lesen((*teile)[3]);
    Minisignatur signatur;
    if (!roh || roh->size() != 74 || !(roh->starts_with("ED") || roh->starts_with("Ed")) || !global ||
        !kopieren(signatur.kennung, std::string_view(*roh).substr(2, 8)) ||
        !kopieren(signatur.signatur, std::string_view(*roh).substr(10)) || !kopieren(signatur.global, *global))
        return std::unexpected(Signaturfehler::format);
    signatur.vorgehasht = roh->starts_with("ED");
    signatur.vertraut = std::string((*teile)[2].substr(vertraulicher_kommentar.size()));
    return signatur;
}

Hashstrom::Hashstrom() {
    sodium_bereit();
    crypto_generichash_init(&zustand_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void Hashstrom::hinzufuegen(std::string_view stueck) {
    crypto_generichash_update(&zustand_, reinterpret_cast<const unsigned char*>(stueck.data()), stueck.size());
}

Blake2b512 Hashstrom::abschliessen() {
    Blake2b512 digest{};
    crypto_generichash_final(&zustand_, digest.data(), digest.size());
    return digest;
}

std::expected<void, Signaturfehler> signatur_pruefen(const Minisignschluessel& schluessel, const Minisignatur& signatur,
                                                     const Blake2b512& digest, std::string_view bytes) {
    sodium_bereit();
    if (schluessel.kennung != signatur.kennung) return std::unexpected(Signaturfehler::kennung);
    const auto* nachricht = signatur.vorgehasht ? digest.data() : reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t laenge = signatur.vorgehasht ? digest.size() : bytes.size();
    if (crypto_sign_verify_detached(signatur.signatur.data(), nachricht, laenge, schluessel.schluessel.data()) != 0)
        return std::unexpected(Signaturfehler::ungueltig);
    std::string global(signatur.signatur.begin(), signatur.signatur.end());
    global += signatur.vertraut;
    if (crypto_sign_verify_detached(signatur.global.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                    global.size(), schluessel.schluessel.data()) != 0)
        return std::unexpected(Signaturfehler::ungueltig);
    return {};
}

std::optional<std::string_view> signierte_version(std::string_view vertraut) {
    constexpr std::string_view vorsatz = "version:";
    while (true) {
        const std::size_t tab = vertraut.find('\t');
        const std::string_view feld = vertraut.substr(0, tab);
        if (feld.starts_with(vorsatz)) return feld.substr(vorsatz.size());
        if (tab == std::string_view::npos) return std::nullopt;
        vertraut.remove_prefix(tab + 1);
    }
}

}  // namespace kerbo::app
