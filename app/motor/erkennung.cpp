// The hooks only observe: every record passes on unchanged, and a callback does no more than read the key states
// once, ask the layout once and push one event, so the desktop never finds it too slow.
#include "app/motor/erkennung.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "app/motor/utf16.hpp"

namespace kerbo::app {
namespace {

// Windows virtual-key codes.
constexpr std::uint16_t vk_ruecktaste = 8;
constexpr std::uint16_t vk_umschalt = 16, vk_strg = 17, vk_alt = 18, vk_feststell = 20;
constexpr std::uint16_t vk_win_links = 91, vk_win_rechts = 92;
constexpr std::uint16_t vk_strg_links = 162, vk_strg_rechts = 163, vk_alt_links = 164, vk_alt_rechts = 165;

bool ist_modifier(std::uint16_t taste) {
    return taste == vk_umschalt || taste == vk_strg || taste == vk_alt || taste == vk_feststell ||
           (taste >= 160 && taste <= 165);
}

bool ist_ruecksetztaste(std::uint16_t taste) {
    switch (taste) {
        case 9:   // Tab
        case 13:  // Enter
        case 27:  // Esc
        case 33:  // Page Up
        case 34:  // Page Down
        case 35:  // End
        case 36:  // Home
        case 37:  // Left
        case 38:  // Up
        case 39:  // Right
        case 40:  // Down
        case 46:  // Delete
            return true;
        default:
            return false;
    }
}

// C0 controls and DEL are single bytes; the C1 controls U+0080 to U+009F are C2 80 to C2 9F.
bool hat_steuerzeichen(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) return true;
    }
    return false;
}

// The slot the hook callbacks reach the channel through; they are called without any context of their own.
struct Senderplatz {
    std::mutex sperre;
    std::optional<Ereigniskanal::Sender> sender;
};
Senderplatz& senderplatz() {
    static Senderplatz platz;
    return platz;
}

}  // namespace

// Channel

std::pair<Ereigniskanal::Sender, Ereigniskanal::Empfaenger> Ereigniskanal::anlegen() {
    const std::shared_ptr<Ereigniskanal> kanal(new Ereigniskanal());
    return {Sender(kanal), Empfaenger(kanal)};
}

Ereigniskanal::Sender::Sender(std::shared_ptr<Ereigniskanal> kanal) : kanal_(std::move(kanal)) {
    std::lock_guard sperre(kanal_->sperre_);
    ++kanal_->sender_;
}

Ereigniskanal::Sender::Sender(const Sender& anderer) : kanal_(anderer.kanal_) {
    if (!kanal_) return;
    std::lock_guard sperre(kanal_->sperre_);
    ++kanal_->sender_;
}

Ereigniskanal::Sender& Ereigniskanal::Sender::operator=(Sender anderer) noexcept {
    std::swap(kanal_, anderer.kanal_);
    return *this;
}

Ereigniskanal::Sender::~Sender() {
    if (!kanal_) return;
    std::lock_guard sperre(kanal_->sperre_);
    if (--kanal_->sender_ == 0) kanal_->wecker_.notify_all();
}

void Ereigniskanal::Sender::senden(Tastenereignis ereignis) const {
    if (!kanal_) return;
    {
        std::lock_guard sperre(kanal_->sperre_);
        if (!kanal_->empfaenger_) return;
        kanal_->ereignisse_.push_back(std::move(ereignis));
    }
    kanal_->wecker_.notify_one();
}

Ereigniskanal::Empfaenger::~Empfaenger() {
    if (!kanal_) return;
    std::lock_guard sperre(kanal_->sperre_);
    kanal_->empfaenger_ = false;
    kanal_->ereignisse_.clear();
}

std::optional<Tastenereignis> Ereigniskanal::Empfaenger::empfangen() {
    std::unique_lock sperre(kanal_->sperre_);
    kanal_->wecker_.wait(sperre, [&] { return !kanal_->ereignisse_.empty() || kanal_->sender_ == 0; });
    if (kanal_->ereignisse_.empty()) return std::nullopt;
    Tastenereignis ereignis = std::move(kanal_->ereignisse_.front());
    kanal_->ereignisse_.pop_front();
    return ereignis;
}

bool Ereigniskanal::Empfaenger::wartet() const {
    std::lock_guard sperre(kanal_->sperre_);
    return !kanal_->ereignisse_.empty();
}

// Hooks

void ereignis_senden(Tastenereignis ereignis) {
    Senderplatz& platz = senderplatz();
    std::lock_guard sperre(platz.sperre);
    if (platz.sender) platz.sender->senden(std::move(ereignis));
}

std::string taste_zu_text(std::uint16_t taste, std::uint16_t scancode, const plattform::Tastenzustand& zustand,
                          plattform::Belegung& belegung) {
    const plattform::Tastenzeichen zeichen = belegung.zeichen(taste, scancode, zustand);
    if (zeichen.ergebnis <= 0) return {};
    const std::size_t anzahl = std::min(static_cast<std::size_t>(zeichen.ergebnis), zeichen.einheiten.size());
    return utf8_aus_utf16(std::u16string_view(zeichen.einheiten).substr(0, anzahl));
}

void tastatur_haken(const plattform::Tastensatz& satz, plattform::Tastenlage& lage, plattform::Belegung& belegung) {
    // Releases pass; so do the system's own simulated keys. Other programs' simulated keys count as typed.
    if (satz.losgelassen || satz.extra == plattform::eingabemarke) return;
    const std::uint16_t taste = satz.taste;
    if (ist_modifier(taste)) return;

    if (lage.gedrueckt(vk_win_links) || lage.gedrueckt(vk_win_rechts)) {
        ereignis_senden(ereignis::Zuruecksetzen{});
        return;
    }
    plattform::Tastenzustand zustand{};
    for (const std::uint16_t t :
         {vk_umschalt, vk_strg, vk_alt, vk_strg_links, vk_strg_rechts, vk_alt_links, vk_alt_rechts})
        zustand[t] = lage.gedrueckt(t) ? 0x80 : 0;
    const bool strg = zustand[vk_strg_links] != 0 || zustand[vk_strg_rechts] != 0;
    const bool alt = zustand[vk_alt_links] != 0 || zustand[vk_alt_rechts] != 0;
    // Exactly one of them is a shortcut (Ctrl+C, Alt+Tab, Ctrl+Backspace); both together is how AltGr arrives.
    if (strg != alt || ist_ruecksetztaste(taste)) {
        ereignis_senden(ereignis::Zuruecksetzen{});
        return;
    }
    if (taste == vk_ruecktaste) {
        ereignis_senden(ereignis::Ruecktaste{});
        return;
    }
    zustand[vk_feststell] = lage.feststelltaste_an() ? 1 : 0;
    std::string text = taste_zu_text(taste, satz.scancode, zustand, belegung);
    if (!text.empty() && !hat_steuerzeichen(text)) ereignis_senden(ereignis::Text{std::move(text)});
}

void maus_haken(const plattform::Maussatz& satz) {
    if (satz.losgelassen || satz.taste == plattform::Maustaste::rad) return;
    ereignis_senden(ereignis::Zuruecksetzen{});
}

bool haken_setzen(Ereigniskanal::Sender sender, const plattform::Arbeitsplatz& arbeitsplatz) {
    {
        Senderplatz& platz = senderplatz();
        std::lock_guard sperre(platz.sperre);
        platz.sender = std::move(sender);
    }
    const std::shared_ptr<plattform::Tastenlage> lage = arbeitsplatz.tastenlage;
    const std::shared_ptr<plattform::Belegung> belegung = arbeitsplatz.belegung;
    const plattform::Beobachtungsende ende = arbeitsplatz.tasten->beobachten(
        [lage, belegung](const plattform::Tastensatz& satz) { tastatur_haken(satz, *lage, *belegung); },
        [](const plattform::Maussatz& satz) { maus_haken(satz); });
    return ende == plattform::Beobachtungsende::nicht_installiert;
}

void tastatur_beobachten(Ereigniskanal::Sender sender, plattform::Arbeitsplatz arbeitsplatz, std::stop_token halt) {
    const std::stop_callback beenden(halt, [tasten = arbeitsplatz.tasten] { tasten->beenden(); });
    while (!halt.stop_requested()) {
        haken_setzen(sender, arbeitsplatz);
        if (halt.stop_requested()) break;
        // A loop that ends is no reason to stop observing for good: like a failed installation, try again.
        arbeitsplatz.uhr->schlafen(std::chrono::seconds(2));
    }
    Senderplatz& platz = senderplatz();
    std::lock_guard sperre(platz.sperre);
    if (platz.sender && platz.sender->gleicher_kanal(sender)) platz.sender.reset();
}

}  // namespace kerbo::app
