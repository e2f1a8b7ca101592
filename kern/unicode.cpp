// ICU behind the small interface of unicode.hpp; no other file includes ICU.
#include "kern/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kerbo::kern::unicode {
namespace {

struct CaseMapSchliessen {
    void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

// One case map per thread: a UCaseMap is not meant to be shared between threads. Its options are the
// defaults, which for folding means the default (non-Turkic) full folding.
UCaseMap* fallabbildung() {
    thread_local std::unique_ptr<UCaseMap, CaseMapSchliessen> karte;
    if (!karte) {
        UErrorCode status = U_ZERO_ERROR;
        karte.reset(ucasemap_open("root", U_FOLD_CASE_DEFAULT, &status));
        if (U_FAILURE(status)) karte.reset();
    }
    return karte.get();
}

using Abbildung = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string abbilden(std::string_view text, Abbildung abbildung) {
    if (text.empty()) return {};
    UCaseMap* karte = fallabbildung();
    if (karte == nullptr) return std::string(text);
    std::string ergebnis(text.size() + text.size() / 2 + 8, '\0');
    for (int versuch = 0; versuch < 2; ++versuch) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t laenge = abbildung(karte, ergebnis.data(), static_cast<int32_t>(ergebnis.size()), text.data(),
                                         static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            ergebnis.assign(static_cast<std::size_t>(laenge), '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::string(text);
        ergebnis.resize(static_cast<std::size_t>(laenge));
        return ergebnis;
    }
    return std::string(text);
}

int32_t zu_klein(const UCaseMap* k, char* z, int32_t zl, const char* q, int32_t ql, UErrorCode* s) {
    return ucasemap_utf8ToLower(k, z, zl, q, ql, s);
}
int32_t zu_gross(const UCaseMap* k, char* z, int32_t zl, const char* q, int32_t ql, UErrorCode* s) {
    return ucasemap_utf8ToUpper(k, z, zl, q, ql, s);
}
int32_t zu_gefaltet(const UCaseMap* k, char* z, int32_t zl, const char* q, int32_t ql, UErrorCode* s) {
    return ucasemap_utf8FoldCase(k, z, zl, q, ql, s);
}

std::string normalisieren(std::string_view text, const icu::Normalizer2* (*instanz)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* form = instanz(status);
    if (U_FAILURE(status) || form == nullptr) return std::string(text);
    std::string ergebnis;
    icu::StringByteSink<std::string> senke(&ergebnis, static_cast<int32_t>(text.size()));
    form->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), senke, nullptr, status);
    if (U_FAILURE(status)) return std::string(text);
    return ergebnis;
}

// Decodes one code point at byte offset i, or returns a negative value for an ill-formed sequence.
UChar32 naechstes(std::string_view text, std::size_t& i) {
    UChar32 zeichen = 0;
    int32_t pos = static_cast<int32_t>(i);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), pos, static_cast<int32_t>(text.size()), zeichen);
    i = static_cast<std::size_t>(pos);
    return zeichen;
}

}  // namespace

std::optional<std::u32string> dekodieren(std::string_view utf8) {
    std::u32string ergebnis;
    ergebnis.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const UChar32 zeichen = naechstes(utf8, i);
        if (zeichen < 0) return std::nullopt;
        ergebnis.push_back(static_cast<char32_t>(zeichen));
    }
    return ergebnis;
}

std::u32string dekodieren_ersetzend(std::string_view utf8) {
    std::u32string ergebnis;
    ergebnis.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const UChar32 zeichen = naechstes(utf8, i);
        ergebnis.push_back(zeichen < 0 ? U'\uFFFD' : static_cast<char32_t>(zeichen));
    }
    return ergebnis;
}

namespace {

bool gueltig_einzeln(std::string_view utf8) {
    // The well-formed sequences as the Unicode standard lists them (no overlong forms, no surrogates, nothing past
    // U+10FFFF), checked in place. Runs of ASCII, most of a snippet file, are passed eight bytes at a time up to the
    // first other byte; from there, characters of more than one byte are checked one after the other.
    constexpr std::uint64_t hohe_bits = 0x8080808080808080ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const ende = p + utf8.size();
    const auto folgebyte = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (p < ende) {
        if (ende - p >= 8) {
            std::uint64_t acht = 0;
            std::memcpy(&acht, p, sizeof acht);
            const std::uint64_t hoch = acht & hohe_bits;
            if (hoch == 0) {
                p += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(hoch) / 8;
        }
        // Characters of more than one byte, one after the other.
        while (p < ende && *p >= 0x80) {
            const unsigned char erstes = *p;
            const std::ptrdiff_t rest = ende - p;
            if (erstes < 0xC2) return false;
            if (erstes < 0xE0) {
                if (rest < 2 || !folgebyte(p[1])) return false;
                p += 2;
            } else if (erstes < 0xF0) {
                const unsigned char unten = erstes == 0xE0 ? 0xA0 : 0x80;
                const unsigned char oben = erstes == 0xED ? 0x9F : 0xBF;
                if (rest < 3 || p[1] < unten || p[1] > oben || !folgebyte(p[2])) return false;
                p += 3;
            } else if (erstes < 0xF5) {
                const unsigned char unten = erstes == 0xF0 ? 0x90 : 0x80;
                const unsigned char oben = erstes == 0xF4 ? 0x8F : 0xBF;
                if (rest < 4 || p[1] < unten || p[1] > oben || !folgebyte(p[2]) || !folgebyte(p[3])) return false;
                p += 4;
            } else {
                return false;
            }
        }
        // An ASCII byte that the eight-byte step does not take (near the end, or on a big-endian machine).
        if (p < ende && (ende - p < 8 || std::endian::native != std::endian::little)) ++p;
    }
    return true;
}

#if defined(__x86_64__)
// Sixteen bytes at a time, without a branch per character (the method of Keiser and Lemire): each byte is checked
// together with the one before it by three table look-ups (the high and low half of the earlier byte, the high half
// of this one), whose common bits name the errors; whether a continuation byte is expected two or three bytes after
// a lead is checked by subtraction. Text as German users write it has a two-byte character every few letters, where
// a check that leaves its ASCII run for each of them stalls at every one.
__attribute__((target("ssse3"))) bool gueltig_blockweise(std::string_view utf8) {
    constexpr std::uint8_t zu_kurz = 1 << 0;        // a lead or ASCII where a continuation must follow, or the reverse
    constexpr std::uint8_t zu_lang = 1 << 1;        // a continuation after ASCII
    constexpr std::uint8_t lang_3 = 1 << 2;         // E0 followed by 80..9F: overlong
    constexpr std::uint8_t zu_gross = 1 << 3;       // past U+10FFFF
    constexpr std::uint8_t ersatzhaelfte = 1 << 4;  // ED followed by A0..BF: a surrogate
    constexpr std::uint8_t lang_2 = 1 << 5;         // C0, C1: overlong
    constexpr std::uint8_t gross_1000 = 1 << 6;     // F5.. followed by 80..8F; F0 followed by 80..8F: overlong
    constexpr std::uint8_t lang_4 = 1 << 6;
    constexpr std::uint8_t zwei_folgen = 1 << 7;  // a continuation after a continuation: right only inside 3 or 4
    constexpr std::uint8_t folge = zu_kurz | zu_lang | zwei_folgen;
    const auto b = [](int wert) { return static_cast<char>(wert); };
    const __m128i erstes_hoch =
        _mm_setr_epi8(b(zu_lang), b(zu_lang), b(zu_lang), b(zu_lang), b(zu_lang), b(zu_lang), b(zu_lang), b(zu_lang),
                      b(zwei_folgen), b(zwei_folgen), b(zwei_folgen), b(zwei_folgen), b(zu_kurz | lang_2), b(zu_kurz),
                      b(zu_kurz | lang_3 | ersatzhaelfte), b(zu_kurz | zu_gross | gross_1000 | lang_4));
    const __m128i erstes_tief = _mm_setr_epi8(
        b(folge | lang_3 | lang_2 | lang_4), b(folge | lang_2), b(folge), b(folge), b(folge | zu_gross),
        b(folge | zu_gross | gross_1000), b(folge | zu_gross | gross_1000), b(folge | zu_gross | gross_1000),
        b(folge | zu_gross | gross_1000), b(folge | zu_gross | gross_1000), b(folge | zu_gross | gross_1000),
        b(folge | zu_gross | gross_1000), b(folge | zu_gross | gross_1000),
        b(folge | zu_gross | gross_1000 | ersatzhaelfte), b(folge | zu_gross | gross_1000),
        b(folge | zu_gross | gross_1000));
    const __m128i zweites_hoch = _mm_setr_epi8(
        b(zu_kurz), b(zu_kurz), b(zu_kurz), b(zu_kurz), b(zu_kurz), b(zu_kurz), b(zu_kurz), b(zu_kurz),
        b(zu_lang | lang_2 | zwei_folgen | lang_3 | gross_1000 | lang_4),
        b(zu_lang | lang_2 | zwei_folgen | lang_3 | zu_gross),
        b(zu_lang | lang_2 | zwei_folgen | ersatzhaelfte | zu_gross),
        b(zu_lang | lang_2 | zwei_folgen | ersatzhaelfte | zu_gross), b(zu_kurz), b(zu_kurz), b(zu_kurz), b(zu_kurz));
    const __m128i vier_bits = _mm_set1_epi8(0x0F);
    // A lead in the last three bytes of a block that needs more bytes than are left in it.
    const __m128i unvollstaendig_ab =
        _mm_setr_epi8(b(0xFF), b(0xFF), b(0xFF), b(0xFF), b(0xFF), b(0xFF), b(0xFF), b(0xFF), b(0xFF), b(0xFF), b(0xFF),
                      b(0xFF), b(0xFF), b(0xF0 - 1), b(0xE0 - 1), b(0xC0 - 1));
    const auto hoch = [&](__m128i x) { return _mm_and_si128(_mm_srli_epi16(x, 4), vier_bits); };

    __m128i fehler = _mm_setzero_si128();
    __m128i vorher = _mm_setzero_si128();
    __m128i offen = _mm_setzero_si128();
    // The last block is the tail filled up with NUL, which is ASCII: a character cut short at the end shows as one.
    const std::size_t bloecke = utf8.size() / 16 + 1;
    for (std::size_t i = 0; i < bloecke; ++i) {
        __m128i block;
        if (i + 1 < bloecke) {
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + 16 * i));
        } else {
            char letzter[16] = {};
            if (utf8.size() > 16 * i) std::memcpy(letzter, utf8.data() + 16 * i, utf8.size() - 16 * i);
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(letzter));
        }
        if (_mm_movemask_epi8(block) == 0) {
            // ASCII: a character left open at the end of the block before is cut short.
            fehler = _mm_or_si128(fehler, offen);
            offen = _mm_setzero_si128();
        } else {
            const __m128i vor1 = _mm_alignr_epi8(block, vorher, 15);
            const __m128i faelle =
                _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(erstes_hoch, hoch(vor1)),
                                            _mm_shuffle_epi8(erstes_tief, _mm_and_si128(vor1, vier_bits))),
                              _mm_shuffle_epi8(zweites_hoch, hoch(block)));
            const __m128i drittes = _mm_subs_epu8(_mm_alignr_epi8(block, vorher, 14), _mm_set1_epi8(b(0xE0 - 0x80)));
            const __m128i viertes = _mm_subs_epu8(_mm_alignr_epi8(block, vorher, 13), _mm_set1_epi8(b(0xF0 - 0x80)));
            const __m128i erwartet = _mm_and_si128(_mm_or_si128(drittes, viertes), _mm_set1_epi8(b(0x80)));
            fehler = _mm_or_si128(fehler, _mm_xor_si128(erwartet, faelle));
            offen = _mm_subs_epu8(block, unvollstaendig_ab);
        }
        vorher = block;
    }
    fehler = _mm_or_si128(fehler, offen);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(fehler, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

bool ist_gueltig(std::string_view utf8) {
#if defined(__x86_64__)
    static const bool blockweise = __builtin_cpu_supports("ssse3");
    if (blockweise) return gueltig_blockweise(utf8);
#endif
    return gueltig_einzeln(utf8);
}

std::optional<char32_t> naechstes_zeichen(std::string_view utf8, std::size_t& pos) {
    const UChar32 zeichen = naechstes(utf8, pos);
    if (zeichen < 0) return std::nullopt;
    return static_cast<char32_t>(zeichen);
}

void anhaengen(std::string& ziel, char32_t zeichen) {
    uint8_t puffer[U8_MAX_LENGTH];
    int32_t laenge = 0;
    UBool fehler = false;
    U8_APPEND(puffer, laenge, U8_MAX_LENGTH, static_cast<UChar32>(zeichen), fehler);
    if (fehler) return;
    ziel.append(reinterpret_cast<const char*>(puffer), static_cast<std::size_t>(laenge));
}

std::string kodieren(std::u32string_view zeichen) {
    std::string ergebnis;
    ergebnis.reserve(zeichen.size());
    for (const char32_t z : zeichen) anhaengen(ergebnis, z);
    return ergebnis;
}

std::size_t zeichenzahl(std::string_view utf8) {
    std::size_t zahl = 0;
    for (std::size_t i = 0; i < utf8.size(); ++zahl) naechstes(utf8, i);
    return zahl;
}

bool ist_leerraum(char32_t zeichen) {
    // In ASCII the white space is tab, line feed, vertical tab, form feed, carriage return and the blank.
    if (zeichen < 0x80) return zeichen == U' ' || (zeichen >= U'\t' && zeichen <= U'\r');
    return u_hasBinaryProperty(static_cast<UChar32>(zeichen), UCHAR_WHITE_SPACE);
}

std::string_view trimmen(std::string_view utf8) {
    // Most texts then begin and end with a character that is no white space, and most such characters show it by their
    // first byte: an ASCII one, or a lead byte other than C2, E1, E2 and E3, which begin every other White_Space
    // character. Then there is nothing to look up.
    const auto beginnt_kein_leerraum = [](unsigned char erstes) {
        return erstes < 0x80 ? !ist_leerraum(erstes) : erstes != 0xC2 && (erstes < 0xE1 || erstes > 0xE3);
    };
    const auto endet_ohne_leerraum = [&] {
        std::size_t i = utf8.size() - 1;
        while (i > 0 && utf8.size() - i < 4 && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) --i;
        return beginnt_kein_leerraum(static_cast<unsigned char>(utf8[i]));
    };
    // White space in ASCII (the blank after a key's colon) is cut byte by byte.
    const auto ascii_leerraum = [](char c) { return static_cast<unsigned char>(c) < 0x80 && ist_leerraum(c); };
    while (!utf8.empty() && ascii_leerraum(utf8.front())) utf8.remove_prefix(1);
    while (!utf8.empty() && ascii_leerraum(utf8.back())) utf8.remove_suffix(1);
    if (utf8.empty() || (beginnt_kein_leerraum(static_cast<unsigned char>(utf8.front())) && endet_ohne_leerraum())) {
        return utf8;
    }
    std::size_t anfang = 0;
    while (anfang < utf8.size()) {
        std::size_t weiter = anfang;
        const UChar32 zeichen = naechstes(utf8, weiter);
        if (zeichen < 0 || !ist_leerraum(static_cast<char32_t>(zeichen))) break;
        anfang = weiter;
    }
    std::size_t ende = utf8.size();
    while (ende > anfang) {
        int32_t pos = static_cast<int32_t>(ende);
        UChar32 zeichen = 0;
        U8_PREV(reinterpret_cast<const uint8_t*>(utf8.data()), static_cast<int32_t>(anfang), pos, zeichen);
        if (zeichen < 0 || !ist_leerraum(static_cast<char32_t>(zeichen))) break;
        ende = static_cast<std::size_t>(pos);
    }
    return utf8.substr(anfang, ende - anfang);
}

void klein_anhaengen(std::string& ziel, std::string_view utf8) {
    // Most of what is lower-cased (file values, the search fields of every snippet) is ASCII with a few other
    // letters, and a call of ICU's full mapping per text costs more than the text. In the root locale the full
    // lower-case mapping of a character is its simple one (u_tolower), except for U+0130 (which becomes i and a
    // combining dot) and the capital sigma (final or not by its context); texts holding either take the full way.
    constexpr std::string_view i_mit_punkt = "\xC4\xB0";
    constexpr std::string_view sigma = "\xCE\xA3";
    constexpr std::uint64_t hohe_bits = 0x8080808080808080ULL;
    constexpr std::uint64_t einsen = 0x0101010101010101ULL;
    const std::size_t anfang = ziel.size();
    ziel.reserve(anfang + utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // Eight ASCII bytes at a time: each byte from A to Z gets the bit that makes it lower case. No byte below
        // 0x80 carries into its neighbour when 0x3F or 0x25 is added.
        if (i + sizeof(std::uint64_t) <= utf8.size()) {
            std::uint64_t acht = 0;
            std::memcpy(&acht, utf8.data() + i, sizeof acht);
            if ((acht & hohe_bits) == 0) {
                const std::uint64_t ab_a = acht + einsen * (0x80 - 'A');
                const std::uint64_t nach_z = acht + einsen * (0x80 - 'Z' - 1);
                const std::uint64_t gross = ab_a & ~nach_z & hohe_bits;
                acht |= gross >> 2;
                char bytes[sizeof acht];
                std::memcpy(bytes, &acht, sizeof acht);
                ziel.append(bytes, sizeof bytes);
                i += sizeof acht;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            ziel.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
            ++i;
            continue;
        }
        const std::size_t zeichen_anfang = i;
        const UChar32 zeichen = naechstes(utf8, i);
        const std::string_view bytes = utf8.substr(zeichen_anfang, i - zeichen_anfang);
        if (zeichen < 0 || bytes == i_mit_punkt || bytes == sigma) {
            ziel.resize(anfang);
            ziel += abbilden(utf8, zu_klein);
            return;
        }
        anhaengen(ziel, static_cast<char32_t>(u_tolower(zeichen)));
    }
}

std::string klein(std::string_view utf8) {
    std::string ergebnis;
    klein_anhaengen(ergebnis, utf8);
    return ergebnis;
}

std::string gross(std::string_view utf8) {
    return abbilden(utf8, zu_gross);
}
std::string falten(std::string_view utf8) {
    return abbilden(utf8, zu_gefaltet);
}

std::string nfc(std::string_view utf8) {
    return normalisieren(utf8, icu::Normalizer2::getNFCInstance);
}
std::string nfd(std::string_view utf8) {
    return normalisieren(utf8, icu::Normalizer2::getNFDInstance);
}

Kategorie kategorie(char32_t zeichen) {
    switch (u_charType(static_cast<UChar32>(zeichen))) {
        case U_UPPERCASE_LETTER:
            return Kategorie::Lu;
        case U_LOWERCASE_LETTER:
            return Kategorie::Ll;
        case U_TITLECASE_LETTER:
            return Kategorie::Lt;
        case U_MODIFIER_LETTER:
            return Kategorie::Lm;
        case U_OTHER_LETTER:
            return Kategorie::Lo;
        case U_NON_SPACING_MARK:
            return Kategorie::Mn;
        case U_COMBINING_SPACING_MARK:
            return Kategorie::Mc;
        case U_ENCLOSING_MARK:
            return Kategorie::Me;
        case U_DECIMAL_DIGIT_NUMBER:
            return Kategorie::Nd;
        case U_LETTER_NUMBER:
            return Kategorie::Nl;
        case U_OTHER_NUMBER:
            return Kategorie::No;
        case U_CONNECTOR_PUNCTUATION:
            return Kategorie::Pc;
        case U_DASH_PUNCTUATION:
            return Kategorie::Pd;
        case U_START_PUNCTUATION:
            return Kategorie::Ps;
        case U_END_PUNCTUATION:
            return Kategorie::Pe;
        case U_INITIAL_PUNCTUATION:
            return Kategorie::Pi;
        case U_FINAL_PUNCTUATION:
            return Kategorie::Pf;
        case U_OTHER_PUNCTUATION:
            return Kategorie::Po;
        case U_MATH_SYMBOL:
            return Kategorie::Sm;
        case U_CURRENCY_SYMBOL:
            return Kategorie::Sc;
        case U_MODIFIER_SYMBOL:
            return Kategorie::Sk;
        case U_OTHER_SYMBOL:
            return Kategorie::So;
        case U_SPACE_SEPARATOR:
            return Kategorie::Zs;
        case U_LINE_SEPARATOR:
            return Kategorie::Zl;
        case U_PARAGRAPH_SEPARATOR:
            return Kategorie::Zp;
        case U_CONTROL_CHAR:
            return Kategorie::Cc;
        case U_FORMAT_CHAR:
            return Kategorie::Cf;
        case U_SURROGATE:
            return Kategorie::Cs;
        case U_PRIVATE_USE_CHAR:
            return Kategorie::Co;
        default:
            return Kategorie::Cn;
    }
}

bool ist_alphabetisch(char32_t zeichen) {
    return u_hasBinaryProperty(static_cast<UChar32>(zeichen), UCHAR_ALPHABETIC);
}
bool ist_grossbuchstabe(char32_t zeichen) {
    return u_hasBinaryProperty(static_cast<UChar32>(zeichen), UCHAR_UPPERCASE);
}
bool ist_numerisch(char32_t zeichen) {
    const Kategorie k = kategorie(zeichen);
    return k == Kategorie::Nd || k == Kategorie::Nl || k == Kategorie::No;
}
bool ist_alphanumerisch(char32_t zeichen) {
    return ist_alphabetisch(zeichen) || ist_numerisch(zeichen);
}

}  // namespace kerbo::kern::unicode
