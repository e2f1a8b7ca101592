// A typist on the test desktop.
#include "tests/x11/tipper.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <time.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <thread>

namespace kerbo::x11test {
namespace {

std::vector<char32_t> zerlegen(std::string_view text) {
    std::vector<char32_t> zeichen;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int laenge = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t z = laenge == 1 ? b : laenge == 2 ? (b & 0x1F) : laenge == 3 ? (b & 0x0F) : (b & 0x07);
        for (int j = 1; j < laenge && i + j < text.size(); ++j)
            z = (z << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        zeichen.push_back(z);
        i += static_cast<std::size_t>(laenge);
    }
    return zeichen;
}

std::string utf8(char32_t z) {
    std::string s;
    if (z < 0x80) {
        s += static_cast<char>(z);
    } else if (z < 0x800) {
        s += static_cast<char>(0xC0 | (z >> 6));
        s += static_cast<char>(0x80 | (z & 0x3F));
    } else if (z < 0x10000) {
        s += static_cast<char>(0xE0 | (z >> 12));
        s += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (z & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (z >> 18));
        s += static_cast<char>(0x80 | ((z >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (z & 0x3F));
    }
    return s;
}

// Accented letters typed as a dead key and the plain letter.
struct Verbindung {
    xkb_keysym_t toter;
    std::u32string_view grund;
    std::u32string_view ergebnis;
};
constexpr Verbindung verbindungen[] = {
    {XKB_KEY_dead_circumflex, U"aeiouAEIOU", U"âêîôûÂÊÎÔÛ"},
    {XKB_KEY_dead_acute, U"aeiouyAEIOUY", U"áéíóúýÁÉÍÓÚÝ"},
    {XKB_KEY_dead_grave, U"aeiouAEIOU", U"àèìòùÀÈÌÒÙ"},
    {XKB_KEY_dead_diaeresis, U"aeiouyAEIOU", U"äëïöüÿÄËÏÖÜ"},
    {XKB_KEY_dead_tilde, U"anoANO", U"ãñõÃÑÕ"},
};

// One key press of a character: the key and the modifiers it needs.
struct Griff {
    xkb_keycode_t keycode = 0;
    bool umschalt = false;
    bool altgr = false;
};

// Switches the server's key repeat off for its lifetime, when it was on.
class Wiederholungspause {
  public:
    explicit Wiederholungspause(Display* anzeige) : anzeige_(anzeige) {
        XKeyboardState lage{};
        XGetKeyboardControl(anzeige_, &lage);
        an_ = lage.global_auto_repeat == AutoRepeatModeOn;
        if (!an_) return;
        XAutoRepeatOff(anzeige_);
        XSync(anzeige_, False);
    }
    ~Wiederholungspause() {
        if (!an_) return;
        XAutoRepeatOn(anzeige_);
        XSync(anzeige_, False);
    }
    Wiederholungspause(const Wiederholungspause&) = delete;
    Wiederholungspause& operator=(const Wiederholungspause&) = delete;

  private:
    Display* anzeige_;
    bool an_ = false;
};

}  // namespace

std::int64_t monoton_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Tipper::Innen {
    Display* anzeige = nullptr;
    Quelle quelle = Quelle::tastatur;
    XDevice* tastatur = nullptr;
    XDevice* maus = nullptr;
    xkb_context* kontext = nullptr;
    xkb_keymap* keymap = nullptr;
    std::uint32_t gruppe = 0;

    ~Innen() {
        if (keymap != nullptr) xkb_keymap_unref(keymap);
        if (kontext != nullptr) xkb_context_unref(kontext);
        if (tastatur != nullptr) XCloseDevice(anzeige, tastatur);
        if (maus != nullptr) XCloseDevice(anzeige, maus);
        if (anzeige != nullptr) XCloseDisplay(anzeige);
    }

    // The layout as the server has it now, so a switch of layout is followed.
    bool belegung_lesen() {
        xcb_connection_t* verbindung = XGetXCBConnection(anzeige);
        const std::int32_t geraet = xkb_x11_get_core_keyboard_device_id(verbindung);
        xkb_keymap* neu = xkb_x11_keymap_new_from_device(kontext, verbindung, geraet, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (neu == nullptr) return false;
        if (keymap != nullptr) xkb_keymap_unref(keymap);
        keymap = neu;
        XkbStateRec zustand{};
        XkbGetState(anzeige, XkbUseCoreKbd, &zustand);
        gruppe = zustand.group;
        return true;
    }

    xkb_keycode_t keycode_von(xkb_keysym_t gesucht) const {
        const xkb_keycode_t min = xkb_keymap_min_keycode(keymap), max = xkb_keymap_max_keycode(keymap);
        // The keys of a real keyboard come before the server's helper keys (AltGr is the right Alt key, 108).
        if (gesucht == XKB_KEY_ISO_Level3_Shift) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, 108, gruppe, 0, &syms) > 0 && syms[0] == gesucht) return 108;
        }
        for (xkb_keycode_t k = min; k <= max; ++k) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, k, gruppe, 0, &syms) > 0 && syms[0] == gesucht) return k;
        }
        return 0;
    }

    std::uint32_t maske_von(xkb_keysym_t modifier) const {
        const xkb_keycode_t k = keycode_von(modifier);
        if (k == 0) return 0;
        xkb_state* s = xkb_state_new(keymap);
        xkb_state_update_key(s, k, XKB_KEY_DOWN);
        const std::uint32_t maske = xkb_state_serialize_mods(s, XKB_STATE_MODS_DEPRESSED) & 0xFF;
        xkb_state_unref(s);
        return maske;
    }

    std::optional<Griff> griff(xkb_keysym_t gesucht) const {
        const std::uint32_t umschalt = 1, altgr = maske_von(XKB_KEY_ISO_Level3_Shift);
        const xkb_keycode_t min = xkb_keymap_min_keycode(keymap), max = xkb_keymap_max_keycode(keymap);
        std::optional<Griff> bester;
        int beste_kosten = 99;
        for (xkb_keycode_t k = min; k <= max; ++k) {
            const xkb_level_index_t stufen = xkb_keymap_num_levels_for_key(keymap, k, gruppe);
            for (xkb_level_index_t stufe = 0; stufe < stufen; ++stufe) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap, k, gruppe, stufe, &syms) < 1 || syms[0] != gesucht)
                    continue;
                xkb_mod_mask_t masken[16];
                const std::size_t n = xkb_keymap_key_get_mods_for_level(keymap, k, gruppe, stufe, masken, 16);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint32_t m = masken[i] & 0xFF;
                    if ((m & ~(umschalt | altgr)) != 0 || (altgr == 0 && m != (m & umschalt))) continue;
                    const int kosten = ((m & umschalt) ? 1 : 0) + ((altgr != 0 && (m & altgr) == altgr) ? 2 : 0);
                    if (kosten < beste_kosten) {
                        beste_kosten = kosten;
                        bester = Griff{k, (m & umschalt) != 0, altgr != 0 && (m & altgr) == altgr};
                    }
                }
            }
        }
        return bester;
    }

    void taste(xkb_keycode_t keycode, bool unten) {
        if (quelle == Quelle::tastatur)
            XTestFakeDeviceKeyEvent(anzeige, tastatur, keycode, unten ? True : False, nullptr, 0, 0);
        else
            XTestFakeKeyEvent(anzeige, keycode, unten ? True : False, 0);
        XFlush(anzeige);
    }
};

Tipper::Tipper(std::unique_ptr<Innen> innen) : innen_(std::move(innen)) {}
Tipper::~Tipper() = default;

std::unique_ptr<Tipper> Tipper::verbinden(Quelle quelle, const std::string& anzeige_name) {
    auto innen = std::make_unique<Innen>();
    innen->quelle = quelle;
    innen->anzeige = XOpenDisplay(anzeige_name.empty() ? nullptr : anzeige_name.c_str());
    if (innen->anzeige == nullptr) return nullptr;
    int anzahl = 0;
    XIDeviceInfo* geraete = XIQueryDevice(innen->anzeige, XIAllDevices, &anzahl);
    for (int i = 0; i < anzahl; ++i) {
        if (std::strstr(geraete[i].name, "XTEST") != nullptr) continue;
        if (geraete[i].use == XISlaveKeyboard && innen->tastatur == nullptr)
            innen->tastatur = XOpenDevice(innen->anzeige, static_cast<XID>(geraete[i].deviceid));
        if (geraete[i].use == XISlavePointer && innen->maus == nullptr)
            innen->maus = XOpenDevice(innen->anzeige, static_cast<XID>(geraete[i].deviceid));
    }
    XIFreeDeviceInfo(geraete);
    if (innen->tastatur == nullptr || innen->maus == nullptr) return nullptr;
    if (!xkb_x11_setup_xkb_extension(XGetXCBConnection(innen->anzeige), XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr,
                                     nullptr, nullptr, nullptr))
        return nullptr;
    innen->kontext = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (innen->kontext == nullptr || !innen->belegung_lesen()) return nullptr;
    return std::unique_ptr<Tipper>(new Tipper(std::move(innen)));
}

std::optional<std::vector<Anschlag>> Tipper::tippen(std::string_view text, const Takt& takt) {
    Innen& i = *innen_;
    if (!i.belegung_lesen()) return std::nullopt;
    struct Schritt {
        Griff griff;
        std::string name;
    };
    std::vector<Schritt> schritte;
    for (const char32_t z : zerlegen(text)) {
        xkb_keysym_t keysym = z == U'\n'   ? XKB_KEY_Return
                              : z == U'\t' ? XKB_KEY_Tab
                              : z == U'\b' ? XKB_KEY_BackSpace
                                           : xkb_utf32_to_keysym(z);
        if (const auto g = i.griff(keysym)) {
            schritte.push_back({*g, utf8(z)});
            continue;
        }
        bool gefunden = false;
        for (const Verbindung& v : verbindungen) {
            const auto stelle = v.ergebnis.find(z);
            if (stelle == std::u32string_view::npos) continue;
            const auto tot = i.griff(v.toter);
            const auto grund = i.griff(xkb_utf32_to_keysym(v.grund[stelle]));
            if (!tot || !grund) continue;
            schritte.push_back({*tot, ""});
            schritte.push_back({*grund, utf8(z)});
            gefunden = true;
            break;
        }
        if (!gefunden) return std::nullopt;
    }
    const xkb_keycode_t umschalt = i.keycode_von(XKB_KEY_Shift_L);
    const xkb_keycode_t altgr = i.keycode_von(XKB_KEY_ISO_Level3_Shift);
    // A person's short press never repeats; but a server held up on a busy machine reaches its repeat timer before
    // the release that is already waiting, and would type the key twice. So the server repeats no key meanwhile.
    const Wiederholungspause pause(i.anzeige);
    std::vector<Anschlag> anschlaege;
    std::optional<xkb_keycode_t> offen;  // the key still down in a rollover
    auto naechster = std::chrono::steady_clock::now();
    for (const Schritt& s : schritte) {
        std::this_thread::sleep_until(naechster);
        naechster += takt.abstand;
        const bool mit_modifier = s.griff.umschalt || s.griff.altgr;
        if (offen && (mit_modifier || *offen == s.griff.keycode)) {
            i.taste(*offen, false);
            offen.reset();
        }
        if (s.griff.umschalt) i.taste(umschalt, true);
        if (s.griff.altgr) i.taste(altgr, true);
        i.taste(s.griff.keycode, true);
        if (!s.name.empty()) anschlaege.push_back({s.name, monoton_ns()});
        if (offen) {
            i.taste(*offen, false);
            offen.reset();
        }
        if (takt.ueberlappend && !mit_modifier) {
            offen = s.griff.keycode;
            continue;
        }
        std::this_thread::sleep_for(takt.halten);
        i.taste(s.griff.keycode, false);
        if (s.griff.altgr) i.taste(altgr, false);
        if (s.griff.umschalt) i.taste(umschalt, false);
    }
    if (offen) {
        std::this_thread::sleep_for(takt.halten);
        i.taste(*offen, false);
    }
    return anschlaege;
}

std::uint8_t Tipper::keycode(std::string_view keysym) {
    if (!innen_->belegung_lesen()) return 0;
    const xkb_keysym_t k = xkb_keysym_from_name(std::string(keysym).c_str(), XKB_KEYSYM_NO_FLAGS);
    if (k == XKB_KEY_NoSymbol) return 0;
    if (const xkb_keycode_t direkt = innen_->keycode_von(k)) return static_cast<std::uint8_t>(direkt);
    const auto g = innen_->griff(k);
    return g ? static_cast<std::uint8_t>(g->keycode) : 0;
}

bool Tipper::druecken(std::string_view keysym) {
    const std::uint8_t k = keycode(keysym);
    if (k == 0) return false;
    innen_->taste(k, true);
    return true;
}

bool Tipper::loslassen(std::string_view keysym) {
    const std::uint8_t k = keycode(keysym);
    if (k == 0) return false;
    innen_->taste(k, false);
    return true;
}

bool Tipper::halten(std::string_view keysym, std::chrono::milliseconds dauer) {
    if (!druecken(keysym)) return false;
    std::this_thread::sleep_for(dauer);
    return loslassen(keysym);
}

void Tipper::zeiger_auf(unsigned long fenster) {
    Display* d = innen_->anzeige;
    XWindowAttributes attribute{};
    if (XGetWindowAttributes(d, fenster, &attribute) == 0) return;
    int x = 0, y = 0;
    Window kind = None;
    XTranslateCoordinates(d, fenster, DefaultRootWindow(d), attribute.width / 2, attribute.height / 2, &x, &y, &kind);
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
    XSync(d, False);
}

void Tipper::verarbeitet() {
    XSync(innen_->anzeige, False);
}

void Tipper::gruppe_sperren(unsigned int gruppe) {
    XkbLockGroup(innen_->anzeige, XkbUseCoreKbd, gruppe);
    XSync(innen_->anzeige, False);
}

void Tipper::klicken(unsigned int taste) {
    Innen& i = *innen_;
    for (const bool unten : {true, false}) {
        // The server's own mouse has three buttons; the wheel and side buttons come from the simulating pointer.
        if (i.quelle == Quelle::tastatur && taste <= 3)
            XTestFakeDeviceButtonEvent(i.anzeige, i.maus, taste, unten ? True : False, nullptr, 0, 0);
        else
            XTestFakeButtonEvent(i.anzeige, taste, unten ? True : False, 0);
        XFlush(i.anzeige);
    }
}

}  // namespace kerbo::x11test
