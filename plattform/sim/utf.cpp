// The few text conversions the simulated desktop needs: UTF-8 to code points, and UTF-16 to UTF-8.
#include "plattform/sim/utf.hpp"

#include <cstdint>

namespace kerbo::plattform::sim {
namespace {

constexpr char32_t ersatz = U'\uFFFD';

void anhaengen(std::string& utf8, char32_t z) {
    if (z < 0x80) {
        utf8 += static_cast<char>(z);
    } else if (z < 0x800) {
        utf8 += static_cast<char>(0xC0 | (z >> 6));
        utf8 += static_cast<char>(0x80 | (z & 0x3F));
    } else if (z < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (z >> 12));
        utf8 += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (z & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (z >> 18));
        utf8 += static_cast<char>(0x80 | ((z >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (z & 0x3F));
    }
}

}  // namespace

std::u32string utf8_zerlegen(std::string_view utf8) {
    std::u32string zeichen;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        const std::size_t laenge = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t z = laenge == 1 ? b : laenge == 2 ? (b & 0x1F) : laenge == 3 ? (b & 0x0F) : (b & 0x07);
        bool gut = laenge != 0 && i + laenge <= utf8.size();
        for (std::size_t k = 1; gut && k < laenge; ++k) {
            const auto f = static_cast<std::uint8_t>(utf8[i + k]);
            gut = (f & 0xC0) == 0x80;
            z = (z << 6) | (f & 0x3F);
        }
        static constexpr char32_t kleinste[] = {0, 0, 0x80, 0x800, 0x10000};
        if (gut) gut = z >= kleinste[laenge] && z <= 0x10FFFF && (z < 0xD800 || z > 0xDFFF);
        zeichen += gut ? z : ersatz;
        i += gut ? laenge : 1;
    }
    return zeichen;
}

std::string utf8_aus_utf16(std::u16string_view utf16) {
    std::string utf8;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t e = utf16[i];
        if (e >= 0xD800 && e <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            anhaengen(utf8, 0x10000 + ((char32_t{e} - 0xD800) << 10) + (char32_t{utf16[i + 1]} - 0xDC00));
            ++i;
        } else if (e >= 0xD800 && e <= 0xDFFF) {
            anhaengen(utf8, ersatz);
        } else {
            anhaengen(utf8, e);
        }
    }
    return utf8;
}

}  // namespace kerbo::plattform::sim
