// Figures of the desktop program on a virtual desktop (run it inside scripts/desktop, as bench/oberflaeche/fenster
// does), each beside a floor measured in the same run: the bridge round trip of a small command beside a bare
// message round trip; hotkey press to the search page on the screen (hidden window and first build) beside a bare
// GTK window shown by the same key; process start to the first page on the screen beside a bare GTK program and a
// bare web view; and the memory (PSS) each further window adds beside a bare GTK window's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/huelle/anwendung.hpp"
#include "app/huelle/fenster.hpp"
#include "app/oberflaeche/gtk_huelle.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/programm.hpp"
#include "app/start/einrichten.hpp"
#include "bench/oberflaeche/pss.hpp"
#include "tests/gemeinsam/prozess.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/oberflaeche/buehne.hpp"
#include "tests/oberflaeche/traywaechter.hpp"

namespace kerbo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

constexpr auto grenze = 30s;

double sekunden(Uhr::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs the main loop until the condition holds or the bound passes; a timer keeps it turning.
bool warten(const std::function<bool()>& bedingung) {
    const auto ende = Uhr::now() + grenze;
    const guint wecker = g_timeout_add(
        20, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool erfuellt = bedingung();
    while (!erfuellt && Uhr::now() < ende) {
        g_main_context_iteration(nullptr, TRUE);
        erfuellt = bedingung();
    }
    g_source_remove(wecker);
    return erfuellt;
}

// Errors on the watch's own connection (a window gone between two requests) are expected; any other connection's
// go on to the handler GTK set.
Display* eigene_anzeige = nullptr;
XErrorHandler voriger_handler = nullptr;
int x_fehler_uebergehen(Display* anzeige, XErrorEvent* fehler) {
    if (anzeige == eigene_anzeige || voriger_handler == nullptr) return 0;
    return voriger_handler(anzeige, fehler);
}

// Times of the iterations: their median and 95th percentile go beside the mean as counters.
class Zeiten {
  public:
    void dazu(benchmark::State& state, double s) {
        werte_.push_back(s);
        state.SetIterationTime(s);
    }
    void melden(benchmark::State& state, double einheit, const char* name) {
        if (werte_.empty()) return;
        std::ranges::sort(werte_);
        state.counters[std::string("median_") + name] = werte_[werte_.size() / 2] * einheit;
        state.counters[std::string("p95_") + name] =
            werte_[std::min(werte_.size() - 1, werte_.size() * 95 / 100)] * einheit;
    }

  private:
    std::vector<double> werte_;
};

// Watches windows on a connection of its own and tells when one shows content on the screen: mapped, with more
// colours than a blank or single-colour area has (text is drawn with smoothed edges).
class Zeichenwache {
  public:
    Zeichenwache() {
        anzeige_ = XOpenDisplay(nullptr);
        int fehlerbasis = 0;
        if (anzeige_ == nullptr || !XDamageQueryExtension(anzeige_, &schadensbasis_, &fehlerbasis)) std::abort();
        eigene_anzeige = anzeige_;
        voriger_handler = XSetErrorHandler(x_fehler_uebergehen);
    }
    ~Zeichenwache() {
        XSetErrorHandler(voriger_handler);
        eigene_anzeige = nullptr;
        XCloseDisplay(anzeige_);
    }

    Display* anzeige() const { return anzeige_; }
    int fd() const { return ConnectionNumber(anzeige_); }

    void beobachten(Window fenster) {
        if (schaeden_.contains(fenster)) return;
        schaeden_[fenster] = XDamageCreate(anzeige_, fenster, XDamageReportNonEmpty);
        XSelectInput(anzeige_, fenster, StructureNotifyMask);
        XFlush(anzeige_);
        pruefen(fenster);
    }
    void vergessen() {
        for (const auto& [fenster, schaden] : schaeden_) XDamageDestroy(anzeige_, schaden);
        schaeden_.clear();
        gezeigt_.reset();
        XSync(anzeige_, False);
        while (XPending(anzeige_) > 0) {
            XEvent e;
            XNextEvent(anzeige_, &e);
        }
    }
    // Works through what the server reported; the moment a watched window first showed content, if it has.
    std::optional<Uhr::time_point> pumpen() {
        while (XPending(anzeige_) > 0) {
            XEvent e;
            XNextEvent(anzeige_, &e);
            if (e.type == schadensbasis_ + XDamageNotify) {
                const auto& s = reinterpret_cast<const XDamageNotifyEvent&>(e);
                XDamageSubtract(anzeige_, s.damage, None, None);
                pruefen(s.drawable);
            } else if (e.type == MapNotify) {
                pruefen(e.xmap.window);
            } else if (rueckruf_) {
                rueckruf_(e);
            }
        }
        return gezeigt_;
    }
    void andere_ereignisse(std::function<void(const XEvent&)> rueckruf) { rueckruf_ = std::move(rueckruf); }

    bool sichtbar(Window fenster) const {
        XWindowAttributes a;
        return XGetWindowAttributes(anzeige_, fenster, &a) && a.map_state == IsViewable;
    }

  private:
    void pruefen(Window fenster) {
        if (gezeigt_ || !schaeden_.contains(fenster)) return;
        XWindowAttributes a;
        if (!XGetWindowAttributes(anzeige_, fenster, &a) || a.map_state != IsViewable) return;
        XImage* bild = XGetImage(anzeige_, fenster, 0, 0, static_cast<unsigned>(a.width),
                                 static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (bild == nullptr) return;
        std::set<unsigned long> farben;
        for (int y = 0; y < a.height && farben.size() <= 8; y += 2) {
            for (int x = 0; x < a.width && farben.size() <= 8; ++x) farben.insert(XGetPixel(bild, x, y));
        }
        XDestroyImage(bild);
        if (farben.size() > 8) gezeigt_ = Uhr::now();
    }

    Display* anzeige_ = nullptr;
    int schadensbasis_ = 0;
    std::map<Window, Damage> schaeden_;
    std::optional<Uhr::time_point> gezeigt_;
    std::function<void(const XEvent&)> rueckruf_;
};

int webprozesse = 0;

// The shell with the dispatcher and a store on temporary folders, in this process; built once, as GTK wants.
struct Buehne {
    Buehne() {
        fs::create_directories(ordner / "Texte");
        ordner.datei("konfig/einstellungen.json", R"({"erster_start_erledigt": true})");
        kern = app::Kern::kern_anlegen(ordner / "konfig", [this](std::string_view name) -> std::optional<std::string> {
            if (name == "KERBO_BASIS") return (ordner / "Texte").string();
            if (name == "HOME") return (ordner / "heim").string();
            return std::nullopt;
        });
        app.registrieren(kern);
        test::huelle_verbinden(*huelle, app);
    }

    std::expected<std::string, std::string> skript(const std::string& label, const std::string& rumpf) {
        std::optional<std::expected<std::string, std::string>> ergebnis;
        huelle->skript_ausfuehren(label, rumpf, [&](auto wert) { ergebnis = std::move(wert); });
        if (!warten([&] { return ergebnis.has_value(); })) return std::unexpected("no result in time");
        return *ergebnis;
    }

    // Shows the window and waits until its page has loaded, its fonts are there and it has drawn twice.
    bool oeffnen(const std::string& label) {
        app::fenster_zeigen(app, label);
        return warten([&] {
            const auto bereit = skript(label,
                                       "if (document.readyState !== 'complete' || typeof kerboBruecke !== 'object')"
                                       " return false; await document.fonts.ready;"
                                       " await new Promise((r) => requestAnimationFrame(() =>"
                                       " requestAnimationFrame(r))); return true;");
            return bereit && *bereit == "true";
        });
    }

    Window xid(const std::string& label) {
        GtkWidget* gefunden = nullptr;
        GList* liste = gtk_window_list_toplevels();
        for (GList* l = liste; l != nullptr; l = l->next) {
            const char* rolle = gtk_window_get_role(GTK_WINDOW(l->data));
            if (rolle != nullptr && label == rolle) gefunden = GTK_WIDGET(l->data);
        }
        g_list_free(liste);
        if (gefunden == nullptr || gtk_widget_get_window(gefunden) == nullptr) return None;
        return gdk_x11_window_get_xid(gtk_widget_get_window(gefunden));
    }

    test::TempOrdner ordner;
    std::shared_ptr<app::Kern> kern;
    std::shared_ptr<app::GtkHuelle> huelle = std::make_shared<app::GtkHuelle>(test::mit_fenstermodul());
    app::Anwendung app{huelle};
};

Buehne& buehne() {
    static Buehne b;
    return b;
}

// A plain GTK window with a line of text: the floor of the windows with a page.
GtkWidget* blankes_fenster(const char* rolle) {
    GtkWidget* fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_role(GTK_WINDOW(fenster), rolle);
    gtk_window_set_default_size(GTK_WINDOW(fenster), 640, 440);
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(text), "<span size='xx-large'>Suchen und einsetzen</span>");
    gtk_container_add(GTK_CONTAINER(fenster), text);
    gtk_widget_show(text);
    return fenster;
}

// --- Memory -----------------------------------------------------------------------------------------------------

void pss_lesen(benchmark::State& state, const char* name, long kib) {
    state.counters[name] = benchmark::Counter(static_cast<double>(kib) / 1024.0);
}

// The program's PSS with its web processes before any window, after the first window and after each further one;
// the floor is what a bare GTK window adds.
void BM_FensterSpeicher(benchmark::State& state) {
    Buehne& b = buehne();
    const pid_t ich = ::getpid();
    for (auto _ : state) {
        const long ohne = bench::pss_kib(ich, &webprozesse);
        GtkWidget* blank = blankes_fenster("blank");
        gtk_widget_show_all(blank);
        gdk_display_sync(gdk_display_get_default());
        warten([&] { return gtk_widget_get_mapped(blank); });
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        const long mit_blank = bench::pss_kib(ich, &webprozesse);
        gtk_widget_destroy(blank);

        if (!b.oeffnen("haupt")) state.SkipWithError("haupt did not load");
        const long erstes = bench::pss_kib(ich, &webprozesse);
        long vorher = erstes;
        std::vector<long> zuwachs;
        for (const std::string label : {"einstellungen", "ueber", "suche", "eingabe"}) {
            if (!b.oeffnen(label)) state.SkipWithError((label + " did not load").c_str());
            const long jetzt = bench::pss_kib(ich, &webprozesse);
            zuwachs.push_back(jetzt - vorher);
            pss_lesen(state, ("+" + label + "_MiB").c_str(), jetzt - vorher);
            vorher = jetzt;
        }
        pss_lesen(state, "before_MiB", ohne);
        pss_lesen(state, "first_window_MiB", erstes - ohne);
        pss_lesen(state, "further_mean_MiB", (vorher - erstes) / static_cast<long>(zuwachs.size()));
        pss_lesen(state, "further_max_MiB", *std::ranges::max_element(zuwachs));
        pss_lesen(state, "floor_bare_gtk_MiB", mit_blank - ohne);
        state.counters["web_processes"] = webprozesse;
        for (const std::string label : {"haupt", "einstellungen", "ueber", "suche", "eingabe"})
            b.huelle->fenster_schliessen(label);
        warten([&] { return b.huelle->fenster_labels().empty(); });
    }
}

// --- Bridge -----------------------------------------------------------------------------------------------------

// Round trips timed in the page: the page's clock is coarse, so a batch of them is timed and the iteration's time
// is their mean; the batches' median is reported.
void bruecke(benchmark::State& state, const std::string& aufruf) {
    Buehne& b = buehne();
    if (!b.huelle->fenster_existiert("ueber") && !b.oeffnen("ueber")) state.SkipWithError("ueber did not load");
    constexpr int anzahl = 200;
    const std::string rumpf = "const t = performance.now(); for (let i = 0; i < " + std::to_string(anzahl) +
                              "; ++i) { " + aufruf + "; } return performance.now() - t;";
    Zeiten zeiten;
    for (auto _ : state) {
        const auto dauer = b.skript("ueber", rumpf);
        if (!dauer) {
            state.SkipWithError(dauer.error().c_str());
            break;
        }
        zeiten.dazu(state, std::stod(*dauer) / 1000.0 / anzahl);
    }
    zeiten.melden(state, 1e6, "us");
}

void BM_BrueckeBefehl(benchmark::State& state) {
    bruecke(state, "await kerboBruecke.invoke('version')");
}
// The floor: the same message channel, answered at once by the shell without the dispatcher.
void BM_BrueckeBoden(benchmark::State& state) {
    bruecke(state, "await window.webkit.messageHandlers.kerbo.postMessage(0)");
}

// --- Hotkey -----------------------------------------------------------------------------------------------------

enum class Tastenfall { versteckt, erstbau, boden };

// Key presses the X server handed to this process, whoever takes them.
int druecke_angekommen = 0;
GdkFilterReturn druecke_zaehlen(GdkXEvent* roh, GdkEvent*, gpointer) {
    if (static_cast<XEvent*>(roh)->type == KeyPress) ++druecke_angekommen;
    return GDK_FILTER_CONTINUE;
}

// Sends the hotkey as the keyboard would and times it to the window on the screen.
void taste(benchmark::State& state, Tastenfall fall) {
    Buehne& b = buehne();
    static bool registriert = false;
    if (!registriert) {
        registriert = b.huelle->tastenkombination_registrieren("Ctrl+Shift+Space").has_value();
        if (!registriert) {
            state.SkipWithError("the hotkey cannot be registered");
            return;
        }
    }
    GtkWidget* blank = fall == Tastenfall::boden ? blankes_fenster("blank") : nullptr;
    b.huelle->tastenhandler_setzen([&](const std::string& kombination, app::Tastenzustand zustand) {
        if (blank != nullptr) {
            if (zustand == app::Tastenzustand::gedrueckt) gtk_window_present(GTK_WINDOW(blank));
        } else {
            app::tastenkombination_gedrueckt(b.app, kombination, zustand);
        }
    });
    int nicht_zugestellt = 0;
    Zeichenwache wache;
    const guint quelle = g_unix_fd_add(
        wache.fd(), G_IO_IN, +[](gint, GIOCondition, gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    Display* x = wache.anzeige();
    const KeyCode strg = XKeysymToKeycode(x, XK_Control_L);
    const KeyCode umschalt = XKeysymToKeycode(x, XK_Shift_L);
    const KeyCode leer = XKeysymToKeycode(x, XK_space);

    const auto fenster = [&]() -> Window {
        if (blank != nullptr) {
            return gtk_widget_get_window(blank) ? gdk_x11_window_get_xid(gtk_widget_get_window(blank)) : None;
        }
        return b.xid("suche");
    };
    Zeiten zeiten;
    for (auto _ : state) {
        // Before each press: the window hidden (or gone, for the first build), its last drawing off the screen.
        if (fall == Tastenfall::versteckt && !b.huelle->fenster_existiert("suche") && !b.oeffnen("suche"))
            state.SkipWithError("suche did not load");
        if (fall == Tastenfall::boden && !gtk_widget_get_realized(blank)) gtk_widget_realize(blank);
        if (fall == Tastenfall::erstbau) {
            b.huelle->fenster_schliessen("suche");
            warten([&] { return !b.huelle->fenster_existiert("suche"); });
        } else if (blank != nullptr) {
            gtk_widget_hide(blank);
        } else {
            b.huelle->fenster_verbergen("suche");
        }
        gdk_display_sync(gdk_display_get_default());
        wache.vergessen();
        if (const Window w = fenster(); w != None) {
            warten([&] { return !wache.sichtbar(w); });
            wache.beobachten(w);
        }

        auto t0 = Uhr::now();
        const auto druecken = [&] {
            t0 = Uhr::now();
            XTestFakeKeyEvent(x, strg, True, CurrentTime);
            XTestFakeKeyEvent(x, umschalt, True, CurrentTime);
            XTestFakeKeyEvent(x, leer, True, CurrentTime);
            XTestFakeKeyEvent(x, leer, False, CurrentTime);
            XTestFakeKeyEvent(x, umschalt, False, CurrentTime);
            XTestFakeKeyEvent(x, strg, False, CurrentTime);
            XFlush(x);
        };
        const int vorher = druecke_angekommen;
        druecken();
        std::optional<Uhr::time_point> gezeigt;
        const bool da = warten([&] {
            // A press the server never handed to this process (the window manager held the keyboard for a moment)
            // is sent again and timed from then; the shell is not at fault for it.
            if (druecke_angekommen == vorher && Uhr::now() - t0 > 2s) {
                ++nicht_zugestellt;
                druecken();
            }
            if (const Window w = fenster(); w != None) wache.beobachten(w);
            gezeigt = wache.pumpen();
            return gezeigt.has_value();
        });
        if (!da) {
            state.SkipWithError("the window did not show");
            break;
        }
        zeiten.dazu(state, sekunden(*gezeigt - t0));
    }
    zeiten.melden(state, 1e3, "ms");
    state.counters["presses_sent_again"] = nicht_zugestellt;
    g_source_remove(quelle);
    b.huelle->tastenhandler_setzen({});
    if (blank != nullptr) gtk_widget_destroy(blank);
}

void BM_TasteSucheVersteckt(benchmark::State& state) {
    taste(state, Tastenfall::versteckt);
}
void BM_TasteSucheErstbau(benchmark::State& state) {
    taste(state, Tastenfall::erstbau);
}
void BM_TasteBoden(benchmark::State& state) {
    taste(state, Tastenfall::boden);
}

// --- Process start ----------------------------------------------------------------------------------------------

std::string eigenes_programm;

// Starts a program on folders of its own and times it to its first window with content on the screen. From rest:
// the program starts with its first start done, and once its tray is ready a second launch asks it for its main
// window; the time runs from that launch. With a floor, every iteration starts the floor's program too, in turn, and
// the medians of both and their ratio are reported.
void start(benchmark::State& state, std::vector<std::string> argv, bool aus_ruhe = false,
           std::vector<std::string> boden = {}) {
    test::TempOrdner ordner;
    // Else the first start is not done: the program opens its first-start window at the end of its setup.
    ordner.datei("config/" + std::string(app::anwendungskennung) + "/einstellungen.json",
                 aus_ruhe ? R"({"erster_start_erledigt": true})" : "{}");
    fs::create_directories(ordner / "Texte");
    fs::create_directories(ordner / "laufzeit");
    fs::permissions(ordner / "laufzeit", fs::perms::owner_all);
    const auto zeiger = [](std::vector<std::string>& texte) {
        std::vector<char*> zeiger;
        for (auto& t : texte) zeiger.push_back(t.data());
        zeiger.push_back(nullptr);
        return zeiger;
    };
    std::vector<std::string> env_texte = test::umgebung_ueberlagert({
        {"HOME", ordner.pfad().string()},
        {"XDG_CONFIG_HOME", (ordner / "config").string()},
        {"XDG_STATE_HOME", (ordner / "state").string()},
        {"XDG_DATA_HOME", (ordner / "data").string()},
        {"XDG_CACHE_HOME", (ordner / "cache").string()},
        {"XDG_RUNTIME_DIR", (ordner / "laufzeit").string()},
        // A base folder from the environment only at rest: else the first-start window is what the user meets.
        {"KERBO_BASIS", aus_ruhe ? (ordner / "Texte").string() : ""},
    });
    const std::vector<char*> envp = zeiger(env_texte);
    const std::vector<char*> args = zeiger(argv);
    const std::vector<char*> boden_args = zeiger(boden);

    Zeichenwache wache;
    Display* x = wache.anzeige();
    const Window wurzel = DefaultRootWindow(x);
    const Atom liste = XInternAtom(x, "_NET_CLIENT_LIST", False);
    const Atom pid_atom = XInternAtom(x, "_NET_WM_PID", False);
    XSelectInput(x, wurzel, PropertyChangeMask);
    pid_t kind = 0;
    // New windows of the started program (by the pid it puts on them) are watched as the window manager lists them.
    const auto neue_fenster = [&] {
        Atom typ;
        int format;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        if (XGetWindowProperty(x, wurzel, liste, 0, 1024, False, XA_WINDOW, &typ, &format, &anzahl, &rest, &daten) !=
                Success ||
            daten == nullptr)
            return;
        const auto* fenster = reinterpret_cast<const Window*>(daten);
        for (unsigned long i = 0; i < anzahl; ++i) {
            unsigned char* p = nullptr;
            unsigned long n = 0;
            if (XGetWindowProperty(x, fenster[i], pid_atom, 0, 1, False, XA_CARDINAL, &typ, &format, &n, &rest, &p) ==
                    Success &&
                p != nullptr) {
                if (n == 1 && static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(p)) == kind)
                    wache.beobachten(fenster[i]);
                XFree(p);
            }
        }
        XFree(daten);
    };
    wache.andere_ereignisse([&](const XEvent& e) {
        if (e.type == PropertyNotify && e.xproperty.atom == liste) neue_fenster();
    });

    std::optional<test::Traywaechter> waechter;
    if (aus_ruhe) waechter.emplace();
    const auto einmal = [&](const std::vector<char*>& args, bool ruhe) -> std::optional<double> {
        wache.vergessen();
        auto t0 = Uhr::now();
        kind = ::fork();
        if (kind == 0) {
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        if (ruhe) {
            if (!waechter->warten_auf(kind, grenze)) {
                ::kill(kind, SIGTERM);
                ::waitpid(kind, nullptr, 0);
                return std::nullopt;
            }
            t0 = Uhr::now();
            const pid_t zweiter = ::fork();
            if (zweiter == 0) {
                ::execve(args[0], args.data(), envp.data());
                ::_exit(127);
            }
            ::waitpid(zweiter, nullptr, 0);
        }
        std::optional<Uhr::time_point> gezeigt;
        while (!gezeigt && Uhr::now() - t0 < grenze) {
            fd_set lesbar;
            FD_ZERO(&lesbar);
            FD_SET(wache.fd(), &lesbar);
            timeval warte{0, 100000};
            if (XPending(x) == 0) ::select(wache.fd() + 1, &lesbar, nullptr, nullptr, &warte);
            gezeigt = wache.pumpen();
        }
        ::kill(kind, SIGTERM);
        ::waitpid(kind, nullptr, 0);
        if (!gezeigt) return std::nullopt;
        return sekunden(*gezeigt - t0);
    };
    // Warm: the files the program reads are in the page cache before the first timed start.
    einmal(args, aus_ruhe);
    if (!boden.empty()) einmal(boden_args, false);
    Zeiten zeiten, bodenzeiten;
    for (auto _ : state) {
        const auto zeit = einmal(args, aus_ruhe);
        const auto bodenzeit = boden.empty() ? std::optional<double>(0) : einmal(boden_args, false);
        if (!zeit || !bodenzeit) {
            state.SkipWithError("no window showed");
            break;
        }
        // The floor first: the iteration's time is the last one set, the program's own.
        if (!boden.empty()) bodenzeiten.dazu(state, *bodenzeit);
        zeiten.dazu(state, *zeit);
    }
    zeiten.melden(state, 1e3, "ms");
    if (!boden.empty()) {
        bodenzeiten.melden(state, 1e3, "floor_ms");
        state.counters["ratio"] = state.counters["median_ms"].value / state.counters["median_floor_ms"].value;
    }
}

void BM_StartProgramm(benchmark::State& state) {
    start(state, {KERBO_PROGRAMM});
}
// The main window of the program at rest beside a bare web view program's first page, in turns.
void BM_StartProgrammAusRuhe(benchmark::State& state) {
    start(state, {KERBO_PROGRAMM}, true, {eigenes_programm, "--blanke-webansicht"});
}
void BM_StartBodenGtk(benchmark::State& state) {
    start(state, {eigenes_programm, "--blankes-fenster"});
}
void BM_StartBodenWebansicht(benchmark::State& state) {
    start(state, {eigenes_programm, "--blanke-webansicht"});
}

// The floors' own programs: a GTK window with a line of text, and one with a web view showing a line of text.
int bodenprogramm(bool webansicht) {
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    GtkWidget* fenster = nullptr;
    if (webansicht) {
        fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(fenster), 720, 760);
        GtkWidget* ansicht = webkit_web_view_new();
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(ansicht),
                                  "<!doctype html><h1>Willkommen</h1><p>Suchen und einsetzen</p>", nullptr);
        gtk_container_add(GTK_CONTAINER(fenster), ansicht);
    } else {
        fenster = blankes_fenster("blank");
    }
    g_signal_connect(fenster, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(fenster);
    gtk_main();
    return 0;
}

}  // namespace
}  // namespace kerbo

BENCHMARK(kerbo::BM_FensterSpeicher)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(kerbo::BM_BrueckeBefehl)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(kerbo::BM_BrueckeBoden)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(kerbo::BM_TasteSucheVersteckt)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(kerbo::BM_TasteSucheErstbau)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(kerbo::BM_TasteBoden)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(kerbo::BM_StartProgramm)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(kerbo::BM_StartProgrammAusRuhe)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(kerbo::BM_StartBodenGtk)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(kerbo::BM_StartBodenWebansicht)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    using namespace kerbo;
    if (argc > 1 && std::string_view(argv[1]) == "--blankes-fenster") return bodenprogramm(false);
    if (argc > 1 && std::string_view(argv[1]) == "--blanke-webansicht") return bodenprogramm(true);
    eigenes_programm = fs::read_symlink("/proc/self/exe").string();
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    // Before the shell's own filter, which takes the hotkey's events.
    gdk_window_add_filter(nullptr, druecke_zaehlen, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
