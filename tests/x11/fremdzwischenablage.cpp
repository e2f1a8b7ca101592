// Other programs' clipboards on the test desktop.
#include "tests/x11/fremdzwischenablage.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/gemeinsam/warten.hpp"
#include "tests/x11/auswahlleser.hpp"

namespace kerbo::x11test {
namespace {

// A window on a connection and thread of its own that owns one selection and answers its requests.
class Diener {
  public:
    using Anfrage = std::function<void(Diener&, const XSelectionRequestEvent&)>;

    Diener(const char* auswahl, Anfrage anfrage) : anfrage_(std::move(anfrage)) {
        // A requestor that gave up closes its window while pieces still go to it: a refused request, as other
        // programs of the desktop take it, not an end of the test process.
        static std::once_flag einmal;
        std::call_once(einmal, [] { XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); });
        d_ = XOpenDisplay(nullptr);
        if (d_ == nullptr) return;
        wecker_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        auswahl_ = atom(auswahl);
        XSetWindowAttributes attribute{};
        attribute.event_mask = PropertyChangeMask;
        w_ = XCreateWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                           CWEventMask, &attribute);
        // The selection is taken at a real time of the server, as programs do.
        XChangeProperty(d_, w_, atom("KERBO_ZEIT"), XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent e;
        do XNextEvent(d_, &e);
        while (e.type != PropertyNotify);
        XSetSelectionOwner(d_, auswahl_, w_, e.xproperty.time);
        besitzt_ = XGetSelectionOwner(d_, auswahl_) == w_;
        faden_ = std::thread([this] { schleife(); });
    }
    ~Diener() {
        if (faden_.joinable()) {
            ende_ = true;
            const std::uint64_t eins = 1;
            [[maybe_unused]] const ssize_t n = ::write(wecker_, &eins, sizeof eins);
            faden_.join();
        }
        if (wecker_ >= 0) ::close(wecker_);
        if (d_ != nullptr) XCloseDisplay(d_);
    }

    bool besitzt() const { return besitzt_; }
    bool verloren() const { return verloren_; }
    Display* d() const { return d_; }
    Atom atom(const std::string& name) { return XInternAtom(d_, name.c_str(), False); }

    void antworten(const XSelectionRequestEvent& a, Atom eigenschaft) {
        XSelectionEvent antwort{};
        antwort.type = SelectionNotify;
        antwort.requestor = a.requestor;
        antwort.selection = a.selection;
        antwort.target = a.target;
        antwort.time = a.time;
        antwort.property = eigenschaft;
        XSendEvent(d_, a.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&antwort));
    }

    // Puts the items of the bytes from the position into the property; Xlib takes 16- and 32-bit items as shorts
    // and longs.
    void setzen(Window w, Atom eigenschaft, Atom typ, int breite, const std::string& bytes, std::size_t von,
                std::size_t anzahl) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
        if (breite == 8) {
            XChangeProperty(d_, w, eigenschaft, typ, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data() + von), static_cast<int>(anzahl));
        } else if (breite == 16) {
            std::vector<short> items;
            for (std::size_t k = von; k + 2 <= von + anzahl; k += 2)
                items.push_back(static_cast<short>(byte(k) | (byte(k + 1) << 8)));
            XChangeProperty(d_, w, eigenschaft, typ, 16, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
        } else {
            std::vector<long> items;
            for (std::size_t k = von; k + 4 <= von + anzahl; k += 4)
                items.push_back(static_cast<long>(static_cast<unsigned long>(byte(k)) | (byte(k + 1) << 8) |
                                                  (byte(k + 2) << 16) |
                                                  (static_cast<unsigned long>(byte(k + 3)) << 24)));
            XChangeProperty(d_, w, eigenschaft, typ, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
        }
    }

    // Sends the target in pieces, one per deletion of the property; endlos: the last piece never comes.
    void stueckweise(Window w, Atom eigenschaft, Atom typ, int breite, std::string bytes, std::size_t stueck,
                     bool endlos) {
        XSelectInput(d_, w, PropertyChangeMask);
        const long groesse = static_cast<long>(endlos ? 1'000'000'000 : bytes.size());
        XChangeProperty(d_, w, eigenschaft, atom("INCR"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&groesse), 1);
        transfers_.push_back({w, eigenschaft, typ, breite, std::move(bytes), 0, stueck, endlos});
    }

  private:
    struct Transfer {
        Window w;
        Atom eigenschaft;
        Atom typ;
        int breite;
        std::string bytes;
        std::size_t stelle;
        std::size_t stueck;
        bool endlos;
    };

    void weiter(const XPropertyEvent& p) {
        const auto t = std::ranges::find_if(
            transfers_, [&](const Transfer& t) { return t.w == p.window && t.eigenschaft == p.atom; });
        if (t == transfers_.end()) return;
        if (t->endlos) {
            setzen(t->w, t->eigenschaft, t->typ, 8, "x", 0, 1);
            return;
        }
        const std::size_t anzahl = std::min(t->stueck, t->bytes.size() - t->stelle);
        setzen(t->w, t->eigenschaft, t->typ, t->breite, t->bytes, t->stelle, anzahl);
        t->stelle += anzahl;
        if (anzahl == 0) transfers_.erase(t);
    }

    void schleife() {
        while (!ende_) {
            while (XPending(d_) > 0) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type == SelectionRequest && e.xselectionrequest.selection == auswahl_)
                    anfrage_(*this, e.xselectionrequest);
                else if (e.type == SelectionClear)
                    verloren_ = true;
                else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete)
                    weiter(e.xproperty);
            }
            XFlush(d_);
            // The connection may have taken in events while a large piece was written, where polling its socket
            // does not see them: while pieces are out, look again now and then.
            pollfd warten[] = {{ConnectionNumber(d_), POLLIN, 0}, {wecker_, POLLIN, 0}};
            ::poll(warten, 2, transfers_.empty() ? -1 : 20);
        }
    }

    Anfrage anfrage_;
    Display* d_ = nullptr;
    Window w_ = None;
    Atom auswahl_ = None;
    int wecker_ = -1;
    bool besitzt_ = false;
    std::atomic<bool> verloren_ = false;
    std::atomic<bool> ende_ = false;
    std::vector<Transfer> transfers_;
    std::thread faden_;
};

}  // namespace

struct Fremdbesitzer::Innen {
    std::vector<Fremdziel> ziele;
    Verhalten verhalten;
    std::size_t stueck;
    std::optional<Diener> diener;

    void anfrage(Diener& d, const XSelectionRequestEvent& a) {
        if (verhalten == Verhalten::haengen) return;
        const Atom eigenschaft = a.property != None ? a.property : a.target;
        if (a.target == d.atom("TARGETS")) {
            std::vector<long> atome{static_cast<long>(d.atom("TARGETS"))};
            for (const Fremdziel& z : ziele) atome.push_back(static_cast<long>(d.atom(z.name)));
            XChangeProperty(d.d(), a.requestor, eigenschaft, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atome.data()), static_cast<int>(atome.size()));
            d.antworten(a, eigenschaft);
            return;
        }
        const auto z = std::ranges::find_if(ziele, [&](const Fremdziel& z) { return d.atom(z.name) == a.target; });
        if (z == ziele.end()) {
            d.antworten(a, None);
            return;
        }
        const Atom typ = d.atom(z->typ);
        if (verhalten == Verhalten::troepfeln || z->bytes.size() > stueck)
            d.stueckweise(a.requestor, eigenschaft, typ, z->breite, z->bytes, stueck,
                          verhalten == Verhalten::troepfeln);
        else
            d.setzen(a.requestor, eigenschaft, typ, z->breite, z->bytes, 0, z->bytes.size());
        d.antworten(a, eigenschaft);
    }
};

Fremdbesitzer::Fremdbesitzer(std::vector<Fremdziel> ziele, Verhalten verhalten, std::size_t stueck)
    : innen_(std::make_unique<Innen>()) {
    innen_->ziele = std::move(ziele);
    innen_->verhalten = verhalten;
    innen_->stueck = stueck;
    Innen* i = innen_.get();
    innen_->diener.emplace("CLIPBOARD", [i](Diener& d, const XSelectionRequestEvent& a) { i->anfrage(d, a); });
}

Fremdbesitzer::~Fremdbesitzer() = default;

bool Fremdbesitzer::besitzt() const {
    return innen_->diener->besitzt();
}

bool Fremdbesitzer::verloren() const {
    return innen_->diener->verloren();
}

bool Fremdbesitzer::verlust_abwarten() const {
    return test::warten_bis([this] { return verloren(); }, std::chrono::seconds(10));
}

struct Ersatzverwalter::Innen {
    std::optional<Diener> diener;
    std::mutex sperre;
    std::unique_ptr<Fremdbesitzer> kopie;
    std::atomic<int> uebernommen = 0;

    void anfrage(Diener& d, const XSelectionRequestEvent& a) {
        if (a.target != d.atom("SAVE_TARGETS")) {
            d.antworten(a, None);
            return;
        }
        // Another connection reads the clipboard while the program waits for the answer and serves it.
        std::vector<Fremdziel> ziele;
        if (const auto liste = auswahl_lesen("TARGETS"))
            for (const std::string& ziel : liste->atome) {
                if (ziel == "TARGETS" || ziel == "TIMESTAMP" || ziel == "MULTIPLE") continue;
                if (const auto gelesen = auswahl_lesen(ziel)) ziele.push_back({ziel, gelesen->typ, 8, gelesen->bytes});
            }
        {
            std::lock_guard s(sperre);
            kopie = std::make_unique<Fremdbesitzer>(std::move(ziele));
        }
        ++uebernommen;
        d.antworten(a, a.property);
    }
};

Ersatzverwalter::Ersatzverwalter() : innen_(std::make_unique<Innen>()) {
    Innen* i = innen_.get();
    innen_->diener.emplace("CLIPBOARD_MANAGER", [i](Diener& d, const XSelectionRequestEvent& a) { i->anfrage(d, a); });
}

Ersatzverwalter::~Ersatzverwalter() {
    innen_->diener.reset();
}

bool Ersatzverwalter::bereit() const {
    return innen_->diener->besitzt();
}

int Ersatzverwalter::uebernommen() const {
    return innen_->uebernommen;
}

}  // namespace kerbo::x11test
