// The spare keys of a run, recorded on the root window: the record lives as long as the server, as the mapping does.
#include "plattform/x11/ersatztasten.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <charconv>
#include <string>
#include <string_view>

namespace kerbo::plattform::x11 {
namespace {

// One property per connection: each writes only its own, so no two processes change one record at once.
constexpr std::string_view praefix = "_KERBO_ERSATZTASTEN_";

// Whether the key holds exactly the keysym and its capital in one group, as a mapping of the two gives it.
bool haelt(XkbDescPtr xkb, std::uint32_t keycode, std::uint32_t klein, std::uint32_t gross) {
    if (xkb == nullptr || keycode < xkb->min_key_code || keycode > xkb->max_key_code) return false;
    const auto k = static_cast<KeyCode>(keycode);
    if (XkbKeyNumGroups(xkb, k) != 1 || XkbKeyGroupsWidth(xkb, k) != 2) return false;
    const KeySym* zeichen = XkbKeySymsPtr(xkb, k);
    return zeichen[0] == klein && zeichen[1] == gross;
}

// Under a grab of the server, so that no other program maps a key between the look and the change: each recorded
// key that still holds what was mapped gets its empty mapping back, then the record goes.
template <class Saetze>
void zuruecksetzen(Display* anzeige, Atom eintrag, const Saetze& saetze) {
    XGrabServer(anzeige);
    XkbDescPtr xkb = XkbGetMap(anzeige, XkbKeySymsMask, XkbUseCoreKbd);
    for (const auto& satz : saetze) {
        if (!haelt(xkb, satz[0], satz[1], satz[2])) continue;
        KeySym leer = NoSymbol;
        XChangeKeyboardMapping(anzeige, static_cast<int>(satz[0]), 1, &leer, 1);
    }
    if (xkb != nullptr) XkbFreeKeyboard(xkb, 0, True);
    XDeleteProperty(anzeige, DefaultRootWindow(anzeige), eintrag);
    XUngrabServer(anzeige);
    XFlush(anzeige);
}

// Whether the window of a record is there and still the one that wrote it: a window of a later client may have
// the same number, but not the record's name.
bool lebt(Display* anzeige, Window fenster, Atom eintrag) {
    Atom typ = None;
    int format = 0;
    unsigned long anzahl = 0, rest = 0;
    unsigned char* wert = nullptr;
    const int status = XGetWindowProperty(anzeige, fenster, eintrag, 0, 0, False, AnyPropertyType, &typ, &format,
                                          &anzahl, &rest, &wert);
    if (wert != nullptr) XFree(wert);
    return status == Success && typ != None;
}

}  // namespace

void Ersatzbuch::belegen(Display* anzeige, std::uint8_t keycode, Keysym keysym) {
    const Window wurzel = DefaultRootWindow(anzeige);
    if (zeuge_ == 0) {
        zeuge_ = XCreateWindow(anzeige, wurzel, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
        char zahl[32];
        const auto ende = std::to_chars(zahl, zahl + sizeof zahl, zeuge_, 16).ptr;
        const std::string name = std::string(praefix) + std::string(zahl, ende);
        eintrag_ = XInternAtom(anzeige, name.c_str(), False);
        XChangeProperty(anzeige, zeuge_, eintrag_, XA_INTEGER, 32, PropModeReplace, nullptr, 0);
    }
    KeySym klein = NoSymbol, gross = NoSymbol;
    XConvertCase(keysym, &klein, &gross);
    // The record goes first: a process that ends between the two leaves a record of a key it never mapped, which
    // the next start passes over, never a mapped key without a record.
    long satz[3] = {keycode, static_cast<long>(klein), static_cast<long>(gross)};
    XChangeProperty(anzeige, wurzel, eintrag_, XA_INTEGER, 32, PropModeAppend, reinterpret_cast<unsigned char*>(satz),
                    3);
    KeySym zeichen[2] = {klein, gross};
    XChangeKeyboardMapping(anzeige, keycode, 2, zeichen, 1);
    belegt_.push_back({keycode, static_cast<std::uint32_t>(klein), static_cast<std::uint32_t>(gross)});
}

void Ersatzbuch::zurueckgeben(Display* anzeige) {
    if (belegt_.empty()) return;
    zuruecksetzen(anzeige, eintrag_, belegt_);
    belegt_.clear();
}

void Ersatzbuch::vergessen() {
    zeuge_ = 0;
    eintrag_ = 0;
    belegt_.clear();
}

void liegengebliebene_ersatztasten_zurueckgeben(Display* anzeige) {
    const Window wurzel = DefaultRootWindow(anzeige);
    int anzahl = 0;
    Atom* atome = XListProperties(anzeige, wurzel, &anzahl);
    if (atome == nullptr) return;
    std::vector<char*> namen(static_cast<std::size_t>(anzahl), nullptr);
    if (anzahl > 0 && XGetAtomNames(anzeige, atome, anzahl, namen.data()) != 0) {
        for (int i = 0; i < anzahl; ++i) {
            const std::string_view name = namen[static_cast<std::size_t>(i)];
            if (!name.starts_with(praefix)) continue;
            unsigned long fenster = 0;
            const std::string_view zahl = name.substr(praefix.size());
            if (std::from_chars(zahl.data(), zahl.data() + zahl.size(), fenster, 16).ec != std::errc{}) continue;
            if (lebt(anzeige, fenster, atome[i])) continue;

            Atom typ = None;
            int format = 0;
            unsigned long werte = 0, rest = 0;
            unsigned char* daten = nullptr;
            std::vector<std::array<std::uint32_t, 3>> saetze;
            if (XGetWindowProperty(anzeige, wurzel, atome[i], 0, 3 * 256, False, XA_INTEGER, &typ, &format, &werte,
                                   &rest, &daten) == Success &&
                typ == XA_INTEGER && format == 32 && daten != nullptr) {
                // Format 32 comes as longs, whatever their width.
                const auto* zahlen = reinterpret_cast<const long*>(daten);
                for (unsigned long j = 0; j + 3 <= werte; j += 3)
                    saetze.push_back({static_cast<std::uint32_t>(zahlen[j]), static_cast<std::uint32_t>(zahlen[j + 1]),
                                      static_cast<std::uint32_t>(zahlen[j + 2])});
            }
            if (daten != nullptr) XFree(daten);
            zuruecksetzen(anzeige, atome[i], saetze);
        }
    }
    for (char* name : namen)
        if (name != nullptr) XFree(name);
    XFree(atome);
}

}  // namespace kerbo::plattform::x11
