// Clipboard and foreground functions on the seams. The clipboard is shared with every program on the desktop, so
// it is held open only between an open and its close, and opening is retried briefly while another holds it.
#include "app/motor/system.hpp"

#include <bit>
#include <chrono>
#include <cstring>
#include <span>

#include "app/motor/utf16.hpp"

namespace kerbo::app {
namespace {

constexpr int oeffnungsversuche = 20;
constexpr std::chrono::milliseconds versuchsabstand{5};

class Siphash13 {
  public:
    void schreiben(std::span<const std::byte> bytes) {
        gesamt_ += bytes.size();
        std::size_t i = 0;
        while (i < bytes.size() && restlaenge_ != 0) nehmen(bytes[i++]);
        for (; i + 8 <= bytes.size(); i += 8) block(laden(bytes.data() + i));
        while (i < bytes.size()) nehmen(bytes[i++]);
    }
    template <class Zahl>
    void zahl(Zahl wert) {
        std::byte bytes[sizeof(Zahl)];
        for (std::size_t i = 0; i < sizeof(Zahl); ++i) bytes[i] = static_cast<std::byte>((wert >> (8 * i)) & 0xFF);
        schreiben(bytes);
    }
    std::uint64_t ende() {
        block(rest_ | (static_cast<std::uint64_t>(gesamt_ & 0xFF) << 56));
        v2_ ^= 0xFF;
        for (int i = 0; i < 3; ++i) runde();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

  private:
    static std::uint64_t laden(const std::byte* stelle) {
        std::uint64_t wert;
        std::memcpy(&wert, stelle, sizeof wert);
        if constexpr (std::endian::native == std::endian::big) wert = std::byteswap(wert);
        return wert;
    }
    void nehmen(std::byte b) {
        rest_ |= static_cast<std::uint64_t>(std::to_integer<unsigned>(b)) << (8 * restlaenge_);
        if (++restlaenge_ == 8) {
            block(rest_);
            rest_ = 0;
            restlaenge_ = 0;
        }
    }
    void block(std::uint64_t m) {
        v3_ ^= m;
        runde();
        v0_ ^= m;
    }
    void runde() {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }

    // Both keys are 0, so the state starts as the bare constants.
    std::uint64_t v0_ = 0x736f6d6570736575;
    std::uint64_t v1_ = 0x646f72616e646f6d;
    std::uint64_t v2_ = 0x6c7967656e657261;
    std::uint64_t v3_ = 0x7465646279746573;
    std::uint64_t rest_ = 0;
    unsigned restlaenge_ = 0;
    std::uint64_t gesamt_ = 0;
};

// The next scalar value of a UTF-8 text; a malformed sequence gives U+FFFD and is skipped one byte at a time.
char32_t utf8_naechstes(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char erstes = byte(i);
    if (erstes < 0x80) {
        ++i;
        return erstes;
    }
    std::size_t laenge = 0;
    char32_t wert = 0;
    char32_t kleinster = 0;
    if (erstes >= 0xC2 && erstes <= 0xDF) {
        laenge = 2, wert = erstes & 0x1F, kleinster = 0x80;
    } else if (erstes >= 0xE0 && erstes <= 0xEF) {
        laenge = 3, wert = erstes & 0x0F, kleinster = 0x800;
    } else if (erstes >= 0xF0 && erstes <= 0xF4) {
        laenge = 4, wert = erstes & 0x07, kleinster = 0x10000;
    }
    if (laenge == 0 || i + laenge > text.size()) {
        ++i;
        return U'\uFFFD';
    }
    for (std::size_t k = 1; k < laenge; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        wert = (wert << 6) | (byte(i + k) & 0x3F);
    }
    if (wert < kleinster || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF)) {
        ++i;
        return U'\uFFFD';
    }
    i += laenge;
    return wert;
}

void einheit_anhaengen(plattform::Zwischenablageblock& block, char16_t einheit) {
    block.push_back(static_cast<std::byte>(einheit & 0xFF));
    block.push_back(static_cast<std::byte>(einheit >> 8));
}

}  // namespace

bool format_sicherbar(std::uint32_t format) {
    switch (format) {
        case 2:    // CF_BITMAP
        case 3:    // CF_METAFILEPICT
        case 9:    // CF_PALETTE
        case 14:   // CF_ENHMETAFILE
        case 128:  // CF_OWNERDISPLAY
        case 130:  // CF_DSPBITMAP
        case 131:  // CF_DSPMETAFILEPICT
        case 142:  // CF_DSPENHMETAFILE
            return false;
        default:
            return format < 0x0300 || format > 0x03FF;  // CF_GDIOBJFIRST to CF_GDIOBJLAST
    }
}

bool zwischenablage_oeffnen(plattform::Zwischenablage& zwischenablage, plattform::Uhr& uhr) {
    for (int versuch = 0; versuch < oeffnungsversuche; ++versuch) {
        if (zwischenablage.oeffnen()) return true;
        uhr.schlafen(versuchsabstand);
    }
    return false;
}

std::optional<GesicherteZwischenablage> zwischenablage_lesen(plattform::Zwischenablage& zwischenablage,
                                                             plattform::Uhr& uhr) {
    if (!zwischenablage_oeffnen(zwischenablage, uhr)) return std::nullopt;
    GesicherteZwischenablage gesichert;
    for (std::uint32_t format = zwischenablage.naechstes_format(0); format != 0;
         format = zwischenablage.naechstes_format(format)) {
        if (!format_sicherbar(format)) continue;
        std::optional<plattform::Zwischenablageblock> block = zwischenablage.daten(format);
        if (!block) continue;
        gesichert.push_back({format, std::move(*block)});
    }
    // A desktop that fetches another program's clipboard may fail to get all of it; a part must not pass for the
    // whole, or the restore would lose the rest.
    if (!zwischenablage.schliessen()) return std::nullopt;
    return gesichert;
}

std::uint64_t zwischenablage_pruefwert(const GesicherteZwischenablage& gesichert) {
    Siphash13 hash;
    hash.zahl(static_cast<std::uint64_t>(gesichert.size()));
    for (const GesichertesFormat& eintrag : gesichert) {
        hash.zahl(eintrag.format);
        hash.zahl(static_cast<std::uint64_t>(eintrag.daten.size()));
        hash.schreiben(eintrag.daten);
    }
    return hash.ende();
}

std::optional<std::string> zwischenablage_text(const GesicherteZwischenablage& gesichert) {
    for (const GesichertesFormat& eintrag : gesichert) {
        if (eintrag.format != format_unicodetext) continue;
        const plattform::Zwischenablageblock& b = eintrag.daten;
        const auto einheit = [&](std::size_t k) {
            return static_cast<char16_t>(std::to_integer<unsigned>(b[2 * k]) |
                                         (std::to_integer<unsigned>(b[2 * k + 1]) << 8));
        };
        std::u16string text;
        for (std::size_t k = 0; k < b.size() / 2 && einheit(k) != 0; ++k) text += einheit(k);
        return utf8_aus_utf16(text);
    }
    return std::nullopt;
}

bool zwischenablage_setzen_ausgenommen(plattform::Zwischenablage& zwischenablage, plattform::Uhr& uhr,
                                       std::string_view text) {
    plattform::Zwischenablageblock block;
    block.reserve(2 * text.size() + 2);
    for (std::size_t i = 0; i < text.size();) {
        const char32_t z = utf8_naechstes(text, i);
        if (z >= 0x10000) {
            einheit_anhaengen(block, static_cast<char16_t>(0xD800 + ((z - 0x10000) >> 10)));
            einheit_anhaengen(block, static_cast<char16_t>(0xDC00 + ((z - 0x10000) & 0x3FF)));
        } else {
            einheit_anhaengen(block, static_cast<char16_t>(z));
        }
    }
    einheit_anhaengen(block, 0);

    if (!zwischenablage_oeffnen(zwischenablage, uhr)) return false;
    zwischenablage.leeren();
    const bool gesetzt = zwischenablage.setzen(format_unicodetext, block);
    if (const std::uint32_t ausnahme = zwischenablage.format_registrieren(ausnahmeformat_name); ausnahme != 0) {
        const std::byte null[4] = {};
        zwischenablage.setzen(ausnahme, null);
    }
    return zwischenablage.schliessen() && gesetzt;
}

bool zwischenablage_wiederherstellen(plattform::Zwischenablage& zwischenablage, plattform::Uhr& uhr,
                                     const GesicherteZwischenablage& gesichert) {
    if (!zwischenablage_oeffnen(zwischenablage, uhr)) return false;
    zwischenablage.leeren();
    for (const GesichertesFormat& eintrag : gesichert) zwischenablage.setzen(eintrag.format, eintrag.daten);
    return zwischenablage.schliessen();
}

void Fenstercache::merken(std::uint32_t pid, plattform::Fensterkennung fenster) {
    std::lock_guard sperre(sperre_);
    fenster_[pid] = fenster;
}

std::optional<plattform::Fensterkennung> Fenstercache::suchen(std::uint32_t pid) const {
    std::lock_guard sperre(sperre_);
    const auto gefunden = fenster_.find(pid);
    if (gefunden == fenster_.end()) return std::nullopt;
    return gefunden->second;
}

std::uint32_t vordergrund_pid(plattform::Fenster& fenster, Fenstercache& cache) {
    const std::optional<plattform::Fensterkennung> vorn = fenster.vorn();
    if (!vorn) return 0;
    const std::uint32_t pid = fenster.prozess(*vorn);
    if (pid != 0) cache.merken(pid, *vorn);
    return pid;
}

std::optional<Vordergrundprogramm> vordergrund_programm(plattform::Fenster& fenster, Fenstercache& cache) {
    const std::uint32_t pid = vordergrund_pid(fenster, cache);
    if (pid == 0) return std::nullopt;
    Vordergrundprogramm programm{.pid = pid, .name = {}};
    if (const std::optional<std::string> pfad = fenster.programmpfad(pid)) {
        // Both separators: the desktop may report either form of path.
        const std::size_t trenner = pfad->find_last_of("/\\");
        const bool ohne_letzten_teil = trenner != std::string::npos && trenner + 1 == pfad->size();
        programm.name = trenner == std::string::npos || ohne_letzten_teil ? *pfad : pfad->substr(trenner + 1);
    }
    return programm;
}

bool fenster_nach_vorn(plattform::Fenster& fenster, Fenstercache& cache, std::uint32_t pid) {
    const std::optional<plattform::Fensterkennung> gemerkt = cache.suchen(pid);
    if (!gemerkt) return false;
    // A window number can come back as another program's window once the old one has closed.
    if (fenster.prozess(*gemerkt) != pid) return false;
    return fenster.nach_vorn(*gemerkt);
}

}  // namespace kerbo::app
