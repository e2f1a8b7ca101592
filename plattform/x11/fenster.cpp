// The window in front on an X11 desktop and bringing a window back.
#include "plattform/x11/fenster.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "plattform/x11/anzeige.hpp"

namespace kerbo::plattform::x11 {
namespace {

using Uhrzeit = std::chrono::steady_clock::time_point;

}  // namespace

struct X11Fenster::Innen {
    std::string anzeigename;
    std::shared_ptr<const Vordergrundmeldung> meldung;
    std::mutex sperre;
    Anzeige anzeige;
    Window wurzel = None;
    Window zeitfenster = None;
    Atom aktiv_atom = None, pid_atom = None, zeit_atom = None;
    // The window in front and its process, as last read; read anew after a change was announced.
    bool veraltet = true;
    Window aktiv = None;
    std::uint32_t aktiv_pid = 0;
    // The stream's count of announcements when the window in front was last read.
    std::optional<std::uint64_t> gesehen;

    Display* d() const { return anzeige.get(); }

    bool verbinden() {
        if (anzeige && !anzeige_verloren(d())) return true;
        anzeige = anzeige_oeffnen(anzeigename);
        veraltet = true;
        aktiv = None;
        if (!anzeige) return false;
        wurzel = DefaultRootWindow(d());
        aktiv_atom = XInternAtom(d(), "_NET_ACTIVE_WINDOW", False);
        pid_atom = XInternAtom(d(), "_NET_WM_PID", False);
        zeit_atom = XInternAtom(d(), "KERBO_ZEIT", False);
        XSelectInput(d(), wurzel, PropertyChangeMask);
        XSetWindowAttributes attribute{};
        attribute.event_mask = PropertyChangeMask;
        zeitfenster = XCreateWindow(d(), wurzel, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                    CWEventMask, &attribute);
        return true;
    }

    void ereignis(const XEvent& e) {
        if (e.type != PropertyNotify) return;
        if ((e.xproperty.window == wurzel && e.xproperty.atom == aktiv_atom) ||
            (e.xproperty.window == aktiv && e.xproperty.atom == pid_atom))
            veraltet = true;
    }

    // What the server already sent, without asking it anything.
    void ereignisse_lesen() {
        while (XEventsQueued(d(), QueuedAfterReading) > 0) {
            XEvent e;
            XNextEvent(d(), &e);
            ereignis(e);
        }
    }

    std::optional<unsigned long> kardinal(Window w, Atom eigenschaft, Atom typ_soll) {
        Atom typ = None;
        int format = 0;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        const int ergebnis =
            XGetWindowProperty(d(), w, eigenschaft, 0, 1, False, typ_soll, &typ, &format, &anzahl, &rest, &daten);
        std::optional<unsigned long> wert;
        if (ergebnis == Success && typ == typ_soll && format == 32 && anzahl == 1 && daten != nullptr)
            wert = static_cast<unsigned long>(*reinterpret_cast<const long*>(daten));
        if (daten != nullptr) XFree(daten);
        return wert;
    }

    std::uint32_t pid_lesen(Window w) {
        return static_cast<std::uint32_t>(kardinal(w, pid_atom, XA_CARDINAL).value_or(0));
    }

    // Connected, and the window in front as last read. While the stream passes the announcements on and none came
    // since, that is the window in front still; its process is told by the window itself, so a window that has
    // told none yet is asked again.
    bool bereit() {
        const std::optional<std::uint64_t> stand = meldung ? meldung->stand() : std::nullopt;
        // A lost server ends the stream too, which then passes nothing on.
        if (stand && stand == gesehen && anzeige && (aktiv == None || aktiv_pid != 0)) return true;
        if (!verbinden()) return false;
        // The stream may have read the announcement before this connection did.
        if (stand != gesehen) veraltet = true;
        gesehen = stand;
        auffrischen();
        return true;
    }

    void auffrischen() {
        ereignisse_lesen();
        if (!veraltet) return;
        veraltet = false;
        aktiv = static_cast<Window>(kardinal(wurzel, aktiv_atom, XA_WINDOW).value_or(None));
        aktiv_pid = 0;
        if (aktiv == None) return;
        // A process told after the window came to the front is announced too.
        XSelectInput(d(), aktiv, PropertyChangeMask);
        aktiv_pid = pid_lesen(aktiv);
    }

    // Waits for events until the predicate holds; false at the time.
    template <class Bedingung>
    bool warten(Uhrzeit bis, Bedingung&& erfuellt) {
        for (;;) {
            while (XPending(d()) > 0) {
                XEvent e;
                XNextEvent(d(), &e);
                ereignis(e);
                if (erfuellt(e)) return true;
            }
            if (anzeige_verloren(d())) return false;
            const auto rest = std::chrono::ceil<std::chrono::milliseconds>(bis - std::chrono::steady_clock::now());
            if (rest.count() <= 0) return false;
            pollfd p{ConnectionNumber(d()), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(rest.count(), 20)));
        }
    }

    // The server's time now: the time of a change to a property of our own.
    std::optional<Time> serverzeit(Uhrzeit bis) {
        XChangeProperty(d(), zeitfenster, zeit_atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XFlush(d());
        Time zeit = CurrentTime;
        const bool da = warten(bis, [&](const XEvent& e) {
            if (e.type != PropertyNotify || e.xproperty.window != zeitfenster) return false;
            zeit = e.xproperty.time;
            return true;
        });
        if (!da) return std::nullopt;
        return zeit;
    }
};

X11Fenster::X11Fenster(std::string anzeigename, std::shared_ptr<const Vordergrundmeldung> meldung)
    : innen_(std::make_unique<Innen>()), eigene_pid_(static_cast<std::uint32_t>(::getpid())) {
    innen_->anzeigename = std::move(anzeigename);
    innen_->meldung = std::move(meldung);
}

X11Fenster::~X11Fenster() = default;

std::optional<Fensterkennung> X11Fenster::vorn() {
    Innen& i = *innen_;
    std::lock_guard sperre(i.sperre);
    if (!i.bereit()) return std::nullopt;
    if (i.aktiv == None) return std::nullopt;
    return static_cast<Fensterkennung>(i.aktiv);
}

std::uint32_t X11Fenster::prozess(Fensterkennung fenster) {
    Innen& i = *innen_;
    std::lock_guard sperre(i.sperre);
    if (!i.bereit()) return 0;
    if (fenster == i.aktiv && i.aktiv != None) return i.aktiv_pid;
    return i.pid_lesen(static_cast<Window>(fenster));
}

std::optional<std::string> X11Fenster::programmpfad(std::uint32_t pid) {
    std::error_code fehler;
    std::string pfad = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", fehler).string();
    if (fehler || pfad.empty()) return std::nullopt;
    // The executable was replaced or removed since the process started; its name is still the one it ran as.
    constexpr std::string_view geloescht = " (deleted)";
    if (pfad.ends_with(geloescht)) pfad.resize(pfad.size() - geloescht.size());
    return pfad;
}

bool X11Fenster::nach_vorn(Fensterkennung fenster) {
    Innen& i = *innen_;
    std::lock_guard sperre(i.sperre);
    if (!i.verbinden()) return false;
    const Uhrzeit bis = std::chrono::steady_clock::now() + vorngrenze;
    const std::optional<Time> zeit = i.serverzeit(bis);
    if (!zeit) return false;
    i.auffrischen();
    const Window ziel = static_cast<Window>(fenster);
    if (i.aktiv == ziel) return true;

    XEvent nachricht{};
    nachricht.xclient.type = ClientMessage;
    nachricht.xclient.window = ziel;
    nachricht.xclient.message_type = i.aktiv_atom;
    nachricht.xclient.format = 32;
    nachricht.xclient.data.l[0] = 2;  // asked for by a tool acting for the user
    nachricht.xclient.data.l[1] = static_cast<long>(*zeit);
    nachricht.xclient.data.l[2] = static_cast<long>(i.aktiv);
    XSendEvent(i.d(), i.wurzel, False, SubstructureRedirectMask | SubstructureNotifyMask, &nachricht);
    XFlush(i.d());

    const bool vorne = i.warten(bis, [&](const XEvent& e) {
        if (e.type != PropertyNotify || e.xproperty.window != i.wurzel || e.xproperty.atom != i.aktiv_atom)
            return false;
        return i.kardinal(i.wurzel, i.aktiv_atom, XA_WINDOW).value_or(None) == ziel;
    });
    return vorne;
}

std::uint32_t X11Fenster::eigene_pid() {
    return eigene_pid_;
}

}  // namespace kerbo::plattform::x11
