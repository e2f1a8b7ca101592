// One forward walk over the text. The searches for a tag's ">" and a link's "</a>" remember their last
// result, so a long text with many unclosed tags is still read in linear time.
#include "kern/html.hpp"

#include <charconv>
#include <cstdint>

#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

constexpr std::size_t keiner = std::string_view::npos;

bool ascii_buchstabe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_ziffer(char c) {
    return c >= '0' && c <= '9';
}
bool ascii_leerraum(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
char ascii_klein(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ascii_klein(std::string_view text) {
    std::string klein(text);
    for (char& c : klein) c = ascii_klein(c);
    return klein;
}

std::size_t groesser_finden(std::string_view text, std::size_t ab) {
    return text.find('>', ab);
}

std::size_t a_ende_finden(std::string_view text, std::size_t ab) {
    for (std::size_t i = text.find('<', ab); i != keiner; i = text.find('<', i + 1))
        if (i + 3 < text.size() && text[i + 1] == '/' && ascii_klein(text[i + 2]) == 'a' && text[i + 3] == '>')
            return i;
    return keiner;
}

// The first match at or after a position. Asked with rising positions, it reads every byte about once.
class Vorausblick {
  public:
    using Finden = std::size_t (*)(std::string_view, std::size_t);
    Vorausblick(std::string_view text, Finden finden) : text_(text), finden_(finden) {}

    std::size_t ab(std::size_t pos) {
        if (!gesucht_ || pos < von_ || (fund_ != keiner && fund_ < pos)) {
            von_ = pos;
            fund_ = finden_(text_, pos);
            gesucht_ = true;
        }
        return fund_;
    }

  private:
    std::string_view text_;
    Finden finden_;
    bool gesucht_ = false;
    std::size_t von_ = 0;
    std::size_t fund_ = keiner;
};

std::optional<HtmlTag> tag_lesen_bei(std::string_view text, std::size_t anfang, Vorausblick& groesser) {
    std::size_t i = anfang + 1;
    const bool schliessend = i < text.size() && text[i] == '/';
    if (schliessend) ++i;
    if (i >= text.size() || !ascii_buchstabe(text[i])) return std::nullopt;
    std::size_t j = i;
    while (j < text.size() && (ascii_buchstabe(text[j]) || ascii_ziffer(text[j]))) ++j;
    if (j >= text.size() || !(ascii_leerraum(text[j]) || text[j] == '/' || text[j] == '>')) return std::nullopt;
    const std::size_t ende = groesser.ab(j);
    if (ende == keiner) return std::nullopt;
    return HtmlTag{ascii_klein(text.substr(i, j - i)), ende + 1 - anfang, schliessend};
}

std::size_t leerraum_ueberspringen(std::string_view text, std::size_t i) {
    while (i < text.size() && ascii_leerraum(text[i])) ++i;
    return i;
}

// The value of the first usable href attribute of an <a> tag's text.
std::optional<std::string_view> href_wert(std::string_view tag) {
    const std::string klein = ascii_klein(tag);
    for (std::size_t p = klein.find("href"); p != keiner; p = klein.find("href", p + 1)) {
        if (p == 0 || !ascii_leerraum(klein[p - 1])) continue;
        std::size_t i = leerraum_ueberspringen(klein, p + 4);
        if (i >= klein.size() || klein[i] != '=') continue;
        i = leerraum_ueberspringen(klein, i + 1);
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const std::size_t zu = tag.find(tag[i], i + 1);
            if (zu == keiner) return std::nullopt;
            return tag.substr(i + 1, zu - i - 1);
        }
        std::size_t ende = i;
        while (ende < tag.size() && tag[ende] != '>') {
            std::size_t weiter = ende;
            const std::optional<char32_t> zeichen = unicode::naechstes_zeichen(tag, weiter);
            if (zeichen && unicode::ist_leerraum(*zeichen)) break;
            ende = weiter;
        }
        return tag.substr(i, ende - i);
    }
    return std::nullopt;
}

std::optional<char32_t> zahl_lesen(std::string_view ziffern) {
    int basis = 10;
    if (ziffern.starts_with('x') || ziffern.starts_with('X')) {
        basis = 16;
        ziffern.remove_prefix(1);
    }
    if (ziffern.starts_with('+')) ziffern.remove_prefix(1);
    if (ziffern.empty()) return std::nullopt;
    for (const char c : ziffern)
        if (!(ascii_ziffer(c) || (basis == 16 && ascii_buchstabe(c) && ascii_klein(c) <= 'f'))) return std::nullopt;
    std::uint64_t wert = 0;
    const auto [ende, fehler] = std::from_chars(ziffern.data(), ziffern.data() + ziffern.size(), wert, basis);
    if (fehler != std::errc{} || wert == 0 || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF))
        return std::nullopt;
    if (wert == 0xA0) return U' ';
    return static_cast<char32_t>(wert);
}

struct Referenz {
    char32_t zeichen;
    std::size_t ende;  // after the ";"
};

// `anfang` is at a "&"; a reference has 1 to 9 characters before its ";".
std::optional<Referenz> referenz_lesen(std::string_view text, std::size_t anfang) {
    constexpr std::size_t laengster_name = 9;
    std::size_t zeichen = 0;
    std::size_t i = anfang + 1;
    for (; i < text.size() && text[i] != ';'; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++zeichen > laengster_name) return std::nullopt;
    }
    if (i >= text.size() || zeichen == 0) return std::nullopt;
    const std::string_view name = text.substr(anfang + 1, i - anfang - 1);
    struct Benannt {
        std::string_view name;
        char32_t zeichen;
    };
    static constexpr Benannt benannte[] = {{"lt", U'<'},   {"gt", U'>'},    {"amp", U'&'},
                                           {"quot", U'"'}, {"apos", U'\''}, {"nbsp", U' '}};
    for (const Benannt& b : benannte)
        if (name == b.name) return Referenz{b.zeichen, i + 1};
    if (!name.starts_with('#')) return std::nullopt;
    const std::optional<char32_t> zeichen_wert = zahl_lesen(name.substr(1));
    if (!zeichen_wert) return std::nullopt;
    return Referenz{*zeichen_wert, i + 1};
}

class Wandler {
  public:
    explicit Wandler(std::string_view text)
        : text_(text), groesser_(text, groesser_finden), a_ende_(text, a_ende_finden) {}

    std::string wandeln() {
        std::string aus;
        aus.reserve(text_.size());
        std::size_t i = 0;
        while (i < text_.size()) {
            const std::size_t besonders = text_.find_first_of("<&", i);
            if (besonders == keiner) {
                aus += text_.substr(i);
                break;
            }
            aus += text_.substr(i, besonders - i);
            i = besonders;
            if (text_[i] == '&') {
                if (const std::optional<Referenz> referenz = referenz_lesen(text_, i)) {
                    unicode::anhaengen(aus, referenz->zeichen);
                    i = referenz->ende;
                } else {
                    aus += '&';
                    ++i;
                }
                continue;
            }
            const std::optional<HtmlTag> tag = tag_lesen_bei(text_, i, groesser_);
            if (!tag) {
                aus += '<';
                ++i;
            } else if (tag->name == "br" && !tag->schliessend) {
                aus += '\n';
                i += tag->laenge;
            } else if (tag->name == "b" || tag->name == "span") {
                i += tag->laenge;
            } else if (const std::optional<std::size_t> weiter =
                           tag->name == "a" && !tag->schliessend ? link_schreiben(i, tag->laenge, aus) : std::nullopt) {
                i = *weiter;
            } else {
                aus += text_.substr(i, tag->laenge);
                i += tag->laenge;
            }
        }
        return aus;
    }

  private:
    // Writes the link of the <a> tag at `anfang` and gives the position after its "</a>"; none when the tag
    // has no usable link.
    std::optional<std::size_t> link_schreiben(std::size_t anfang, std::size_t laenge, std::string& aus) {
        const std::optional<std::string_view> wert = href_wert(text_.substr(anfang, laenge));
        if (!wert) return std::nullopt;
        const std::size_t nach_tag = anfang + laenge;
        const std::size_t schluss = a_ende_.ab(nach_tag);
        if (schluss == keiner) return std::nullopt;
        const std::string linktext = html_zu_text(text_.substr(nach_tag, schluss - nach_tag));
        const std::string adresse_ganz = html_zu_text(*wert);
        const std::string_view text = unicode::trimmen(linktext);
        const std::string_view adresse = unicode::trimmen(adresse_ganz);
        if (text.empty()) {
            aus += adresse;
        } else {
            aus += text;
            if (!text.ends_with(adresse)) {
                aus += " (";
                aus += adresse;
                aus += ')';
            }
        }
        return schluss + 4;
    }

    std::string_view text_;
    Vorausblick groesser_;
    Vorausblick a_ende_;
};

}  // namespace

std::optional<HtmlTag> tag_lesen(std::string_view text) {
    Vorausblick groesser(text, groesser_finden);
    return tag_lesen_bei(text, 0, groesser);
}

std::string html_zu_text(std::string_view text) {
    return Wandler(text).wandeln();
}

}  // namespace kerbo::kern
