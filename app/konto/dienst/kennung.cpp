// UUIDs read in their standard spellings and made from libsodium's random bytes.
#include "app/konto/dienst/kennung.hpp"

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace kerbo::app {
namespace {

int hexwert(char z) {
    if (z >= '0' && z <= '9') return z - '0';
    if (z >= 'a' && z <= 'f') return z - 'a' + 10;
    if (z >= 'A' && z <= 'F') return z - 'A' + 10;
    return -1;
}

bool urn_vorsilbe(std::string_view text) {
    constexpr std::string_view vorsilbe = "urn:uuid:";
    if (text.size() < vorsilbe.size()) return false;
    for (std::size_t i = 0; i < vorsilbe.size(); ++i) {
        const char z = text[i];
        const char klein = (z >= 'A' && z <= 'Z') ? static_cast<char>(z - 'A' + 'a') : z;
        if (klein != vorsilbe[i]) return false;
    }
    return true;
}

// The 16 bytes as 8-4-4-4-12 lower-case digits.
std::string kennung_schreiben(const std::array<unsigned char, 16>& bytes) {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        hex_anhaengen(std::string_view(reinterpret_cast<const char*>(&bytes[i]), 1), text);
    }
    return text;
}

}  // namespace

void sodium_bereit() {
    static const int ergebnis = sodium_init();
    // Without a working random source no id and no temporary name would be unique.
    if (ergebnis < 0) std::abort();
}

void hex_anhaengen(std::string_view bytes, std::string& text) {
    constexpr std::string_view ziffern = "0123456789abcdef";
    for (const char z : bytes) {
        const auto b = static_cast<unsigned char>(z);
        text.push_back(ziffern[b >> 4]);
        text.push_back(ziffern[b & 0x0F]);
    }
}

std::optional<std::string> kennung_lesen(std::string_view text) {
    if (urn_vorsilbe(text)) {
        text.remove_prefix(9);
        if (text.size() != 36) return std::nullopt;
    } else if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    const bool mit_strichen = text.size() == 36;
    if (!mit_strichen && text.size() != 32) return std::nullopt;

    std::array<unsigned char, 16> bytes{};
    std::size_t ziffer = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (mit_strichen && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int wert = hexwert(text[i]);
        if (wert < 0) return std::nullopt;
        bytes[ziffer / 2] = static_cast<unsigned char>(bytes[ziffer / 2] << 4 | wert);
        ++ziffer;
    }
    return kennung_schreiben(bytes);
}

std::string kennung_neu() {
    sodium_bereit();
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC's variant
    return kennung_schreiben(bytes);
}

}  // namespace kerbo::app
