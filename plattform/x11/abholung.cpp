// Reading another program's clipboard on a connection of its own.
#include "plattform/x11/abholung.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <map>
#include <optional>

namespace kerbo::plattform::x11 {
namespace {

using std::chrono::steady_clock;

bool keine_ware(std::string_view ziel) {
    return ziel == "TARGETS" || ziel == "MULTIPLE" || ziel == "TIMESTAMP" || ziel == "SAVE_TARGETS" ||
           ziel == "DELETE" || ziel.starts_with("INSERT_");
}

// The items of a property reply as the owner gave them; Xlib hands 16- and 32-bit items back as shorts and longs.
void anhaengen(Zwischenablageblock& block, int breite, const unsigned char* daten, unsigned long anzahl) {
    if (daten == nullptr) return;
    if (breite == 8) {
        const auto* b = reinterpret_cast<const std::byte*>(daten);
        block.insert(block.end(), b, b + anzahl);
        return;
    }
    for (unsigned long i = 0; i < anzahl; ++i) {
        const unsigned long wert = breite == 16 ? static_cast<unsigned short>(reinterpret_cast<const short*>(daten)[i])
                                                : static_cast<unsigned long>(reinterpret_cast<const long*>(daten)[i]);
        for (int k = 0; k < breite / 8; ++k) block.push_back(static_cast<std::byte>((wert >> (8 * k)) & 0xFF));
    }
}

}  // namespace

struct Abholung::Innen {
    std::string anzeigename;
    Anzeige anzeige;
    Atom clipboard = None, targets = None, incr = None;
    std::vector<Atom> eigenschaften;  // one per target of a fetch, kept for the connection's life
    std::map<std::string, Atom> atome;
    Window haengender = None;
    Uhrzeit haengt_seit;

    bool verbinden() {
        if (anzeige && !anzeige_verloren(anzeige.get())) return true;
        anzeige = anzeige_oeffnen(anzeigename);
        eigenschaften.clear();
        atome.clear();
        if (!anzeige) return false;
        clipboard = XInternAtom(anzeige.get(), "CLIPBOARD", False);
        targets = XInternAtom(anzeige.get(), "TARGETS", False);
        incr = XInternAtom(anzeige.get(), "INCR", False);
        return true;
    }

    Display* d() const { return anzeige.get(); }

    std::string name(Atom a) {
        for (const auto& [n, atom] : atome)
            if (atom == a) return n;
        char* n = XGetAtomName(d(), a);
        std::string text = n != nullptr ? n : "";
        if (n != nullptr) XFree(n);
        atome[text] = a;
        return text;
    }

    // The atoms of the names, asked for together in one round trip.
    std::vector<Atom> atome_von(const std::vector<std::string>& namen) {
        std::vector<char*> fehlend;
        for (const std::string& n : namen)
            if (!atome.contains(n)) fehlend.push_back(const_cast<char*>(n.c_str()));
        if (!fehlend.empty()) {
            std::vector<Atom> neu(fehlend.size(), None);
            XInternAtoms(d(), fehlend.data(), static_cast<int>(fehlend.size()), False, neu.data());
            for (std::size_t i = 0; i < fehlend.size(); ++i) atome[fehlend[i]] = neu[i];
        }
        std::vector<Atom> aus;
        for (const std::string& n : namen) aus.push_back(atome.at(n));
        return aus;
    }

    void eigenschaften_fuer(std::size_t anzahl) {
        std::vector<std::string> namen;
        for (std::size_t i = eigenschaften.size(); i < anzahl; ++i)
            namen.push_back("KERBO_ZWISCHENABLAGE_" + std::to_string(i));
        if (namen.empty()) return;
        const std::vector<Atom> neu = atome_von(namen);
        eigenschaften.insert(eigenschaften.end(), neu.begin(), neu.end());
    }

    // A requesting window per fetch: an answer that comes late, after the fetch gave up, goes to a window that no
    // longer exists instead of into the next fetch.
    Window fenster_anlegen() {
        XSetWindowAttributes attribute{};
        attribute.event_mask = PropertyChangeMask;
        return XCreateWindow(d(), DefaultRootWindow(d()), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask, &attribute);
    }

    // Waits for the next event until the time; none when the time passed or the connection broke.
    std::optional<XEvent> ereignis(Uhrzeit bis) {
        for (;;) {
            if (XPending(d()) > 0) {
                XEvent e;
                XNextEvent(d(), &e);
                return e;
            }
            if (anzeige_verloren(d())) return std::nullopt;
            const auto rest = std::chrono::ceil<std::chrono::milliseconds>(bis - steady_clock::now());
            if (rest.count() <= 0) return std::nullopt;
            // Events the connection took in while a large reply came are not seen by polling its socket: look
            // again soon.
            pollfd p{ConnectionNumber(d()), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(rest.count(), 20)));
        }
    }

    // Reads and deletes the property; the deletion is what asks the owner for the next piece.
    bool lesen(Window w, Atom eigenschaft, Atom& typ, int& breite, Zwischenablageblock* block) {
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        if (XGetWindowProperty(d(), w, eigenschaft, 0, 0x1FFFFFFF, True, AnyPropertyType, &typ, &breite, &anzahl, &rest,
                               &daten) != Success)
            return false;
        if (block != nullptr) anhaengen(*block, breite, daten, anzahl);
        if (daten != nullptr) XFree(daten);
        return true;
    }
};

Abholung::Abholung(std::string anzeigename) : innen_(std::make_unique<Innen>()) {
    innen_->anzeigename = std::move(anzeigename);
}

Abholung::~Abholung() = default;

unsigned long Abholung::besitzer() {
    Innen& i = *innen_;
    if (!i.verbinden()) return 0;
    return XGetSelectionOwner(i.d(), i.clipboard);
}

std::expected<std::vector<std::string>, Abholfehler> Abholung::ziele() {
    Innen& i = *innen_;
    if (!i.verbinden()) return std::unexpected(Abholfehler::keine_anzeige);
    const Window besitzer = XGetSelectionOwner(i.d(), i.clipboard);
    if (besitzer == None) return std::vector<std::string>{};
    const auto jetzt = steady_clock::now();
    if (besitzer == i.haengender && jetzt - i.haengt_seit < haengend) return std::unexpected(Abholfehler::haengt);

    i.eigenschaften_fuer(1);
    const Window w = i.fenster_anlegen();
    XConvertSelection(i.d(), i.clipboard, i.targets, i.eigenschaften[0], w, CurrentTime);
    XFlush(i.d());
    std::optional<std::vector<std::string>> liste;
    for (const Uhrzeit bis = jetzt + zielgrenze; !liste;) {
        const std::optional<XEvent> e = i.ereignis(bis);
        if (!e) break;
        if (e->type != SelectionNotify || e->xselection.requestor != w) continue;
        liste.emplace();
        Atom typ = None;
        int breite = 0;
        Zwischenablageblock block;
        // An owner that refuses the list is asked for plain text only.
        if (e->xselection.property == None || !i.lesen(w, e->xselection.property, typ, breite, &block) ||
            breite != 32) {
            liste->push_back("UTF8_STRING");
            continue;
        }
        std::vector<Atom> atome;
        for (std::size_t k = 0; k + 4 <= block.size(); k += 4) {
            std::uint32_t a = 0;
            for (int b = 0; b < 4; ++b) a |= std::to_integer<std::uint32_t>(block[k + b]) << (8 * b);
            if (a != None && std::ranges::find(atome, a) == atome.end()) atome.push_back(a);
        }
        for (const Atom a : atome)
            if (std::string n = i.name(a); !n.empty() && !keine_ware(n)) liste->push_back(std::move(n));
    }
    XDestroyWindow(i.d(), w);
    XFlush(i.d());
    if (!liste) {
        i.haengender = besitzer;
        i.haengt_seit = steady_clock::now();
        return std::unexpected(Abholfehler::haengt);
    }
    i.haengender = None;
    return std::move(*liste);
}

std::expected<std::vector<Zielinhalt>, Abholfehler> Abholung::abholen(const std::vector<std::string>& ziele,
                                                                      Uhrzeit bis) {
    Innen& i = *innen_;
    if (!i.verbinden()) return std::unexpected(Abholfehler::keine_anzeige);
    if (ziele.empty()) return std::vector<Zielinhalt>{};
    i.eigenschaften_fuer(ziele.size());
    const std::vector<Atom> zielatome = i.atome_von(ziele);

    enum class Stand : std::uint8_t { wartet, stueckweise, fertig, abgelehnt };
    struct Lauf {
        Stand stand = Stand::wartet;
        Atom typ = None;
        int breite = 8;
        Zwischenablageblock daten;
    };
    std::vector<Lauf> laeufe(ziele.size());
    const Window w = i.fenster_anlegen();
    // All requests go out before the first answer is awaited: one round trip for the whole clipboard.
    for (std::size_t k = 0; k < ziele.size(); ++k)
        XConvertSelection(i.d(), i.clipboard, zielatome[k], i.eigenschaften[k], w, CurrentTime);
    XFlush(i.d());

    const auto stelle = [&](Atom eigenschaft) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < ziele.size(); ++k)
            if (i.eigenschaften[k] == eigenschaft) return k;
        return std::nullopt;
    };
    std::size_t offen = ziele.size();
    while (offen > 0) {
        const std::optional<XEvent> e = i.ereignis(bis);
        if (!e) break;
        if (e->type == SelectionNotify && e->xselection.requestor == w) {
            std::optional<std::size_t> k =
                e->xselection.property != None ? stelle(e->xselection.property) : std::nullopt;
            if (e->xselection.property == None)
                for (std::size_t n = 0; n < ziele.size() && !k; ++n)
                    if (zielatome[n] == e->xselection.target && laeufe[n].stand == Stand::wartet) k = n;
            if (!k || laeufe[*k].stand != Stand::wartet) continue;
            Lauf& lauf = laeufe[*k];
            if (e->xselection.property == None ||
                !i.lesen(w, e->xselection.property, lauf.typ, lauf.breite, &lauf.daten) || lauf.typ == None) {
                lauf.stand = Stand::abgelehnt;
                --offen;
            } else if (lauf.typ == i.incr) {
                // Reading deleted the size announcement, which starts the pieces.
                lauf.daten.clear();
                lauf.stand = Stand::stueckweise;
            } else {
                lauf.stand = Stand::fertig;
                --offen;
            }
        } else if (e->type == PropertyNotify && e->xproperty.window == w && e->xproperty.state == PropertyNewValue) {
            const std::optional<std::size_t> k = stelle(e->xproperty.atom);
            if (!k || laeufe[*k].stand != Stand::stueckweise) continue;
            Lauf& lauf = laeufe[*k];
            const std::size_t vorher = lauf.daten.size();
            Atom typ = None;
            int breite = 8;
            if (!i.lesen(w, e->xproperty.atom, typ, breite, &lauf.daten)) {
                lauf.stand = Stand::abgelehnt;
                --offen;
                continue;
            }
            if (typ != None) lauf.typ = typ, lauf.breite = breite;
            if (lauf.daten.size() == vorher) {
                lauf.stand = Stand::fertig;
                --offen;
            }
        }
    }
    XDestroyWindow(i.d(), w);
    XFlush(i.d());
    if (offen > 0) return std::unexpected(Abholfehler::zu_lange);

    std::vector<Zielinhalt> inhalte;
    for (std::size_t k = 0; k < ziele.size(); ++k) {
        Lauf& lauf = laeufe[k];
        if (lauf.stand != Stand::fertig) continue;
        inhalte.push_back({ziele[k], i.name(lauf.typ), lauf.breite, std::move(lauf.daten)});
    }
    return inhalte;
}

}  // namespace kerbo::plattform::x11
