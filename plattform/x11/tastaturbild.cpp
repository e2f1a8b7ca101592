// One picture of the server's keyboard layout.
#include "plattform/x11/tastaturbild.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace kerbo::plattform::x11 {
namespace {

// The real modifiers come first in every keymap, in the order of the core protocol's bits.
constexpr std::uint32_t umschalt_bit = 1u << 0;
constexpr std::uint32_t feststell_bit = 1u << 1;
constexpr std::uint32_t strg_bit = 1u << 2;
constexpr std::uint32_t reale_modifier = 0xFF;

xkb_context* kontext() {
    static xkb_context* gemeinsam = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    return gemeinsam;
}

struct StatusLoescher {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using Xkbstand = std::unique_ptr<xkb_state, StatusLoescher>;

Xkbstand stand(xkb_keymap* keymap, std::uint32_t gedrueckt, std::uint32_t gesperrt, std::uint32_t gruppe) {
    Xkbstand s(xkb_state_new(keymap));
    if (s) xkb_state_update_mask(s.get(), gedrueckt, 0, gesperrt, 0, 0, gruppe);
    return s;
}

// The modifiers a key sets while held (or locks once pressed) in the first group.
std::uint32_t modifier_der_taste(xkb_keymap* keymap, Keysym gesucht, xkb_state_component art) {
    const xkb_keycode_t min = xkb_keymap_min_keycode(keymap), max = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t k = min; k <= max && k < 256; ++k) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, k, 0, 0, &syms) < 1 || syms[0] != gesucht) continue;
        Xkbstand s(xkb_state_new(keymap));
        if (!s) return 0;
        xkb_state_update_key(s.get(), k, XKB_KEY_DOWN);
        return xkb_state_serialize_mods(s.get(), art) & reale_modifier;
    }
    return 0;
}

std::u16string utf16(char32_t zeichen) {
    if (zeichen < 0x10000) return std::u16string(1, static_cast<char16_t>(zeichen));
    zeichen -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (zeichen >> 10)), static_cast<char16_t>(0xDC00 + (zeichen & 0x3FF))};
}

}  // namespace

std::shared_ptr<const Tastaturbild> Tastaturbild::aufnehmen(Display* anzeige) {
    xcb_connection_t* verbindung = XGetXCBConnection(anzeige);
    if (verbindung == nullptr || kontext() == nullptr) return nullptr;
    if (!xkb_x11_setup_xkb_extension(verbindung, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const std::int32_t geraet = xkb_x11_get_core_keyboard_device_id(verbindung);
    if (geraet < 0) return nullptr;
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(kontext(), verbindung, geraet, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) return nullptr;
    return std::shared_ptr<const Tastaturbild>(new Tastaturbild(keymap));
}

std::shared_ptr<const Tastaturbild> Tastaturbild::aus_namen(const char* layout, const char* variante) {
    if (kontext() == nullptr) return nullptr;
    const xkb_rule_names namen{"evdev", "pc105", layout, variante, ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(kontext(), &namen, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) return nullptr;
    return std::shared_ptr<const Tastaturbild>(new Tastaturbild(keymap));
}

Tastaturbild::Tastaturbild(xkb_keymap* keymap) : keymap_(keymap) {
    num_maske_ = modifier_der_taste(keymap, XKB_KEY_Num_Lock, XKB_STATE_MODS_LOCKED);
    altgr_maske_ = modifier_der_taste(keymap, XKB_KEY_ISO_Level3_Shift, XKB_STATE_MODS_DEPRESSED);
    const xkb_layout_index_t anzahl = std::max<xkb_layout_index_t>(xkb_keymap_num_layouts(keymap), 1);
    gruppen_.resize(anzahl);
    const xkb_keycode_t min = xkb_keymap_min_keycode(keymap),
                        max = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_layout_index_t g = 0; g < anzahl; ++g) {
        Gruppe& gruppe = gruppen_[g];
        for (const bool num : {false, true}) {
            const std::uint32_t gesperrt = num ? num_maske_ : 0;
            const Xkbstand grund = stand(keymap, 0, gesperrt, g);
            const Xkbstand umgeschaltet = stand(keymap, umschalt_bit, gesperrt, g);
            if (!grund || !umgeschaltet) continue;
            for (xkb_keycode_t k = min; k <= max; ++k) {
                const Keysym g0 = xkb_state_key_get_one_sym(grund.get(), k);
                const Keysym g1 = xkb_state_key_get_one_sym(umgeschaltet.get(), k);
                gruppe.tasten[num][k] = windowstasten(g0, g1, static_cast<std::uint8_t>(k));
                if (!num) gruppe.arten[k] = modifierart(g0);
            }
        }
        // The first key of a code sends it; the keypad only where the main keys lack it, and AltGr only stands in
        // for a right Alt the layout lacks.
        std::array<int, 256> rang{};
        const Xkbstand grund = stand(keymap, 0, 0, g);
        for (xkb_keycode_t k = min; k <= max && grund; ++k) {
            const Keysym g0 = xkb_state_key_get_one_sym(grund.get(), k);
            rang[k] = gruppe.tasten[0][k].anzahl == 2 ? 2 : (g0 >= XKB_KEY_KP_Space && g0 <= XKB_KEY_KP_Equal) ? 1 : 0;
        }
        for (const int wahl : {0, 1, 2}) {
            for (xkb_keycode_t k = min; k <= max; ++k) {
                if (rang[k] != wahl) continue;
                for (const Windowstaste& w : gruppe.tasten[0][k].alle())
                    if (gruppe.keycodes[w.taste] == 0) gruppe.keycodes[w.taste] = static_cast<std::uint8_t>(k);
            }
        }
        gruppe.keycodes[0x10] = gruppe.keycodes[0xA0];
        gruppe.keycodes[0x11] = gruppe.keycodes[0xA2];
        gruppe.keycodes[0x12] = gruppe.keycodes[0xA4];
    }
}

Tastaturbild::~Tastaturbild() {
    xkb_keymap_unref(keymap_);
}

std::uint32_t Tastaturbild::gruppe(std::uint32_t kernzustand) const {
    return ((kernzustand >> 13) & 3) % gruppen_.size();
}

bool Tastaturbild::num_lock(std::uint32_t kernzustand) const {
    return num_maske_ != 0 && (kernzustand & num_maske_) == num_maske_;
}

const Windowstasten& Tastaturbild::tasten(std::uint8_t keycode, std::uint32_t gruppe, bool num_lock) const {
    return gruppen_[gruppe % gruppen_.size()].tasten[num_lock ? 1 : 0][keycode];
}

Modifierart Tastaturbild::art(std::uint8_t keycode, std::uint32_t gruppe) const {
    return gruppen_[gruppe % gruppen_.size()].arten[keycode];
}

std::uint8_t Tastaturbild::keycode(std::uint16_t taste, std::uint32_t gruppe) const {
    return taste < 256 ? gruppen_[gruppe % gruppen_.size()].keycodes[taste] : 0;
}

std::uint8_t Tastaturbild::keycode_in_allen_gruppen(std::uint16_t taste, std::uint32_t gruppe) const {
    if (const std::uint8_t hier = keycode(taste, gruppe)) return hier;
    for (std::uint32_t g = 0; g < gruppen_.size(); ++g)
        if (const std::uint8_t dort = keycode(taste, g)) return dort;
    return 0;
}

std::uint8_t Tastaturbild::freier_keycode(std::uint8_t nach) const {
    const xkb_keycode_t min = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap_), nach + 1u),
                        max = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap_), 255);
    for (xkb_keycode_t k = min; k <= max; ++k) {
        bool leer = true;
        for (xkb_layout_index_t g = 0; leer && g < xkb_keymap_num_layouts_for_key(keymap_, k); ++g) {
            const xkb_keysym_t* syms = nullptr;
            for (xkb_level_index_t l = 0; leer && l < xkb_keymap_num_levels_for_key(keymap_, k, g); ++l)
                leer = xkb_keymap_key_get_syms_by_level(keymap_, k, g, l, &syms) == 0;
        }
        if (leer) return static_cast<std::uint8_t>(k);
    }
    return 0;
}

Tastenzeichen Tastaturbild::zeichen(std::uint8_t keycode, std::uint32_t gruppe, bool num_lock, bool umschalt,
                                    bool feststell, Zusatz zusatz) const {
    std::lock_guard s(sperre_);
    gruppe %= gruppen_.size();
    const std::uint32_t gedrueckt = (umschalt ? umschalt_bit : 0) | (zusatz == Zusatz::strg ? strg_bit : 0);
    const std::uint32_t gesperrt = (feststell ? feststell_bit : 0) | (num_lock ? num_maske_ : 0);
    const Xkbstand ohne = stand(keymap_, gedrueckt, gesperrt, gruppe);
    if (!ohne) return {};
    xkb_state* wirksam = ohne.get();
    Xkbstand mit;
    if (zusatz == Zusatz::altgr) {
        mit = stand(keymap_, gedrueckt | altgr_maske_, gesperrt, gruppe);
        // A key without a third level gives nothing with AltGr, as on a layout without AltGr at all.
        if (!mit || altgr_maske_ == 0 ||
            xkb_state_key_get_level(mit.get(), keycode, gruppe) == xkb_state_key_get_level(ohne.get(), keycode, gruppe))
            return {};
        wirksam = mit.get();
    }
    const Keysym keysym = xkb_state_key_get_one_sym(wirksam, keycode);
    if (const auto tot = toter_buchstabe(keysym)) return {-1, std::u16string(1, *tot)};
    const char32_t zeichen = xkb_state_key_get_utf32(wirksam, keycode);
    if (zeichen == 0) return {};
    std::u16string einheiten = utf16(zeichen);
    return {static_cast<int>(einheiten.size()), std::move(einheiten)};
}

}  // namespace kerbo::plattform::x11
