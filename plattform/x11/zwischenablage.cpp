// The clipboard of an X11 desktop behind the clipboard seam.
#include "plattform/x11/zwischenablage.hpp"

#include <algorithm>

namespace kerbo::plattform::x11 {
namespace {

constexpr std::uint32_t erstes_registriertes_format = 0xC000;
constexpr std::uint32_t format_unicodetext = 13;

void einheit(Zwischenablageblock& block, char16_t e) {
    block.push_back(static_cast<std::byte>(e & 0xFF));
    block.push_back(static_cast<std::byte>(e >> 8));
}

// UTF-8 as UTF-16 little-endian with a final 0 unit, as the text format holds it; a malformed byte becomes U+FFFD.
Zwischenablageblock utf16_aus_utf8(const Zwischenablageblock& utf8) {
    Zwischenablageblock aus;
    aus.reserve(utf8.size() * 2 + 2);
    const auto b = [&](std::size_t k) { return std::to_integer<unsigned>(utf8[k]); };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned erstes = b(i);
        std::size_t laenge = erstes < 0x80                      ? 1
                             : erstes >= 0xC2 && erstes <= 0xDF ? 2
                             : erstes >= 0xE0 && erstes <= 0xEF ? 3
                             : erstes >= 0xF0 && erstes <= 0xF4 ? 4
                                                                : 0;
        char32_t z = laenge == 1 ? erstes : laenge == 2 ? erstes & 0x1F : laenge == 3 ? erstes & 0x0F : erstes & 0x07;
        bool gut = laenge != 0 && i + laenge <= utf8.size();
        for (std::size_t k = 1; gut && k < laenge; ++k) {
            gut = (b(i + k) & 0xC0) == 0x80;
            z = (z << 6) | (b(i + k) & 0x3F);
        }
        constexpr char32_t kleinster[] = {0, 0, 0x80, 0x800, 0x10000};
        gut = gut && z >= kleinster[laenge] && z <= 0x10FFFF && (z < 0xD800 || z > 0xDFFF);
        if (!gut) {
            einheit(aus, u'\uFFFD');
            ++i;
            continue;
        }
        if (z >= 0x10000) {
            einheit(aus, static_cast<char16_t>(0xD800 + ((z - 0x10000) >> 10)));
            einheit(aus, static_cast<char16_t>(0xDC00 + ((z - 0x10000) & 0x3FF)));
        } else {
            einheit(aus, static_cast<char16_t>(z));
        }
        i += laenge;
    }
    einheit(aus, 0);
    return aus;
}

// Latin-1 as UTF-16 little-endian with a final 0 unit: every byte is the character of the same number.
Zwischenablageblock utf16_aus_latin1(const Zwischenablageblock& latin1) {
    Zwischenablageblock aus;
    aus.reserve(latin1.size() * 2 + 2);
    for (const std::byte b : latin1) einheit(aus, static_cast<char16_t>(std::to_integer<unsigned>(b)));
    einheit(aus, 0);
    return aus;
}

}  // namespace

X11Zwischenablage::X11Zwischenablage(std::string anzeigename)
    : abholung_(anzeigename), auswahl_(std::move(anzeigename)) {}

X11Zwischenablage::~X11Zwischenablage() {
    auswahl_.uebergeben();
}

bool X11Zwischenablage::bei_mir() const {
    return offen_ == std::this_thread::get_id();
}

bool X11Zwischenablage::oeffnen() {
    std::lock_guard sperre(sperre_);
    if (offen_ && !bei_mir()) return false;
    if (!offen_) {
        geaendert_ = false;
        entwurf_.clear();
        gelesen_.clear();
        lesefehler_ = false;
        fremde_ziele_.reset();
        abgeholt_ = false;
        // The owner thread learns of another program taking the clipboard only when it gets to the news: the
        // server says who owns it now.
        const bool eigen = auswahl_.angebot() && abholung_.besitzer() == auswahl_.fenster();
        if (!eigen) {
            auto ziele = abholung_.ziele();
            if (!ziele && ziele.error() == Abholfehler::haengt) return false;
            fremde_ziele_ = ziele ? std::move(*ziele) : std::vector<std::string>{};
        }
    }
    offen_ = std::this_thread::get_id();
    return true;
}

bool X11Zwischenablage::schliessen() {
    std::lock_guard sperre(sperre_);
    if (!bei_mir()) return false;
    offen_.reset();
    gelesen_ = {};
    fremde_ziele_.reset();
    const bool gelesen = !lesefehler_;
    lesefehler_ = false;
    if (!geaendert_) return gelesen;
    geaendert_ = false;
    return auswahl_.anbieten(std::move(entwurf_));
}

const std::vector<Zwischenablageformat>& X11Zwischenablage::sichtbar() {
    if (geaendert_) return entwurf_;
    if (!fremde_ziele_) {
        gelesen_ = auswahl_.angebot().value_or(std::vector<Zwischenablageformat>{});
        return gelesen_;
    }
    if (abgeholt_) return gelesen_;
    abgeholt_ = true;
    const std::vector<std::string>& ziele = *fremde_ziele_;
    gelesen_.clear();
    auto inhalte = abholung_.abholen(ziele, std::chrono::steady_clock::now() + abholgrenze);
    if (!inhalte) {
        lesefehler_ = true;
        return gelesen_;
    }
    for (Zielinhalt& z : *inhalte) {
        const std::uint32_t format = nummer(z.ziel, true);
        arten_[format] = {z.typ, z.breite};
        gelesen_.push_back({format, z.ziel, std::move(z.daten), std::move(z.typ), z.breite});
    }
    // The text view, for the text macro and for readers of text, right before the target it is made from: UTF-8
    // where the owner offers it, else its plain text, which is Latin-1 unless its type says UTF-8.
    for (const char* quelle : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"}) {
        const auto gefunden = std::ranges::find(gelesen_, std::string_view(quelle), &Zwischenablageformat::name);
        if (gefunden == gelesen_.end() || gefunden->breite != 8) continue;
        const bool utf8 = gefunden->name == "UTF8_STRING" || gefunden->name.starts_with("text/plain") ||
                          gefunden->typ == "UTF8_STRING";
        Zwischenablageformat text{
            format_unicodetext, {}, utf8 ? utf16_aus_utf8(gefunden->block) : utf16_aus_latin1(gefunden->block), {}, 8};
        gelesen_.insert(gefunden, std::move(text));
        break;
    }
    return gelesen_;
}

std::uint32_t X11Zwischenablage::naechstes_format(std::uint32_t format) {
    std::lock_guard sperre(sperre_);
    if (!bei_mir()) return 0;
    const std::vector<Zwischenablageformat>& formate = sichtbar();
    auto stelle = formate.begin();
    if (format != 0) {
        stelle = std::ranges::find(formate, format, &Zwischenablageformat::format);
        if (stelle != formate.end()) ++stelle;
    }
    return stelle == formate.end() ? 0 : stelle->format;
}

std::optional<Zwischenablageblock> X11Zwischenablage::daten(std::uint32_t format) {
    std::lock_guard sperre(sperre_);
    if (!bei_mir()) return std::nullopt;
    const std::vector<Zwischenablageformat>& formate = sichtbar();
    const auto gefunden = std::ranges::find(formate, format, &Zwischenablageformat::format);
    if (gefunden == formate.end()) return std::nullopt;
    return gefunden->block;
}

bool X11Zwischenablage::leeren() {
    std::lock_guard sperre(sperre_);
    if (!bei_mir()) return false;
    entwurf_.clear();
    geaendert_ = true;
    return true;
}

bool X11Zwischenablage::setzen(std::uint32_t format, std::span<const std::byte> block) {
    std::lock_guard sperre(sperre_);
    if (!bei_mir() || format == 0) return false;
    if (!geaendert_) entwurf_ = sichtbar();
    const auto art = arten_.find(format);
    Zwischenablageformat neu{format, formatname(format), Zwischenablageblock(block.begin(), block.end()),
                             art != arten_.end() ? art->second.typ : std::string(),
                             art != arten_.end() ? art->second.breite : 8};
    const auto gefunden = std::ranges::find(entwurf_, format, &Zwischenablageformat::format);
    if (gefunden != entwurf_.end())
        *gefunden = std::move(neu);
    else
        entwurf_.push_back(std::move(neu));
    geaendert_ = true;
    return true;
}

std::string X11Zwischenablage::formatname(std::uint32_t format) const {
    const std::size_t index = format - erstes_registriertes_format;
    return format >= erstes_registriertes_format && index < formatnamen_.size() ? formatnamen_[index] : std::string();
}

std::uint32_t X11Zwischenablage::nummer(std::string_view name, bool genau) {
    const auto gefunden = std::ranges::find_if(
        formatnamen_, [&](const std::string& n) { return genau ? n == name : formatnamen_gleich(n, name); });
    if (gefunden != formatnamen_.end())
        return erstes_registriertes_format + static_cast<std::uint32_t>(gefunden - formatnamen_.begin());
    formatnamen_.emplace_back(name);
    return erstes_registriertes_format + static_cast<std::uint32_t>(formatnamen_.size() - 1);
}

std::uint32_t X11Zwischenablage::format_registrieren(std::string_view name) {
    std::lock_guard sperre(sperre_);
    if (name.empty()) return 0;
    return nummer(name, false);
}

}  // namespace kerbo::plattform::x11
