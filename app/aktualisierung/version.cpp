// Semantic versions and RFC 3339 times as the download service writes them.
#include "app/aktualisierung/version.hpp"

#include <algorithm>
#include <charconv>

namespace kerbo::app {
namespace {

bool ist_ziffer(char z) {
    return z >= '0' && z <= '9';
}

bool ist_kennungszeichen(char z) {
    return ist_ziffer(z) || (z >= 'a' && z <= 'z') || (z >= 'A' && z <= 'Z') || z == '-';
}

std::optional<std::uint64_t> zahl_lesen(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), ist_ziffer)) return std::nullopt;
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    std::uint64_t wert = 0;
    const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    if (fehler != std::errc{} || ende != text.data() + text.size()) return std::nullopt;
    return wert;
}

std::optional<std::vector<std::string>> kennungen_lesen(std::string_view text, bool numerisch_pruefen) {
    std::vector<std::string> kennungen;
    while (true) {
        const std::size_t punkt = text.find('.');
        const std::string_view teil = text.substr(0, punkt);
        if (teil.empty() || !std::all_of(teil.begin(), teil.end(), ist_kennungszeichen)) return std::nullopt;
        if (numerisch_pruefen && std::all_of(teil.begin(), teil.end(), ist_ziffer) && teil.size() > 1 &&
            teil.front() == '0')
            return std::nullopt;
        kennungen.emplace_back(teil);
        if (punkt == std::string_view::npos) return kennungen;
        text.remove_prefix(punkt + 1);
    }
}

bool numerisch(const std::string& kennung) {
    return std::all_of(kennung.begin(), kennung.end(), ist_ziffer);
}

std::strong_ordering kennung_vergleichen(const std::string& a, const std::string& b) {
    const bool zahl_a = numerisch(a);
    const bool zahl_b = numerisch(b);
    if (zahl_a && zahl_b) {
        // No leading zeros: the longer digit string is the larger number, whatever its size.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (zahl_a != zahl_b) return zahl_a ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

int ziffern(std::string_view text, std::size_t pos, std::size_t anzahl) {
    int wert = 0;
    for (std::size_t i = pos; i < pos + anzahl; ++i) {
        if (i >= text.size() || !ist_ziffer(text[i])) return -1;
        wert = wert * 10 + (text[i] - '0');
    }
    return wert;
}

int tage_im_monat(int jahr, int monat) {
    static constexpr int tage[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool schaltjahr = (jahr % 4 == 0 && jahr % 100 != 0) || jahr % 400 == 0;
    return monat == 2 && schaltjahr ? 29 : tage[monat - 1];
}

}  // namespace

std::optional<Version> version_lesen(std::string_view text) {
    Version version;
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto bau = kennungen_lesen(text.substr(plus + 1), false);
        if (!bau) return std::nullopt;
        version.bau = std::move(*bau);
        text = text.substr(0, plus);
    }
    const std::size_t minus = text.find('-');
    if (minus != std::string_view::npos) {
        auto vorab = kennungen_lesen(text.substr(minus + 1), true);
        if (!vorab) return std::nullopt;
        version.vorab = std::move(*vorab);
        text = text.substr(0, minus);
    }
    std::uint64_t* felder[] = {&version.haupt, &version.neben, &version.flick};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t punkt = text.find('.');
        if ((i < 2) == (punkt == std::string_view::npos)) return std::nullopt;
        const auto zahl = zahl_lesen(text.substr(0, punkt));
        if (!zahl) return std::nullopt;
        *felder[i] = *zahl;
        text = i < 2 ? text.substr(punkt + 1) : std::string_view{};
    }
    return version;
}

std::string_view ohne_v(std::string_view text) {
    while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    return text;
}

std::optional<Version> version_lesen_ohne_v(std::string_view text) {
    return version_lesen(ohne_v(text));
}

std::string version_text(const Version& version) {
    std::string text =
        std::to_string(version.haupt) + '.' + std::to_string(version.neben) + '.' + std::to_string(version.flick);
    for (std::size_t i = 0; i < version.vorab.size(); ++i) text += (i == 0 ? "-" : ".") + version.vorab[i];
    for (std::size_t i = 0; i < version.bau.size(); ++i) text += (i == 0 ? "+" : ".") + version.bau[i];
    return text;
}

std::strong_ordering version_vergleichen(const Version& a, const Version& b) {
    if (const auto o = a.haupt <=> b.haupt; o != 0) return o;
    if (const auto o = a.neben <=> b.neben; o != 0) return o;
    if (const auto o = a.flick <=> b.flick; o != 0) return o;
    // A version without pre-release identifiers ranks above one with them.
    if (a.vorab.empty() != b.vorab.empty())
        return a.vorab.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    for (std::size_t i = 0; i < std::min(a.vorab.size(), b.vorab.size()); ++i)
        if (const auto o = kennung_vergleichen(a.vorab[i], b.vorab[i]); o != 0) return o;
    return a.vorab.size() <=> b.vorab.size();
}

bool rfc3339_gueltig(std::string_view t) {
    // full-date "T" partial-time [fraction] offset
    if (t.size() < 20) return false;
    const int jahr = ziffern(t, 0, 4);
    const int monat = ziffern(t, 5, 2);
    const int tag = ziffern(t, 8, 2);
    if (jahr < 0 || t[4] != '-' || t[7] != '-' || monat < 1 || monat > 12 || tag < 1 ||
        tag > tage_im_monat(jahr, monat))
        return false;
    if (t[10] != 'T' && t[10] != 't') return false;
    const int stunde = ziffern(t, 11, 2);
    const int minute = ziffern(t, 14, 2);
    const int sekunde = ziffern(t, 17, 2);
    if (stunde < 0 || stunde > 23 || t[13] != ':' || minute < 0 || minute > 59 || t[16] != ':' || sekunde < 0 ||
        sekunde > 60)
        return false;
    std::size_t pos = 19;
    if (t[pos] == '.') {
        const std::size_t anfang = ++pos;
        while (pos < t.size() && ist_ziffer(t[pos])) ++pos;
        if (pos == anfang) return false;
    }
    if (pos == t.size()) return false;
    if (t[pos] == 'Z' || t[pos] == 'z') return pos + 1 == t.size();
    if (t[pos] != '+' && t[pos] != '-') return false;
    const int versatz_h = ziffern(t, pos + 1, 2);
    const int versatz_m = ziffern(t, pos + 4, 2);
    return pos + 6 == t.size() && versatz_h >= 0 && versatz_h <= 23 && t[pos + 3] == ':' && versatz_m >= 0 &&
           versatz_m <= 59;
}

}  // namespace kerbo::app
