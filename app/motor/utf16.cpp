// UTF-16 to UTF-8 without a library: the desktop layer must build where the Unicode library is missing.
#include "app/motor/utf16.hpp"

namespace kerbo::app {
namespace {

void anhaengen(std::string& ziel, char32_t z) {
    if (z < 0x80) {
        ziel += static_cast<char>(z);
    } else if (z < 0x800) {
        ziel += static_cast<char>(0xC0 | (z >> 6));
        ziel += static_cast<char>(0x80 | (z & 0x3F));
    } else if (z < 0x10000) {
        ziel += static_cast<char>(0xE0 | (z >> 12));
        ziel += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
        ziel += static_cast<char>(0x80 | (z & 0x3F));
    } else {
        ziel += static_cast<char>(0xF0 | (z >> 18));
        ziel += static_cast<char>(0x80 | ((z >> 12) & 0x3F));
        ziel += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
        ziel += static_cast<char>(0x80 | (z & 0x3F));
    }
}

bool ist_hoch(char16_t e) {
    return e >= 0xD800 && e <= 0xDBFF;
}
bool ist_tief(char16_t e) {
    return e >= 0xDC00 && e <= 0xDFFF;
}

}  // namespace

std::string utf8_aus_utf16(std::u16string_view einheiten) {
    std::string text;
    text.reserve(einheiten.size());
    for (std::size_t i = 0; i < einheiten.size(); ++i) {
        const char16_t e = einheiten[i];
        if (ist_hoch(e) && i + 1 < einheiten.size() && ist_tief(einheiten[i + 1])) {
            anhaengen(text, 0x10000 + ((static_cast<char32_t>(e) - 0xD800) << 10) + (einheiten[i + 1] - 0xDC00));
            ++i;
        } else {
            anhaengen(text, ist_hoch(e) || ist_tief(e) ? U'\uFFFD' : static_cast<char32_t>(e));
        }
    }
    return text;
}

}  // namespace kerbo::app
