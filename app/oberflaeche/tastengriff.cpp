// Reading a hotkey text and grabbing it on the root window; errors of the X server are trapped, not fatal.
#include "app/oberflaeche/tastengriff.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace kerbo::app {
namespace {

std::string gekuerzt_klein(std::string_view teil) {
    while (!teil.empty() && std::isspace(static_cast<unsigned char>(teil.front()))) teil.remove_prefix(1);
    while (!teil.empty() && std::isspace(static_cast<unsigned char>(teil.back()))) teil.remove_suffix(1);
    std::string klein(teil);
    std::ranges::transform(klein, klein.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return klein;
}

struct Modifikatorname {
    std::string_view name;
    unsigned int maske;
};

constexpr std::array<Modifikatorname, 12> modifikatornamen{{
    {"commandorcontrol", ControlMask},
    {"cmdorctrl", ControlMask},
    {"command", Mod4Mask},
    {"cmd", Mod4Mask},
    {"super", Mod4Mask},
    {"meta", Mod4Mask},
    {"control", ControlMask},
    {"ctrl", ControlMask},
    {"alt", Mod1Mask},
    {"option", Mod1Mask},
    {"altgr", Mod5Mask},
    {"shift", ShiftMask},
}};

// Key codes of the evdev keyboard, the same on every layout.
struct Ortstaste {
    std::string_view name;
    unsigned int code;
};

constexpr std::array<Ortstaste, 71> ortstasten{{
    {"1", 10},
    {"2", 11},
    {"3", 12},
    {"4", 13},
    {"5", 14},
    {"6", 15},
    {"7", 16},
    {"8", 17},
    {"9", 18},
    {"0", 19},
    {"digit1", 10},
    {"digit2", 11},
    {"digit3", 12},
    {"digit4", 13},
    {"digit5", 14},
    {"digit6", 15},
    {"digit7", 16},
    {"digit8", 17},
    {"digit9", 18},
    {"digit0", 19},
    {"escape", 9},
    {"esc", 9},
    {"backspace", 22},
    {"tab", 23},
    {"enter", 36},
    {"return", 36},
    {"space", 65},
    {"capslock", 66},
    {"f1", 67},
    {"f2", 68},
    {"f3", 69},
    {"f4", 70},
    {"f5", 71},
    {"f6", 72},
    {"f7", 73},
    {"f8", 74},
    {"f9", 75},
    {"f10", 76},
    {"f11", 95},
    {"f12", 96},
    {"home", 110},
    {"up", 111},
    {"arrowup", 111},
    {"pageup", 112},
    {"left", 113},
    {"arrowleft", 113},
    {"right", 114},
    {"arrowright", 114},
    {"end", 115},
    {"down", 116},
    {"arrowdown", 116},
    {"pagedown", 117},
    {"insert", 118},
    {"delete", 119},
    {"del", 119},
    {"minus", 20},
    {"equal", 21},
    {"bracketleft", 34},
    {"bracketright", 35},
    {"semicolon", 47},
    {"quote", 48},
    {"backquote", 49},
    {"backslash", 51},
    {"comma", 59},
    {"period", 60},
    {"slash", 61},
    {"printscreen", 107},
    {"pause", 127},
    {"scrolllock", 78},
    {"numlock", 77},
    {"intlbackslash", 94},
}};

std::expected<unsigned int, std::string> taste_finden(Display* anzeige, const std::string& name) {
    // "KeyA" (what the settings page's capture produces) and "a" name the same letter.
    std::string buchstabe = name;
    if (buchstabe.size() == 4 && buchstabe.starts_with("key")) buchstabe = buchstabe.substr(3);
    if (buchstabe.size() == 1 && buchstabe[0] >= 'a' && buchstabe[0] <= 'z') {
        const KeyCode code = XKeysymToKeycode(anzeige, XK_a + static_cast<KeySym>(buchstabe[0] - 'a'));
        if (code == 0) return std::unexpected("the letter " + buchstabe + " is not on the current keyboard layout");
        return code;
    }
    const auto treffer = std::ranges::find(ortstasten, std::string_view(name), &Ortstaste::name);
    if (treffer != ortstasten.end()) return treffer->code;
    return std::unexpected("unknown key \"" + name + "\"");
}

unsigned int numlock_maske(Display* anzeige) {
    const unsigned int maske = XkbKeysymToModifiers(anzeige, XK_Num_Lock);
    return maske != 0 ? maske : Mod2Mask;
}

std::array<unsigned int, 4> sperrvarianten(Display* anzeige) {
    const unsigned int num = numlock_maske(anzeige);
    return {0u, LockMask, num, LockMask | num};
}

}  // namespace

std::expected<Griff, std::string> griff_lesen(Display* anzeige, const std::string& kombination) {
    Griff griff;
    std::vector<std::string> tasten;
    std::size_t anfang = 0;
    for (;;) {
        const std::size_t ende = kombination.find('+', anfang);
        const std::string teil =
            gekuerzt_klein(std::string_view(kombination)
                               .substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang));
        if (teil.empty()) return std::unexpected("empty part in \"" + kombination + "\"");
        const auto mod = std::ranges::find(modifikatornamen, std::string_view(teil), &Modifikatorname::name);
        if (mod != modifikatornamen.end()) {
            griff.modifikatoren |= mod->maske;
        } else {
            tasten.push_back(teil);
        }
        if (ende == std::string::npos) break;
        anfang = ende + 1;
    }
    if (tasten.size() != 1) return std::unexpected("exactly one key besides the modifiers is needed");
    const auto taste = taste_finden(anzeige, tasten.front());
    if (!taste) return std::unexpected(taste.error());
    griff.taste = *taste;
    return griff;
}

std::expected<void, std::string> griff_nehmen(Display* anzeige, const Griff& griff) {
    GdkDisplay* gdk = gdk_x11_lookup_xdisplay(anzeige);
    const Window wurzel = DefaultRootWindow(anzeige);
    gdk_x11_display_error_trap_push(gdk);
    for (const unsigned int sperre : sperrvarianten(anzeige)) {
        // The keyboard stands still at the press until the program has handled it (the shell lets it go on).
        XGrabKey(anzeige, static_cast<int>(griff.taste), griff.modifikatoren | sperre, wurzel, False, GrabModeAsync,
                 GrabModeSync);
    }
    XSync(anzeige, False);
    const int fehler = gdk_x11_display_error_trap_pop(gdk);
    if (fehler == 0) return {};
    griff_loslassen(anzeige, griff);
    if (fehler == BadAccess) return std::unexpected("another program holds this key combination");
    return std::unexpected("the X server refused the key combination (error " + std::to_string(fehler) + ")");
}

void griff_loslassen(Display* anzeige, const Griff& griff) {
    GdkDisplay* gdk = gdk_x11_lookup_xdisplay(anzeige);
    gdk_x11_display_error_trap_push(gdk);
    for (const unsigned int sperre : sperrvarianten(anzeige)) {
        XUngrabKey(anzeige, static_cast<int>(griff.taste), griff.modifikatoren | sperre, DefaultRootWindow(anzeige));
    }
    XSync(anzeige, False);
    gdk_x11_display_error_trap_pop_ignored(gdk);
}

unsigned int ohne_sperrtasten(Display* anzeige, unsigned int zustand) {
    return zustand & ~(LockMask | numlock_maske(anzeige)) &
           (ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask);
}

}  // namespace kerbo::app
