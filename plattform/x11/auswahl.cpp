// The CLIPBOARD selection on a connection and thread of its own.
#include "plattform/x11/auswahl.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "plattform/x11/anzeige.hpp"

namespace kerbo::plattform::x11 {
namespace {

using Uhrzeit = std::chrono::steady_clock::time_point;

constexpr std::uint32_t format_unicodetext = 13;
// How long the taking of the clipboard and a piecewise transfer may take before they count as failed.
constexpr std::chrono::seconds zeitgrenze{2};
constexpr std::chrono::seconds transfergrenze{10};
// How long the clipboard manager may take to copy the content when this process ends.
constexpr std::chrono::seconds uebergabegrenze{3};

// The code points of UTF-16 little-endian units up to the first 0 unit; a last odd byte is ignored and unpaired
// surrogates become U+FFFD.
std::u32string utf16_lesen(const Zwischenablageblock& block) {
    std::u32string text;
    const std::size_t anzahl = block.size() / 2;
    const auto einheit = [&](std::size_t k) {
        return static_cast<char16_t>(std::to_integer<unsigned>(block[2 * k]) |
                                     (std::to_integer<unsigned>(block[2 * k + 1]) << 8));
    };
    for (std::size_t k = 0; k < anzahl; ++k) {
        const char16_t e = einheit(k);
        if (e == 0) break;
        if (e >= 0xD800 && e <= 0xDBFF && k + 1 < anzahl) {
            const char16_t f = einheit(k + 1);
            if (f >= 0xDC00 && f <= 0xDFFF) {
                text += static_cast<char32_t>(0x10000 + ((e - 0xD800) << 10) + (f - 0xDC00));
                ++k;
                continue;
            }
        }
        text += (e >= 0xD800 && e <= 0xDFFF) ? U'\uFFFD' : static_cast<char32_t>(e);
    }
    return text;
}

std::string utf8(const std::u32string& text) {
    std::string aus;
    for (const char32_t z : text) {
        if (z < 0x80) {
            aus += static_cast<char>(z);
        } else if (z < 0x800) {
            aus += static_cast<char>(0xC0 | (z >> 6));
            aus += static_cast<char>(0x80 | (z & 0x3F));
        } else if (z < 0x10000) {
            aus += static_cast<char>(0xE0 | (z >> 12));
            aus += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
            aus += static_cast<char>(0x80 | (z & 0x3F));
        } else {
            aus += static_cast<char>(0xF0 | (z >> 18));
            aus += static_cast<char>(0x80 | ((z >> 12) & 0x3F));
            aus += static_cast<char>(0x80 | ((z >> 6) & 0x3F));
            aus += static_cast<char>(0x80 | (z & 0x3F));
        }
    }
    return aus;
}

// ISO Latin-1, the encoding of the STRING target; characters beyond it become '?'.
std::string latin1(const std::u32string& text) {
    std::string aus;
    for (const char32_t z : text) aus += z <= 0xFF ? static_cast<char>(z) : '?';
    return aus;
}

// A conversion ready for a property: bytes (format 8), or 16- and 32-bit items, which Xlib takes as shorts and
// longs.
struct Umwandlung {
    Atom typ = None;
    int format = 8;
    std::string bytes;
    std::vector<short> kurz;
    std::vector<long> zahlen;
    std::size_t groesse() const {
        return format == 8 ? bytes.size() : format == 16 ? kurz.size() * 2 : zahlen.size() * 4;
    }
};

// The block's little-endian items of the given width, as Xlib takes them.
void items_fuellen(Umwandlung& u, const Zwischenablageblock& block) {
    const auto byte = [&](std::size_t k) { return std::to_integer<unsigned long>(block[k]); };
    if (u.format == 16) {
        for (std::size_t k = 0; k + 2 <= block.size(); k += 2)
            u.kurz.push_back(static_cast<short>(static_cast<unsigned short>(byte(k) | (byte(k + 1) << 8))));
    } else if (u.format == 32) {
        for (std::size_t k = 0; k + 4 <= block.size(); k += 4)
            u.zahlen.push_back(
                static_cast<long>(byte(k) | (byte(k + 1) << 8) | (byte(k + 2) << 16) | (byte(k + 3) << 24)));
    } else {
        u.bytes.assign(reinterpret_cast<const char*>(block.data()), block.size());
    }
}

// A conversion too large for one request, sent in pieces as the requestor deletes each.
struct Transfer {
    Window fenster = None;
    Atom eigenschaft = None;
    Umwandlung inhalt;
    std::size_t stelle = 0;
    bool fertig = false;  // the closing empty piece is out
    Uhrzeit zuletzt;
};

}  // namespace

struct Auswahl::Faden {
    Anzeige anzeige;
    Window fenster = None;
    int wecker = -1;
    std::size_t schwelle = 0;  // bytes above which a conversion goes in pieces
    std::map<std::string, Atom> atome;
    std::thread faden;

    // Shared with the callers.
    std::mutex sperre;
    std::condition_variable antwort;
    bool ende = false;
    std::optional<std::vector<Zwischenablageformat>> auftrag;
    std::optional<bool> ergebnis;
    bool besitz = false;
    std::vector<Zwischenablageformat> inhalt;
    bool uebergabe = false;
    bool uebergeben = false;

    // The loop's own.
    std::optional<std::vector<Zwischenablageformat>> wartet_auf_zeit;
    Uhrzeit gewartet_seit;
    Time besitzzeit = CurrentTime;
    std::vector<Zwischenablageformat> serviert;
    std::vector<Transfer> transfers;
    std::optional<Uhrzeit> uebergabe_bis;

    ~Faden() {
        if (faden.joinable()) {
            {
                std::lock_guard s(sperre);
                ende = true;
            }
            wecken();
            faden.join();
        }
        if (wecker >= 0) ::close(wecker);
    }

    Atom atom(const char* name) { return atome.at(name); }
    Atom atom_von(const std::string& name) {
        const auto gefunden = atome.find(name);
        if (gefunden != atome.end()) return gefunden->second;
        return atome[name] = XInternAtom(anzeige.get(), name.c_str(), False);
    }

    void wecken() {
        const std::uint64_t eins = 1;
        [[maybe_unused]] const ssize_t n = ::write(wecker, &eins, sizeof eins);
    }

    bool verbinden(const std::string& name) {
        anzeige = anzeige_oeffnen(name);
        if (!anzeige) return false;
        wecker = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wecker < 0) return false;
        const char* namen[] = {"CLIPBOARD",
                               "TARGETS",
                               "TIMESTAMP",
                               "MULTIPLE",
                               "ATOM_PAIR",
                               "INCR",
                               "TEXT",
                               "UTF8_STRING",
                               "INTEGER",
                               "KERBO_ZEIT",
                               "KERBO_UEBERGABE",
                               "CLIPBOARD_MANAGER",
                               "SAVE_TARGETS",
                               "text/plain;charset=utf-8",
                               "x-kde-passwordManagerHint"};
        for (const char* n : namen) atome[n] = XInternAtom(anzeige.get(), n, False);
        XSetWindowAttributes attribute{};
        attribute.event_mask = PropertyChangeMask;
        fenster = XCreateWindow(anzeige.get(), DefaultRootWindow(anzeige.get()), -10, -10, 1, 1, 0, CopyFromParent,
                                InputOnly, CopyFromParent, CWEventMask, &attribute);
        XStoreName(anzeige.get(), fenster, "kerbo");
        const long hoechstens = XMaxRequestSize(anzeige.get());
        schwelle = static_cast<std::size_t>(hoechstens) * 4 - 100;
        XSync(anzeige.get(), False);
        return !anzeige_verloren(anzeige.get());
    }

    // The targets of the offered formats, in the order of the formats. The text goes under every text target,
    // unless the text targets of another program were kept as they were: then the text is only their view.
    std::vector<std::pair<Atom, const Zwischenablageformat*>> ziele() {
        std::vector<std::pair<Atom, const Zwischenablageformat*>> liste;
        const bool texte_roh = std::ranges::any_of(serviert, [](const Zwischenablageformat& f) {
            return f.name == "UTF8_STRING" || f.name == "text/plain;charset=utf-8" || f.name == "STRING" ||
                   f.name == "TEXT";
        });
        const auto hinzu = [&](Atom a, const Zwischenablageformat* f) {
            if (std::ranges::find(liste, a, &std::pair<Atom, const Zwischenablageformat*>::first) == liste.end())
                liste.emplace_back(a, f);
        };
        for (const Zwischenablageformat& f : serviert) {
            if (f.format == format_unicodetext) {
                if (texte_roh) continue;
                for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8"}) hinzu(atom(name), &f);
                hinzu(XA_STRING, &f);
                hinzu(atom("TEXT"), &f);
            } else if (formatnamen_gleich(f.name, ausnahmeformat)) {
                hinzu(atom("x-kde-passwordManagerHint"), &f);
            } else if (!f.name.empty()) {
                hinzu(atom_von(f.name), &f);
            }
        }
        return liste;
    }

    std::optional<Umwandlung> umwandeln(Atom ziel) {
        Umwandlung u;
        const auto liste = ziele();
        if (ziel == atom("TARGETS")) {
            u.typ = XA_ATOM;
            u.format = 32;
            u.zahlen = {static_cast<long>(atom("TARGETS")), static_cast<long>(atom("TIMESTAMP")),
                        static_cast<long>(atom("MULTIPLE"))};
            for (const auto& [a, f] : liste)
                if (std::ranges::find(u.zahlen, static_cast<long>(a)) == u.zahlen.end())
                    u.zahlen.push_back(static_cast<long>(a));
            return u;
        }
        if (ziel == atom("TIMESTAMP")) {
            u.typ = XA_INTEGER;
            u.format = 32;
            u.zahlen = {static_cast<long>(besitzzeit)};
            return u;
        }
        const auto gefunden = std::ranges::find(liste, ziel, &std::pair<Atom, const Zwischenablageformat*>::first);
        if (gefunden == liste.end()) return std::nullopt;
        const Zwischenablageformat& f = *gefunden->second;
        if (f.format == format_unicodetext) {
            const std::u32string text = utf16_lesen(f.block);
            u.typ = ziel == XA_STRING ? XA_STRING : ziel == atom("TEXT") ? atom("UTF8_STRING") : ziel;
            u.bytes = ziel == XA_STRING ? latin1(text) : utf8(text);
        } else if (ziel == atom("x-kde-passwordManagerHint")) {
            u.typ = ziel;
            u.bytes = "secret";
        } else {
            // As the owner it came from gave it.
            u.typ = f.typ.empty() ? ziel : atom_von(f.typ);
            u.format = f.breite == 16 || f.breite == 32 ? f.breite : 8;
            items_fuellen(u, f.block);
        }
        return u;
    }

    void eigenschaft_setzen(Window w, Atom eigenschaft, const Umwandlung& u, std::size_t von, std::size_t anzahl) {
        if (u.format == 8)
            XChangeProperty(anzeige.get(), w, eigenschaft, u.typ, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(u.bytes.data() + von), static_cast<int>(anzahl));
        else if (u.format == 16)
            XChangeProperty(anzeige.get(), w, eigenschaft, u.typ, 16, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(u.kurz.data() + von / 2),
                            static_cast<int>(anzahl / 2));
        else
            XChangeProperty(anzeige.get(), w, eigenschaft, u.typ, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(u.zahlen.data() + von / 4),
                            static_cast<int>(anzahl / 4));
    }

    bool liefern(Window w, Atom eigenschaft, Atom ziel) {
        auto u = umwandeln(ziel);
        if (!u) return false;
        if (u->groesse() <= schwelle) {
            eigenschaft_setzen(w, eigenschaft, *u, 0, u->groesse());
            return true;
        }
        // Too large for one request: announce the size, then one piece per deletion of the property.
        XSelectInput(anzeige.get(), w, PropertyChangeMask);
        const long groesse = static_cast<long>(u->groesse());
        XChangeProperty(anzeige.get(), w, eigenschaft, atom("INCR"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&groesse), 1);
        transfers.push_back({w, eigenschaft, std::move(*u), 0, false, std::chrono::steady_clock::now()});
        return true;
    }

    bool mehrfach(Window w, Atom eigenschaft) {
        Atom typ = None;
        int format = 0;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        if (XGetWindowProperty(anzeige.get(), w, eigenschaft, 0, 0x10000, False, AnyPropertyType, &typ, &format,
                               &anzahl, &rest, &daten) != Success ||
            daten == nullptr || format != 32) {
            if (daten != nullptr) XFree(daten);
            return false;
        }
        std::vector<long> paare(reinterpret_cast<long*>(daten), reinterpret_cast<long*>(daten) + anzahl);
        XFree(daten);
        // A pair that cannot be converted gets None as its target.
        for (std::size_t i = 0; i + 1 < paare.size(); i += 2)
            if (paare[i + 1] == None || !liefern(w, static_cast<Atom>(paare[i + 1]), static_cast<Atom>(paare[i])))
                paare[i] = None;
        XChangeProperty(anzeige.get(), w, eigenschaft, typ, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(paare.data()), static_cast<int>(paare.size()));
        return true;
    }

    void anfrage(const XSelectionRequestEvent& a) {
        XSelectionEvent antwort{};
        antwort.type = SelectionNotify;
        antwort.display = a.display;
        antwort.requestor = a.requestor;
        antwort.selection = a.selection;
        antwort.target = a.target;
        antwort.time = a.time;
        antwort.property = None;
        // A request from before the clipboard was taken is for an older owner.
        const bool gilt = a.selection == atom("CLIPBOARD") && besitzzeit != CurrentTime &&
                          (a.time == CurrentTime || static_cast<std::int32_t>(a.time - besitzzeit) >= 0);
        if (gilt) {
            const Atom eigenschaft = a.property != None ? a.property : a.target;
            const bool geliefert = a.target == atom("MULTIPLE")
                                       ? a.property != None && mehrfach(a.requestor, a.property)
                                       : liefern(a.requestor, eigenschaft, a.target);
            if (geliefert) antwort.property = eigenschaft;
        }
        XSendEvent(anzeige.get(), a.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&antwort));
    }

    void naechstes_stueck(Window w, Atom eigenschaft) {
        const auto t = std::ranges::find_if(
            transfers, [&](const Transfer& t) { return t.fenster == w && t.eigenschaft == eigenschaft; });
        if (t == transfers.end()) return;
        if (t->fertig) {
            transfers.erase(t);
            return;
        }
        const std::size_t stueck = std::min(schwelle / 4 * 4, t->inhalt.groesse() - t->stelle);
        eigenschaft_setzen(w, eigenschaft, t->inhalt, t->stelle, stueck);
        t->stelle += stueck;
        t->fertig = stueck == 0;
        t->zuletzt = std::chrono::steady_clock::now();
        if (t->fertig) transfers.erase(t);
    }

    void melden(bool ok) {
        std::lock_guard s(sperre);
        ergebnis = ok;
        if (ok) {
            besitz = !serviert.empty();
            inhalt = serviert;
        }
        antwort.notify_all();
    }

    // The server's time of a change to this window's property: the time the clipboard is taken at.
    void zeit_holen(std::vector<Zwischenablageformat> neu) {
        wartet_auf_zeit = std::move(neu);
        gewartet_seit = std::chrono::steady_clock::now();
        XChangeProperty(anzeige.get(), fenster, atom("KERBO_ZEIT"), XA_STRING, 8, PropModeAppend, nullptr, 0);
    }

    void zeit_bekommen(Time zeit) {
        std::vector<Zwischenablageformat> neu = std::move(*wartet_auf_zeit);
        wartet_auf_zeit.reset();
        const Atom clipboard = atom("CLIPBOARD");
        if (neu.empty()) {
            if (XGetSelectionOwner(anzeige.get(), clipboard) == fenster)
                XSetSelectionOwner(anzeige.get(), clipboard, None, zeit);
            serviert.clear();
            besitzzeit = CurrentTime;
            melden(true);
            return;
        }
        XSetSelectionOwner(anzeige.get(), clipboard, fenster, zeit);
        if (XGetSelectionOwner(anzeige.get(), clipboard) != fenster) {
            melden(false);
            return;
        }
        serviert = std::move(neu);
        besitzzeit = zeit;
        melden(true);
    }

    // Asks the clipboard manager to copy every offered target; false when there is nothing to hand over or no
    // manager to take it.
    bool uebergabe_beginnen() {
        if (serviert.empty() || besitzzeit == CurrentTime) return false;
        const Atom manager = atom("CLIPBOARD_MANAGER");
        if (XGetSelectionOwner(anzeige.get(), manager) == None) return false;
        std::vector<long> liste;
        for (const auto& [a, f] : ziele()) liste.push_back(static_cast<long>(a));
        XChangeProperty(anzeige.get(), fenster, atom("KERBO_UEBERGABE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(liste.data()), static_cast<int>(liste.size()));
        XConvertSelection(anzeige.get(), manager, atom("SAVE_TARGETS"), atom("KERBO_UEBERGABE"), fenster, besitzzeit);
        uebergabe_bis = std::chrono::steady_clock::now() + uebergabegrenze;
        return true;
    }

    void uebergabe_beenden() {
        uebergabe_bis.reset();
        std::lock_guard s(sperre);
        uebergeben = true;
        antwort.notify_all();
    }

    void ereignis(XEvent& e) {
        switch (e.type) {
            case SelectionRequest:
                anfrage(e.xselectionrequest);
                break;
            case SelectionNotify:
                if (uebergabe_bis && e.xselection.selection == atom("CLIPBOARD_MANAGER")) uebergabe_beenden();
                break;
            case SelectionClear:
                if (e.xselectionclear.selection == atom("CLIPBOARD")) {
                    serviert.clear();
                    besitzzeit = CurrentTime;
                    std::lock_guard s(sperre);
                    besitz = false;
                    inhalt.clear();
                }
                break;
            case PropertyNotify:
                if (e.xproperty.window == fenster && e.xproperty.atom == atom("KERBO_ZEIT") && wartet_auf_zeit)
                    zeit_bekommen(e.xproperty.time);
                else if (e.xproperty.state == PropertyDelete)
                    naechstes_stueck(e.xproperty.window, e.xproperty.atom);
                break;
            default:
                break;
        }
    }

    void schleife() {
        Display* d = anzeige.get();
        for (;;) {
            std::optional<std::vector<Zwischenablageformat>> neu;
            bool uebergabe_jetzt = false;
            {
                std::lock_guard s(sperre);
                if (ende || uebergeben) return;
                neu = std::move(auftrag);
                auftrag.reset();
                uebergabe_jetzt = uebergabe && !uebergabe_bis;
            }
            if (neu) zeit_holen(std::move(*neu));
            if (uebergabe_jetzt && !uebergabe_beginnen()) {
                uebergabe_beenden();
                continue;
            }
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                ereignis(e);
            }
            const auto jetzt = std::chrono::steady_clock::now();
            if (wartet_auf_zeit && jetzt - gewartet_seit > zeitgrenze) {
                wartet_auf_zeit.reset();
                melden(false);
            }
            std::erase_if(transfers, [&](const Transfer& t) { return jetzt - t.zuletzt > transfergrenze; });
            if (uebergabe_bis && jetzt > *uebergabe_bis) {
                uebergabe_beenden();
                continue;
            }
            XFlush(d);
            if (anzeige_verloren(d)) {
                std::lock_guard s(sperre);
                besitz = false;
                inhalt.clear();
                if (!ergebnis && wartet_auf_zeit) ergebnis = false;
                uebergeben = true;
                antwort.notify_all();
                return;
            }
            pollfd warten[] = {{ConnectionNumber(d), POLLIN, 0}, {wecker, POLLIN, 0}};
            const bool zeitgebunden = wartet_auf_zeit || !transfers.empty() || uebergabe_bis;
            // Events the connection took in while an answer went out wait in its queue, not on its socket: they are
            // handled before the thread sleeps, so that it need not look again now and then while it serves.
            if (XEventsQueued(d, QueuedAfterReading) > 0) continue;
            ::poll(warten, 2, zeitgebunden ? 20 : -1);
            if (warten[1].revents & POLLIN) {
                std::uint64_t wert = 0;
                [[maybe_unused]] const ssize_t n = ::read(wecker, &wert, sizeof wert);
            }
        }
    }
};

bool formatnamen_gleich(std::string_view a, std::string_view b) {
    const auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::ranges::equal(a, b, {}, klein, klein);
}

Auswahl::Auswahl(std::string anzeigename) : anzeigename_(std::move(anzeigename)) {}

Auswahl::~Auswahl() = default;

bool Auswahl::starten() {
    if (faden_) {
        std::lock_guard s(faden_->sperre);
        if (!anzeige_verloren(faden_->anzeige.get())) return true;
    }
    faden_.reset();
    auto neu = std::make_unique<Faden>();
    if (!neu->verbinden(anzeigename_)) return false;
    Faden* f = neu.get();
    neu->faden = std::thread([f] { f->schleife(); });
    faden_ = std::move(neu);
    return true;
}

bool Auswahl::anbieten(std::vector<Zwischenablageformat> formate) {
    std::lock_guard s(sperre_);
    if (!starten()) return false;
    Faden& f = *faden_;
    std::unique_lock warten(f.sperre);
    f.ergebnis.reset();
    f.auftrag = std::move(formate);
    f.wecken();
    if (!f.antwort.wait_for(warten, zeitgrenze + std::chrono::seconds(1), [&] { return f.ergebnis.has_value(); }))
        return false;
    return *f.ergebnis;
}

void Auswahl::uebergeben() {
    std::lock_guard s(sperre_);
    if (!faden_) return;
    Faden& f = *faden_;
    {
        std::unique_lock warten(f.sperre);
        f.uebergabe = true;
        f.wecken();
        f.antwort.wait_for(warten, uebergabegrenze + std::chrono::seconds(1), [&] { return f.uebergeben; });
    }
    faden_.reset();
}

unsigned long Auswahl::fenster() {
    std::lock_guard s(sperre_);
    return faden_ ? faden_->fenster : 0;
}

std::optional<std::vector<Zwischenablageformat>> Auswahl::angebot() {
    std::lock_guard s(sperre_);
    if (!faden_) return std::nullopt;
    std::lock_guard inhalt(faden_->sperre);
    if (!faden_->besitz) return std::nullopt;
    return faden_->inhalt;
}

}  // namespace kerbo::plattform::x11
