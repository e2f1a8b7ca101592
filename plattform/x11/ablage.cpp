// The clipboard of an X11 desktop behind the clipboard seam.
#include "plattform/x11/ablage.hpp"

#include <algorithm>

namespace kerbo::plattform::x11 {
namespace {

constexpr std::uint32_t erstes_registriertes_format = 0xC000;

}  // namespace

X11Ablage::X11Ablage(std::string anzeigename) : auswahl_(std::move(anzeigename)) {}

bool X11Ablage::bei_mir() const {
    return offen_ == std::this_thread::get_id();
}

bool X11Ablage::oeffnen() {
    std::lock_guard sperre(sperre_);
    if (offen_ && !bei_mir()) return false;
    if (!offen_) {
        geaendert_ = false;
        entwurf_.clear();
    }
    offen_ = std::this_thread::get_id();
    return true;
}

bool X11Ablage::schliessen() {
    std::lock_guard sperre(sperre_);
    if (!bei_mir()) return false;
    offen_.reset();
    if (!geaendert_) return true;
    geaendert_ = false;
    return auswahl_.anbieten(std::move(entwurf_));
}

std::vector<Ablageformat> X11Ablage::sichtbar() {
    if (geaendert_) return entwurf_;
    return auswahl_.angebot().value_or(std::vector<Ablageformat>{});
}

std::uint32_t X11Ablage::naechstes_format(std::uint32_t format) {
    std::lock_guard sperre(sperre_);
    if (!bei_mir()) return 0;
    const std::vector<Ablageformat> formate = sichtbar();
    auto stelle = formate.begin();
    if (format != 0) {
        stelle = std::ranges::find(formate, format, &Ablageformat::format);
        if (stelle != formate.end()) ++stelle;
    }
    return stelle == formate.end() ? 0 : stelle->format;
}

std::optional<Ablageblock> X11Ablage::daten(std::uint32_t format) {
    std::lock_guard sperre(sperre_);
    if (!bei_mir()) return std::nullopt;
    const std::vector<Ablageformat> formate = sichtbar();
    const auto gefunden = std::ranges::find(formate, format, &Ablageformat::format);
    if (gefunden == formate.end()) return std::nullopt;
    return gefunden->block;
}

bool X11Ablage::leeren() {
    std::lock_guard sperre(sperre_);
    if (!bei_mir()) return false;
    entwurf_.clear();
    geaendert_ = true;
    return true;
}

bool X11Ablage::setzen(std::uint32_t format, std::span<const std::byte> block) {
    std::lock_guard sperre(sperre_);
    if (!bei_mir() || format == 0) return false;
    if (!geaendert_) entwurf_ = sichtbar();
    Ablageformat neu{format, formatname(format), Ablageblock(block.begin(), block.end())};
    const auto gefunden = std::ranges::find(entwurf_, format, &Ablageformat::format);
    if (gefunden != entwurf_.end())
        *gefunden = std::move(neu);
    else
        entwurf_.push_back(std::move(neu));
    geaendert_ = true;
    return true;
}

std::string X11Ablage::formatname(std::uint32_t format) const {
    const std::size_t index = format - erstes_registriertes_format;
    return format >= erstes_registriertes_format && index < formatnamen_.size() ? formatnamen_[index] : std::string();
}

std::uint32_t X11Ablage::format_registrieren(std::string_view name) {
    std::lock_guard sperre(sperre_);
    if (name.empty()) return 0;
    const auto gefunden =
        std::ranges::find_if(formatnamen_, [&](const std::string& n) { return formatnamen_gleich(n, name); });
    if (gefunden != formatnamen_.end())
        return erstes_registriertes_format + static_cast<std::uint32_t>(gefunden - formatnamen_.begin());
    formatnamen_.emplace_back(name);
    return erstes_registriertes_format + static_cast<std::uint32_t>(formatnamen_.size() - 1);
}

}  // namespace kerbo::plattform::x11
