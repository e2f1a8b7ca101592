// The desktop shell on a virtual desktop: pages served from inside the program under their policy, the bridge
// both ways, window hints as the window manager sees them, the file choosers, showing a file, the start at log-on,
// and the program itself with its single instance.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/huelle/anwendung.hpp"
#include "app/huelle/fenster.hpp"
#include "app/oberflaeche/gtk_huelle.hpp"
#include "app/oberflaeche/seitenrichtlinie.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/programm.hpp"
#include "app/start/einrichten.hpp"
#include "kern/json.hpp"
#include "kern/sprache.hpp"
#include "tests/gemeinsam/prozess.hpp"
#include "tests/gemeinsam/prozessbaum.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/gemeinsam/warten.hpp"
#include "tests/oberflaeche/buehne.hpp"

// Last: the X11 headers define names (None, Bool) that the test library uses.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include "tests/x11/anzeige.hpp"

namespace kerbo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough never to be reached when the desktop behaves; only a failing test waits that long.
constexpr auto grenze = 30s;

// Runs the main loop until the condition holds or the bound passes; a short timer keeps the loop turning.
bool warten(const std::function<bool()>& bedingung) {
    const auto ende = std::chrono::steady_clock::now() + grenze;
    const guint wecker = g_timeout_add(
        20, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool erfuellt = bedingung();
    while (!erfuellt && std::chrono::steady_clock::now() < ende) {
        g_main_context_iteration(nullptr, TRUE);
        erfuellt = bedingung();
    }
    g_source_remove(wecker);
    return erfuellt;
}

// The toplevel window of a label (its role), or null.
GtkWidget* fenster_mit_label(const std::string& label) {
    GtkWidget* gefunden = nullptr;
    GList* liste = gtk_window_list_toplevels();
    for (GList* l = liste; l != nullptr; l = l->next) {
        const char* rolle = gtk_window_get_role(GTK_WINDOW(l->data));
        if (rolle != nullptr && label == rolle) gefunden = GTK_WIDGET(l->data);
    }
    g_list_free(liste);
    return gefunden;
}

// Presses of one key on the root window as the X server delivers them, its auto-repeats included. Counted by a
// filter set before any shell's own, so the shell taking the key does not hide it.
unsigned int gezaehlte_taste = 0;
int tastendruecke = 0;
GdkFilterReturn druecke_zaehlen(GdkXEvent* roh, GdkEvent*, gpointer) {
    const auto* ereignis = static_cast<XEvent*>(roh);
    if (ereignis->type == KeyPress && ereignis->xkey.keycode == gezaehlte_taste &&
        ereignis->xkey.window == DefaultRootWindow(ereignis->xkey.display)) {
        ++tastendruecke;
    }
    return GDK_FILTER_CONTINUE;
}

// Home, the XDG folders and the runtime folder of the test process in a temporary folder, set before GLib first
// reads them: nothing a test writes through GLib (an autostart entry, the tray image) lands in the real home.
class Heimordner : public testing::Environment {
  public:
    void SetUp() override {
        ordner_ = std::make_unique<test::TempOrdner>();
        for (const auto& [name, teil] :
             std::initializer_list<std::pair<const char*, const char*>>{{"HOME", "heim"},
                                                                        {"XDG_CONFIG_HOME", "heim/.config"},
                                                                        {"XDG_DATA_HOME", "heim/.local/share"},
                                                                        {"XDG_STATE_HOME", "heim/.local/state"},
                                                                        {"XDG_CACHE_HOME", "heim/.cache"},
                                                                        {"XDG_RUNTIME_DIR", "laufzeit"}}) {
            fs::create_directories(*ordner_ / teil);
            ::setenv(name, (*ordner_ / teil).c_str(), 1);
        }
        fs::permissions(*ordner_ / "laufzeit", fs::perms::owner_all);
    }
    void TearDown() override { ordner_.reset(); }

  private:
    std::unique_ptr<test::TempOrdner> ordner_;
};
testing::Environment* const heimordner = testing::AddGlobalTestEnvironment(new Heimordner);

class Oberflaeche : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        gdk_set_allowed_backends("x11");
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        gdk_window_add_filter(nullptr, druecke_zaehlen, nullptr);
    }

    explicit Oberflaeche(app::GtkEinstellungen einstellungen = test::mit_fenstermodul())
        : huelle_(std::make_shared<app::GtkHuelle>(std::move(einstellungen))) {
        fs::create_directories(basis_);
        ordner_.datei("konfig/einstellungen.json", R"({"erster_start_erledigt": true})");
        kern_ =
            app::Kern::kern_anlegen(ordner_ / "konfig", [this](std::string_view name) -> std::optional<std::string> {
                if (name == "KERBO_BASIS") return basis_.string();
                if (name == "HOME") return (ordner_ / "heim").string();
                return std::nullopt;
            });
        app_.registrieren(kern_);
        test::huelle_verbinden(*huelle_, app_);
    }

    ~Oberflaeche() override {
        for (const auto& label : huelle_->fenster_labels()) huelle_->fenster_schliessen(label);
        // The windows leave the screen before the next test looks at it.
        gdk_display_sync(gdk_display_get_default());
        app_.laeufer().warten_bis_leer(grenze);
        // The shell's handlers hold the application, which holds the shell: let go so the shell ends with the test.
        huelle_->befehlsziel_setzen({});
        huelle_->schliesshandler_setzen({});
    }

    // The function body's result in the window's page as JSON text, or the error.
    std::expected<std::string, std::string> skript(const std::string& label, const std::string& rumpf) {
        std::optional<std::expected<std::string, std::string>> ergebnis;
        huelle_->skript_ausfuehren(label, rumpf, [&](auto wert) { ergebnis = std::move(wert); });
        if (!warten([&] { return ergebnis.has_value(); })) return std::unexpected("no result in time");
        return *ergebnis;
    }

    // Opens the window from the table and waits until its page has run its scripts and the bridge is there.
    void oeffnen(const std::string& label) {
        app::fenster_zeigen(app_, label);
        ASSERT_TRUE(warten([&] {
            const auto bereit =
                skript(label, "return document.readyState === 'complete' && typeof kerboBruecke === 'object';");
            return bereit && *bereit == "true";
        })) << label;
    }

    test::TempOrdner ordner_;
    fs::path basis_ = ordner_ / "Texte";
    std::shared_ptr<app::Kern> kern_;
    std::shared_ptr<app::GtkHuelle> huelle_;
    app::Anwendung app_{huelle_};
};

TEST_F(Oberflaeche, PagesAndBridgeUnderThePolicy) {
    oeffnen("haupt");
    struct Fall {
        std::string_view name;
        std::string rumpf;
        std::string erwartet;  // JSON text
    };
    const Fall faelle[] = {
        {"a command round trip", "return (await kerboBruecke.invoke('version')).version;",
         kern::json_kompakt(kern::Json(std::string(app::programmversion)))},
        {"an unknown command rejects with the plain text",
         "try { await kerboBruecke.invoke('gibtsnicht'); return 'erfüllt'; } catch (e) { return e; }",
         R"("Command gibtsnicht not found")"},
        {"the page's platform is not a Mac", "return (await import('./js/i18n.js')).istMac;", "false"},
        {"eval is refused", "try { eval('1'); return 'lief'; } catch (e) { return e.name; }", R"("EvalError")"},
        {"an inline script does not run",
         "const s = document.createElement('script'); s.textContent = 'globalThis.__inline = 1';"
         " document.head.append(s); return globalThis.__inline === undefined;",
         "true"},
        {"every response carries the policy",
         "return (await fetch('/index.html')).headers.get('content-security-policy');",
         kern::json_kompakt(kern::Json(std::string(app::seitenrichtlinie)))},
        {"exact media types", "return (await fetch('/styles/app.css')).headers.get('content-type');",
         R"("text/css; charset=utf-8")"},
        {"a file that is not a page", "return (await fetch('/gibtsnicht.html')).status;", "404"},
        {"no way out of the page folder", "return (await fetch('/%2e%2e/CMakeLists.txt')).status;", "404"},
        {"the fonts are in use",
         "await document.fonts.ready; return [...document.fonts].filter((f) => f.status === 'loaded')"
         ".map((f) => f.family).includes('Inter Variable');",
         "true"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto ergebnis = skript("haupt", fall.rumpf);
        ASSERT_TRUE(ergebnis) << ergebnis.error();
        EXPECT_EQ(*ergebnis, fall.erwartet);
    }
}

TEST_F(Oberflaeche, EveryPageLoadsWithItsScriptsAndStyles) {
    for (const std::string label : {"haupt", "einstellungen", "erster-start", "suche", "eingabe", "ueber"}) {
        SCOPED_TRACE(label);
        oeffnen(label);
        // The page has its elements and its style sheets apply (the body's font is ours).
        EXPECT_EQ(skript(label,
                         "return document.body.childElementCount > 0 &&"
                         " getComputedStyle(document.body).fontFamily.includes('Inter Variable');")
                      .value_or(""),
                  "true");
        huelle_->fenster_schliessen(label);
    }
}

// Records from the document's start what a user would see in the console: uncaught errors and rejections, resources
// that fail to load, console.error calls and every refusal of the page's policy.
constexpr const char* wachskript = R"({
globalThis.__meldungen = [];
const melden = (art, text) => __meldungen.push(art + ': ' + text);
addEventListener('securitypolicyviolation',
    (e) => melden('policy', e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sourceFile + ':' + e.lineNumber), true);
addEventListener('error', (e) => {
    if (e instanceof ErrorEvent) melden('error', e.message + ' ' + e.filename + ':' + e.lineno);
    else melden('resource', (e.target && (e.target.src || e.target.href)) || String(e.target));
}, true);
addEventListener('unhandledrejection', (e) => melden('rejection', String(e.reason)));
const fehlerausgabe = console.error.bind(console);
console.error = (...teile) => { melden('console', teile.map(String).join(' ')); fehlerausgabe(...teile); };
})";

// Puts the recorder into every web view as it is placed in its window, before its page starts loading.
gboolean wache_einsetzen(GSignalInvocationHint*, guint, const GValue* werte, gpointer) {
    GObject* widget = G_OBJECT(g_value_get_object(&werte[0]));
    if (!WEBKIT_IS_WEB_VIEW(widget) || g_object_get_data(widget, "wache") != nullptr) return TRUE;
    g_object_set_data(widget, "wache", widget);
    WebKitUserScript* wache = webkit_user_script_new(wachskript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(widget)), wache);
    webkit_user_script_unref(wache);
    return TRUE;
}

TEST_F(Oberflaeche, EveryPageLoadsWithoutAnErrorOrAPolicyViolation) {
    const guint signal = g_signal_lookup("parent-set", GTK_TYPE_WIDGET);
    const gulong haken = g_signal_add_emission_hook(signal, 0, wache_einsetzen, nullptr, nullptr);
    for (const std::string label : {"haupt", "einstellungen", "erster-start", "suche", "eingabe", "ueber"}) {
        SCOPED_TRACE(label);
        oeffnen(label);
        ASSERT_EQ(skript(label, "return Array.isArray(globalThis.__meldungen);").value_or(""), "true");
        // The commands the page sent while starting have their answers (a task may need the main loop to finish),
        // and what they started has run.
        ASSERT_TRUE(warten([&] { return app_.laeufer().laufend() == 0; }));
        ASSERT_TRUE(skript(label,
                           "await document.fonts.ready; await kerboBruecke.invoke('version');"
                           " await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"));
        EXPECT_EQ(skript(label, "return __meldungen;").value_or("no answer"), "[]");
        huelle_->fenster_schliessen(label);
    }
    // The recorder itself hears a refused inline script and an uncaught error.
    oeffnen("ueber");
    EXPECT_EQ(skript("ueber",
                     "const s = document.createElement('script'); s.textContent = '1'; document.head.append(s);"
                     " setTimeout(() => { throw new Error('absichtlich'); });"
                     " await new Promise((r) => setTimeout(r)); await new Promise((r) => setTimeout(r));"
                     " return [__meldungen.some((m) => m.startsWith('policy: script-src')),"
                     " __meldungen.some((m) => m.startsWith('error: ') && m.includes('absichtlich'))];")
                  .value_or(""),
              "[true,true]");
    g_signal_remove_emission_hook(signal, haken);
}

TEST_F(Oberflaeche, EventsReachEveryWindowAndTheOwnWindowOperationsActOnTheCaller) {
    oeffnen("haupt");
    oeffnen("ueber");
    for (const std::string label : {"haupt", "ueber"}) {
        ASSERT_TRUE(skript(label,
                           "globalThis.__erhalten = [];"
                           " await kerboBruecke.listen('status-geaendert', (e) => __erhalten.push(e));"));
    }
    huelle_->ereignis_an_alle("status-geaendert", R"({"wert":"ä\u2028"})");
    for (const std::string label : {"haupt", "ueber"}) {
        SCOPED_TRACE(label);
        std::expected<std::string, std::string> erhalten;
        EXPECT_TRUE(warten([&] {
            erhalten = skript(label, "return __erhalten;");
            return erhalten && *erhalten != "[]";
        }));
        // Compared as values: the page orders the members its own way.
        EXPECT_EQ(nlohmann::json::parse(erhalten.value_or("null")),
                  nlohmann::json::parse(R"([{"event":"status-geaendert","payload":{"wert":"ä\u2028"}}])"));
    }

    ASSERT_TRUE(skript("ueber", "await kerboBruecke.fenster.verbergen();"));
    EXPECT_FALSE(huelle_->fenster_lage("ueber")->sichtbar);
    EXPECT_TRUE(huelle_->fenster_lage("haupt")->sichtbar);
    ASSERT_TRUE(skript("ueber", "await kerboBruecke.fenster.schliessen();"));
    EXPECT_TRUE(warten([&] { return !huelle_->fenster_existiert("ueber"); }));
    EXPECT_TRUE(huelle_->fenster_existiert("haupt"));
}

TEST_F(Oberflaeche, ClosingHidesHauptAndSucheAndDestroysTheOthers) {
    for (const std::string label : {"haupt", "suche", "einstellungen"}) oeffnen(label);
    ASSERT_TRUE(skript("haupt", "globalThis.__bleibt = 'ja';"));
    for (const std::string label : {"haupt", "suche", "einstellungen"}) {
        GtkWidget* fenster = fenster_mit_label(label);
        ASSERT_NE(fenster, nullptr) << label;
        gtk_window_close(GTK_WINDOW(fenster));
    }
    EXPECT_TRUE(warten([&] { return !huelle_->fenster_existiert("einstellungen"); }));
    EXPECT_FALSE(huelle_->fenster_lage("haupt")->sichtbar);
    EXPECT_FALSE(huelle_->fenster_lage("suche")->sichtbar);
    app::fenster_zeigen(app_, "haupt");
    EXPECT_TRUE(huelle_->fenster_lage("haupt")->sichtbar);
    EXPECT_EQ(skript("haupt", "return globalThis.__bleibt;").value_or(""), R"("ja")");
}

// The windows go a short while after none is shown, so that a test can wait for it.
class Fensterende : public Oberflaeche {
  protected:
    Fensterende() : Oberflaeche(kurz()) {}
    static app::GtkEinstellungen kurz() {
        app::GtkEinstellungen einstellungen = test::mit_fenstermodul();
        einstellungen.fensterruhe = 300ms;
        return einstellungen;
    }

    // The windows and the web processes are gone.
    bool beendet() { return huelle_->fenster_labels().empty() && test::webprozesse(::getpid()) == 0; }

    // Nothing has ended within several of its waits.
    bool bleibt() {
        const auto ende = std::chrono::steady_clock::now() + 2s;
        warten([&] { return huelle_->fenster_labels().empty() || std::chrono::steady_clock::now() > ende; });
        return !huelle_->fenster_labels().empty();
    }
};

TEST_F(Fensterende, AWhileAfterTheLastWindowWasClosedTheWindowsAndWebProcessesGoAndComeBackAnew) {
    for (const std::string label : {"haupt", "suche"}) oeffnen(label);
    ASSERT_TRUE(skript("haupt", "globalThis.__bleibt = 'ja';"));
    ASSERT_GT(test::webprozesse(::getpid()), 0);
    // The about window is closed as soon as its document is complete, while its page still waits for its first
    // answers; that once kept the shared web process busy, so that the hidden pages never answered.
    oeffnen("ueber");
    for (const std::string label : {"ueber", "haupt", "suche"}) gtk_window_close(GTK_WINDOW(fenster_mit_label(label)));
    // Closing destroys ueber and hides the others: hidden, they still count as closed.
    ASSERT_TRUE(warten([&] { return beendet(); }));

    oeffnen("haupt");
    EXPECT_EQ(skript("haupt", "return globalThis.__bleibt ?? 'neu';").value_or(""), R"("neu")");
    EXPECT_EQ(skript("haupt", "return (await kerboBruecke.invoke('version')).version;").value_or(""),
              kern::json_kompakt(kern::Json(std::string(app::programmversion))));
}

TEST_F(Fensterende, AShownOrMinimisedWindowOrAPageWithUnsavedWorkKeepsTheWindows) {
    oeffnen("haupt");
    oeffnen("suche");
    app_.huelle().fenster_verbergen("suche");
    EXPECT_TRUE(bleibt()) << "haupt is shown";

    gtk_window_iconify(GTK_WINDOW(fenster_mit_label("haupt")));
    ASSERT_TRUE(warten([&] { return huelle_->fenster_lage("haupt")->minimiert; }));
    EXPECT_TRUE(bleibt()) << "a minimised window is shown";

    ASSERT_TRUE(skript("haupt",
                       "globalThis.__gefragt = 0; globalThis.addEventListener('kerbo-verwerfen', (e) => {"
                       " globalThis.__gefragt++; if (!globalThis.__gehen) e.preventDefault(); });"));
    app_.huelle().fenster_verbergen("haupt");
    ASSERT_TRUE(warten([&] { return skript("haupt", "return __gefragt >= 2;").value_or("") == "true"; }))
        << "asked again after a while";
    EXPECT_EQ(huelle_->fenster_labels(), (std::vector<std::string>{"haupt", "suche"}));

    ASSERT_TRUE(skript("haupt", "globalThis.__gehen = true;"));
    EXPECT_TRUE(warten([&] { return beendet(); }));
}

// The mean brightness of a part of the window on the screen, 0 (black) to 255 (white).
double helligkeit(GtkWidget* fenster, int x, int y, int breite, int hoehe) {
    Display* anzeige = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XImage* bild = XGetImage(anzeige, gdk_x11_window_get_xid(gtk_widget_get_window(fenster)), x, y,
                             static_cast<unsigned int>(breite), static_cast<unsigned int>(hoehe), AllPlanes, ZPixmap);
    if (bild == nullptr) return -1;
    double summe = 0;
    for (int j = 0; j < hoehe; ++j) {
        for (int i = 0; i < breite; ++i) {
            const unsigned long p = XGetPixel(bild, i, j);
            summe += 0.299 * static_cast<double>((p >> 16) & 0xff) + 0.587 * static_cast<double>((p >> 8) & 0xff) +
                     0.114 * static_cast<double>(p & 0xff);
        }
    }
    XDestroyImage(bild);
    return summe / (breite * hoehe);
}

// A list a page opens is drawn by the shell; the form controls by the web view in the desktop's look: in the
// program's dark theme both are dark like the page, in the light theme light.
TEST_F(Oberflaeche, TheListsAndControlsOfAPageFollowTheProgramsTheme) {
    struct Fall {
        std::string thema;
        bool dunkel;
    };
    for (const Fall& fall : {Fall{"dunkel", true}, Fall{"hell", false}}) {
        SCOPED_TRACE(fall.thema);
        app::Einstellungen werte = kern_->einstellungen();
        werte.thema = fall.thema;
        ASSERT_TRUE(kern_->einstellungen_anwenden(werte));
        // As the setup gives the shell the stored theme.
        huelle_->thema_setzen(fall.thema);
        oeffnen("einstellungen");
        GtkWidget* fenster = fenster_mit_label("einstellungen");
        ASSERT_NE(fenster, nullptr);
        // Where the page draws an unchecked radio button and its language list, once its theme is applied.
        const auto orte = skript(
            "einstellungen", "while (document.documentElement.dataset.thema !== '" + fall.thema +
                                 "') await new Promise((r) => setTimeout(r, 20));"
                                 " const r = document.querySelector('input[name=thema]:not(:checked)');"
                                 " r.scrollIntoView({block: 'center'}); const s = document.getElementById('sprache');"
                                 " await new Promise((w) => requestAnimationFrame(() => requestAnimationFrame(w)));"
                                 " const a = r.getBoundingClientRect(), b = s.getBoundingClientRect();"
                                 " return [a.x, a.y, a.width, a.height, b.x + b.width / 2, b.y + b.height / 2];");
        ASSERT_TRUE(orte) << orte.error();
        const auto o = nlohmann::json::parse(*orte);
        ASSERT_TRUE(o.is_array() && o.size() == 6u) << *orte;
        const int x = o[0].get<int>(), y = o[1].get<int>(), b = o[2].get<int>(), h = o[3].get<int>();
        // The middle of the button, inside its ring.
        const double knopf = helligkeit(fenster, x + b / 4, y + h / 4, b / 2, h / 2);
        EXPECT_EQ(knopf < 128, fall.dunkel) << "the radio button's middle: " << knopf;

        // The list opens on a click. The window manager may still move the new window while the page is ready, so a
        // click that opened nothing is made again where the window is now.
        Display* anzeige = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        GtkWidget* liste = nullptr;
        const auto offene_liste = [&] {
            GList* alle = gtk_window_list_toplevels();
            for (GList* l = alle; l != nullptr; l = l->next) {
                GtkWidget* w = GTK_WIDGET(l->data);
                if (gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(w) &&
                    gtk_widget_get_allocated_height(w) > 40)
                    liste = w;
            }
            g_list_free(alle);
            return liste != nullptr;
        };
        const auto klickende = std::chrono::steady_clock::now() + grenze;
        while (!offene_liste() && std::chrono::steady_clock::now() < klickende) {
            int wx = 0, wy = 0;
            gdk_window_get_origin(gtk_widget_get_window(fenster), &wx, &wy);
            XTestFakeMotionEvent(anzeige, -1, wx + o[4].get<int>(), wy + o[5].get<int>(), CurrentTime);
            XTestFakeButtonEvent(anzeige, 1, True, CurrentTime);
            XFlush(anzeige);
            // Held until the list shows, as a hand holds it a moment: a busy page may take the press late.
            const auto runde = std::chrono::steady_clock::now() + 3s;
            while (!offene_liste() && std::chrono::steady_clock::now() < runde) {
                while (g_main_context_iteration(nullptr, FALSE)) {
                }
                g_usleep(10000);
            }
            XTestFakeButtonEvent(anzeige, 1, False, CurrentTime);
            XFlush(anzeige);
        }
        ASSERT_NE(liste, nullptr) << "the list did not open";
        // The list goes once it has closed.
        g_object_add_weak_pointer(G_OBJECT(liste), reinterpret_cast<gpointer*>(&liste));
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        gdk_display_sync(gdk_display_get_default());
        const double listenhelligkeit =
            helligkeit(liste, 0, 0, gtk_widget_get_allocated_width(liste), gtk_widget_get_allocated_height(liste));
        EXPECT_EQ(listenhelligkeit < 128, fall.dunkel) << "the list: " << listenhelligkeit;
        XTestFakeKeyEvent(anzeige, XKeysymToKeycode(anzeige, XK_Escape), True, CurrentTime);
        XTestFakeKeyEvent(anzeige, XKeysymToKeycode(anzeige, XK_Escape), False, CurrentTime);
        XFlush(anzeige);
        EXPECT_TRUE(warten([&] { return liste == nullptr || !gtk_widget_get_mapped(liste); }));
        if (liste != nullptr) g_object_remove_weak_pointer(G_OBJECT(liste), reinterpret_cast<gpointer*>(&liste));
        huelle_->fenster_schliessen("einstellungen");
        ASSERT_TRUE(warten([&] { return !huelle_->fenster_existiert("einstellungen"); }));
    }
}

TEST_F(Oberflaeche, WindowHintsAsTheWindowManagerSeesThem) {
    struct Fall {
        std::string label;
        bool oben;
        bool ohne_taskleiste;
        bool ohne_rahmen;
        std::string mindestgroesse;
    };
    const Fall faelle[] = {
        {"haupt", false, false, false, "880 by 320"},
        // A window that cannot be resized has its size as its minimum and maximum.
        {"suche", true, true, true, "640 by 440"},
        {"eingabe", true, true, false, "400 by 320"},
    };
    for (const Fall& fall : faelle) oeffnen(fall.label);
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.label);
        GtkWidget* fenster = fenster_mit_label(fall.label);
        ASSERT_NE(fenster, nullptr);
        GdkWindow* gdk = gtk_widget_get_window(fenster);
        ASSERT_NE(gdk, nullptr);
        const std::string kommando = "xprop -id " + std::to_string(gdk_x11_window_get_xid(gdk)) +
                                     " _NET_WM_STATE _MOTIF_WM_HINTS WM_NORMAL_HINTS _NET_WM_NAME 2>&1";
        std::string eigenschaften;
        // The window manager sets the state once it has managed the window.
        EXPECT_TRUE(warten([&] {
            eigenschaften = test::befehl_ausgabe(kommando);
            return eigenschaften.find("_NET_WM_STATE(ATOM)") != std::string::npos &&
                   (!fall.oben || eigenschaften.find("_NET_WM_STATE_ABOVE") != std::string::npos);
        })) << eigenschaften;
        EXPECT_EQ(eigenschaften.find("_NET_WM_STATE_ABOVE") != std::string::npos, fall.oben) << eigenschaften;
        EXPECT_EQ(eigenschaften.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos, fall.ohne_taskleiste)
            << eigenschaften;
        EXPECT_EQ(eigenschaften.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0") != std::string::npos,
                  fall.ohne_rahmen)
            << eigenschaften;
        EXPECT_NE(eigenschaften.find("program specified minimum size: " + fall.mindestgroesse), std::string::npos)
            << eigenschaften;
        const auto zeile = app::fensterzeile(fall.label);
        EXPECT_NE(eigenschaften.find("_NET_WM_NAME(UTF8_STRING) = \"" + app::fenstertitel(*zeile) + "\""),
                  std::string::npos)
            << eigenschaften;
    }
}

// An XEmbed tray host at the screen's top right, as on a desktop panel; stopped with the test.
class Trayhost {
  public:
    Trayhost() : pid_(::fork()) {
        if (pid_ == 0) {
            ::execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                     "--height", "22", "--transparent", "false", nullptr);
            ::_exit(127);
        }
    }
    ~Trayhost() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Trayhost(const Trayhost&) = delete;
    Trayhost& operator=(const Trayhost&) = delete;

    pid_t pid() const { return pid_; }

    // The host's panel, once it is shown.
    std::optional<Window> panel(const x11test::Anzeige& anzeige) const {
        std::optional<Window> gefunden;
        if (pid_ <= 0) return gefunden;
        warten([&] {
            for (const Window w : anzeige.baum(anzeige.wurzel())) {
                if (anzeige.pid(w) == pid_ && anzeige.sichtbar(w) && anzeige.text(w, "WM_NAME") == "panel")
                    gefunden = w;
            }
            return gefunden.has_value();
        });
        return gefunden;
    }

  private:
    pid_t pid_;
};

app::Trayplan trayplan() {
    app::Trayplan plan{std::string(app::tray_kennung), "kerbo", {}};
    using A = app::Trayeintrag::Art;
    plan.eintraege = {{A::text, "status", "Erkennung aktiv", false, false},
                      {A::text, "oeffnen", "Öffnen", true, false},
                      {A::text, "basis", "Basisordner", true, false},
                      {A::text, "beenden", "Beenden", true, false}};
    return plan;
}

// The icon's window in the tray: the test process's own, shown, at least of the given width.
std::optional<Window> traysymbol(const x11test::Anzeige& anzeige, Window tray, int breite) {
    for (const Window w : anzeige.baum(tray)) {
        if (anzeige.pid(w) == ::getpid() && anzeige.sichtbar(w) && anzeige.lage(w).breite >= breite) return w;
    }
    return std::nullopt;
}

// A tray host that is busy while the icon docks takes its dock requests late, all at once. The icon asks for one
// slot and gets one of the host's icon size, with no empty slot beside it.
TEST_F(Oberflaeche, TheTrayIconTakesOneFullSlotFromAHostThatIsBusyWhileItDocks) {
    const Trayhost host;
    const x11test::Anzeige anzeige;
    const auto tray = host.panel(anzeige);
    ASSERT_TRUE(tray) << "the tray host did not start";

    ::kill(host.pid(), SIGSTOP);
    ASSERT_TRUE(huelle_->tray_bauen(trayplan(), [](const std::string&) {}));
    // The icon's setup runs in the main loop; the host sleeps through all of it, until the icon waits to be
    // embedded and a while after.
    const auto wartet = [&] {
        for (const Window w : anzeige.kinder(anzeige.wurzel())) {
            if (anzeige.pid(w) == ::getpid() && anzeige.hat(w, "_XEMBED_INFO")) return true;
        }
        return false;
    };
    EXPECT_TRUE(warten(wartet));
    const auto ende = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < ende) {
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(10ms);
    }
    ::kill(host.pid(), SIGCONT);

    std::optional<Window> icon;
    ASSERT_TRUE(warten([&] { return (icon = traysymbol(anzeige, *tray, 16)).has_value(); }));
    // The host has had every request by now: what it shows stays. A slot with no icon is a window of the host's
    // height with nothing in it.
    std::this_thread::sleep_for(500ms);
    std::vector<std::string> leer;
    for (const Window w : anzeige.baum(*tray)) {
        const x11test::Lage l = anzeige.lage(w);
        if (anzeige.sichtbar(w) && anzeige.kinder(w).empty() && l.breite < 16 && l.hoehe >= 16)
            leer.push_back(std::to_string(l.breite) + "x" + std::to_string(l.hoehe));
    }
    EXPECT_EQ(leer, std::vector<std::string>{}) << "slots with no icon in them";
    EXPECT_GE(anzeige.lage(*icon).breite, 16);
    EXPECT_GE(anzeige.lage(*icon).hoehe, 16);
}

// The tray menu opened once, then given longer texts (as a language change does), opens inside the screen the next
// time too, beside an icon at the screen's right edge.
TEST_F(Oberflaeche, TheTrayMenuOpensInsideTheScreenAfterItsTextsGrew) {
    const Trayhost host;
    const x11test::Anzeige anzeige;
    const auto tray = host.panel(anzeige);
    ASSERT_TRUE(tray) << "the tray host did not start";
    ASSERT_TRUE(huelle_->tray_bauen(trayplan(), [](const std::string&) {}));
    std::optional<Window> icon;
    ASSERT_TRUE(warten([&] { return (icon = traysymbol(anzeige, *tray, 16)).has_value(); }));

    // Opens the menu with a click on the icon and measures it; Esc closes it again.
    const auto menue_messen = [&]() -> std::optional<x11test::Lage> {
        const auto offen = [&] {
            for (const Window w : anzeige.kinder(anzeige.wurzel())) {
                if (anzeige.pid(w) == ::getpid() && anzeige.sichtbar(w) && anzeige.ueber_allem(w) &&
                    anzeige.art(w) == "_NET_WM_WINDOW_TYPE_POPUP_MENU")
                    return std::optional<x11test::Lage>(anzeige.lage(w));
            }
            return std::optional<x11test::Lage>();
        };
        std::optional<x11test::Lage> lage;
        for (int versuch = 0; versuch < 5 && !lage; ++versuch) {
            test::befehl_ausgabe("xdotool mousemove --window " + std::to_string(*icon) + " 4 4 click 1");
            const auto ende = std::chrono::steady_clock::now() + 4s;
            while (!(lage = offen()) && std::chrono::steady_clock::now() < ende)
                g_main_context_iteration(nullptr, FALSE);
        }
        test::befehl_ausgabe("xdotool key Escape");
        EXPECT_TRUE(warten([&] { return !offen(); }));
        return lage;
    };

    const x11test::Lage schirm = anzeige.bildschirm();
    const auto vorher = menue_messen();
    ASSERT_TRUE(vorher);
    EXPECT_LE(vorher->x + vorher->breite, schirm.breite);
    huelle_->tray_text_setzen("status", "Détection active");
    huelle_->tray_text_setzen("oeffnen", "Ouvrir la fenêtre principale de kerbo");
    huelle_->tray_text_setzen("basis", "Ouvrir le dossier de base dans le gestionnaire de fichiers");
    huelle_->tray_text_setzen("beenden", "Quitter kerbo");
    for (const char* mal : {"first", "second"}) {
        SCOPED_TRACE(mal);
        const auto nachher = menue_messen();
        ASSERT_TRUE(nachher);
        EXPECT_GT(nachher->breite, vorher->breite);
        EXPECT_GE(nachher->x, 0);
        EXPECT_LE(nachher->x + nachher->breite, schirm.breite);
    }
}

TEST_F(Oberflaeche, TheHotkeySeesPressAndReleaseAlsoUnderTheLockKeys) {
    std::vector<std::pair<std::string, app::Tastenzustand>> gesehen;
    huelle_->tastenhandler_setzen([&](const std::string& kombination, app::Tastenzustand zustand) {
        gesehen.emplace_back(kombination, zustand);
    });

    struct Fall {
        std::string kombination;
        std::string fehler;  // empty: registered
    };
    const Fall faelle[] = {
        {"Ctrl+Shift+Gibtsnicht", "unknown key \"gibtsnicht\""},
        {"Ctrl++Space", "empty part in \"Ctrl++Space\""},
        {"Ctrl+A+B", "exactly one key besides the modifiers is needed"},
        {" commandorcontrol + SHIFT + space ", ""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.kombination);
        const auto registriert = huelle_->tastenkombination_registrieren(fall.kombination);
        EXPECT_EQ(registriert.has_value(), fall.fehler.empty());
        if (!registriert) {
            EXPECT_EQ(registriert.error(), fall.fehler);
        }
    }

    const std::string kombination = " commandorcontrol + SHIFT + space ";
    const auto drucken = [&](const std::string& vorher) {
        gesehen.clear();
        std::system(("xdotool " + vorher + "key ctrl+shift+space").c_str());
        EXPECT_TRUE(warten([&] { return gesehen.size() == 2; }));
        EXPECT_EQ(gesehen,
                  (std::vector<std::pair<std::string, app::Tastenzustand>>{
                      {kombination, app::Tastenzustand::gedrueckt}, {kombination, app::Tastenzustand::losgelassen}}));
    };
    drucken("");
    // With caps lock on the grab still takes the combination.
    drucken("key Caps_Lock ");
    std::system("xdotool key Caps_Lock");

    // Another program holding the combination refuses it; nothing stays grabbed.
    huelle_->tastenkombinationen_abmelden();
    Display* andere = XOpenDisplay(nullptr);
    ASSERT_NE(andere, nullptr);
    XGrabKey(andere, XKeysymToKeycode(andere, XK_space), ControlMask | ShiftMask, DefaultRootWindow(andere), False,
             GrabModeAsync, GrabModeAsync);
    XSync(andere, False);
    const auto belegt = huelle_->tastenkombination_registrieren("Ctrl+Shift+Space");
    ASSERT_FALSE(belegt);
    EXPECT_EQ(belegt.error(), "another program holds this key combination");
    XCloseDisplay(andere);
    EXPECT_TRUE(huelle_->tastenkombination_registrieren("Ctrl+Shift+Space"));
}

TEST_F(Oberflaeche, AHeldHotkeyOpensTheSearchOnce) {
    int gedrueckt = 0;
    int losgelassen = 0;
    huelle_->tastenhandler_setzen([&, app = app_](const std::string& kombination, app::Tastenzustand zustand) {
        ++(zustand == app::Tastenzustand::gedrueckt ? gedrueckt : losgelassen);
        app::tastenkombination_gedrueckt(app, kombination, zustand);
    });
    ASSERT_TRUE(huelle_->tastenkombination_registrieren("Ctrl+Shift+Space"));
    // The search window exists but is hidden: each showing of it tells its page.
    oeffnen("suche");
    huelle_->fenster_verbergen("suche");
    ASSERT_TRUE(skript("suche",
                       "globalThis.__geoeffnet = 0; globalThis.__ende = false;"
                       " await kerboBruecke.listen('suche-geoeffnet', () => ++__geoeffnet);"
                       " await kerboBruecke.listen('pruefung-ende', () => { __ende = true; });"));

    gezaehlte_taste = XKeysymToKeycode(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), XK_space);
    tastendruecke = 0;
    std::system("xdotool keydown ctrl+shift+space");
    // Held until the server has repeated the key a few times.
    EXPECT_TRUE(warten([] { return tastendruecke >= 4; })) << tastendruecke;
    std::system("xdotool keyup ctrl+shift+space");
    EXPECT_TRUE(warten([&] { return losgelassen == 1; }));
    EXPECT_EQ(gedrueckt, 1);
    EXPECT_EQ(losgelassen, 1);

    // Events reach a page in the order they were sent: once this one is there, every showing has been told.
    huelle_->ereignis_an_alle("pruefung-ende", "{}");
    EXPECT_TRUE(warten([&] { return skript("suche", "return __ende;").value_or("") == "true"; }));
    EXPECT_EQ(skript("suche", "return __geoeffnet;").value_or(""), "1");
    EXPECT_TRUE(huelle_->fenster_lage("suche")->sichtbar);
}

// A stand-in user at a file chooser: a timer that runs inside the chooser's own loop finds the dialog, notes what
// it offers, enters the given folder and picks everything the chooser lists there (a folder chooser picks the
// folder it is in), then accepts once the chooser holds the expected paths; with none expected it cancels.
struct Dialogbenutzer {
    fs::path ordner;
    std::vector<fs::path> erwartet;
    bool gesehen = false;
    std::string titel;
    GtkFileChooserAction art = GTK_FILE_CHOOSER_ACTION_OPEN;
    bool mehrere = false;
    std::vector<std::string> filter;
    // What the chooser held when the user gave up waiting for the picks.
    std::optional<std::set<fs::path>> aufgegeben;
    std::chrono::steady_clock::time_point seit;
    bool fertig = false;  // the timer has ended itself
};

gboolean dialog_bedienen(gpointer daten) {
    auto& benutzer = *static_cast<Dialogbenutzer*>(daten);
    GtkWidget* dialog = nullptr;
    GList* liste = gtk_window_list_toplevels();
    for (GList* l = liste; l != nullptr; l = l->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            dialog = GTK_WIDGET(l->data);
    }
    g_list_free(liste);
    if (dialog == nullptr) return G_SOURCE_CONTINUE;
    GtkFileChooser* waehler = GTK_FILE_CHOOSER(dialog);
    const auto antworten = [&](int antwort) {
        gtk_dialog_response(GTK_DIALOG(dialog), antwort);
        benutzer.fertig = true;
        return G_SOURCE_REMOVE;
    };
    if (!benutzer.gesehen) {
        benutzer.gesehen = true;
        benutzer.seit = std::chrono::steady_clock::now();
        benutzer.titel = gtk_window_get_title(GTK_WINDOW(dialog));
        benutzer.art = gtk_file_chooser_get_action(waehler);
        benutzer.mehrere = gtk_file_chooser_get_select_multiple(waehler);
        GSList* filter = gtk_file_chooser_list_filters(waehler);
        for (GSList* f = filter; f != nullptr; f = f->next) {
            GVariant* v = gtk_file_filter_to_gvariant(GTK_FILE_FILTER(f->data));
            gchar* text = g_variant_print(v, FALSE);
            benutzer.filter.emplace_back(text);
            g_free(text);
            g_variant_unref(v);
        }
        g_slist_free(filter);
        if (benutzer.erwartet.empty()) return antworten(GTK_RESPONSE_CANCEL);
    }
    std::set<fs::path> gewaehlt;
    GSList* namen = gtk_file_chooser_get_filenames(waehler);
    for (GSList* n = namen; n != nullptr; n = n->next) gewaehlt.emplace(static_cast<char*>(n->data));
    g_slist_free_full(namen, g_free);
    if (gewaehlt == std::set<fs::path>(benutzer.erwartet.begin(), benutzer.erwartet.end()))
        return antworten(GTK_RESPONSE_ACCEPT);
    if (std::chrono::steady_clock::now() - benutzer.seit > grenze / 4) {
        // The dialog's own loop holds the test: the bound is kept here.
        benutzer.aufgegeben = gewaehlt;
        return antworten(GTK_RESPONSE_CANCEL);
    }
    // The chooser reads a folder in the background: what it lists is picked once it is there.
    gchar* jetzt = gtk_file_chooser_get_current_folder(waehler);
    const bool drin = jetzt != nullptr && fs::path(jetzt) == benutzer.ordner;
    g_free(jetzt);
    if (!drin)
        gtk_file_chooser_set_current_folder(waehler, benutzer.ordner.c_str());
    else if (benutzer.art == GTK_FILE_CHOOSER_ACTION_OPEN)
        gtk_file_chooser_select_all(waehler);
    return G_SOURCE_CONTINUE;
}

TEST_F(Oberflaeche, TheFileChoosersRunOnTheMainThreadWhileTheCommandWaits) {
    oeffnen("haupt");
    const fs::path daten = ordner_ / "Daten ä";
    ordner_.datei("Daten ä/eins.csv", "a;b\n");
    ordner_.datei("Daten ä/zwei \"x\".csv", "c;d\n");
    ordner_.datei("Daten ä/drei.txt", "e\n");
    fs::create_directories(daten / "Ziel");
    struct Fall {
        std::string_view name;
        std::string befehl;
        fs::path ordner;
        std::vector<fs::path> erwartet;  // none: the user cancels
        std::string antwort;             // the page's answer, JSON text; empty: the expected paths in any order
    };
    const Fall faelle[] = {
        // Everything the chooser lists: its filter leaves out the text file.
        {"two CSV files", "csv_waehlen", daten, {daten / "eins.csv", daten / "zwei \"x\".csv"}, ""},
        {"the CSV chooser cancelled", "csv_waehlen", daten, {}, "[]"},
        {"a folder",
         "ordner_waehlen",
         daten / "Ziel",
         {daten / "Ziel"},
         kern::json_kompakt(kern::Json((daten / "Ziel").string()))},
        {"the folder chooser cancelled", "ordner_waehlen", daten, {}, "null"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Dialogbenutzer benutzer;
        benutzer.ordner = fall.ordner;
        benutzer.erwartet = fall.erwartet;
        const guint quelle = g_timeout_add(20, dialog_bedienen, &benutzer);
        const auto antwort = skript("haupt", "return await kerboBruecke.invoke('" + fall.befehl + "');");
        if (!benutzer.fertig) g_source_remove(quelle);
        ASSERT_TRUE(benutzer.gesehen);
        ASSERT_FALSE(benutzer.aufgegeben) << "the chooser held " << testing::PrintToString(*benutzer.aufgegeben);
        ASSERT_TRUE(antwort) << antwort.error();
        if (fall.befehl == "csv_waehlen") {
            EXPECT_EQ(benutzer.titel, kern::uebersetzen("dialog.pick_csv"));
            EXPECT_EQ(benutzer.art, GTK_FILE_CHOOSER_ACTION_OPEN);
            EXPECT_TRUE(benutzer.mehrere);
            EXPECT_EQ(benutzer.filter, std::vector<std::string>{"('CSV', [(0, '*.csv')])"});
        } else {
            EXPECT_EQ(benutzer.titel, kern::uebersetzen("dialog.pick_folder"));
            EXPECT_EQ(benutzer.art, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
            EXPECT_FALSE(benutzer.mehrere);
        }
        if (fall.antwort.empty()) {
            auto erhalten = nlohmann::json::parse(*antwort).get<std::vector<std::string>>();
            std::vector<std::string> erwartet;
            for (const fs::path& p : fall.erwartet) erwartet.push_back(p.string());
            std::ranges::sort(erhalten);
            std::ranges::sort(erwartet);
            EXPECT_EQ(erhalten, erwartet);
        } else {
            EXPECT_EQ(*antwort, fall.antwort);
        }
    }
}

// A stand-in file manager on the session bus, on a connection and a thread of its own (the shell asks it while
// its own main loop waits). It notes the items it was asked to show.
class Dateiverwalter {
  public:
    Dateiverwalter() {
        std::promise<bool> bereit;
        auto zukunft = bereit.get_future();
        faden_ = std::thread([this, &bereit] { laufen(bereit); });
        angemeldet_ = zukunft.get();
    }
    ~Dateiverwalter() {
        g_main_context_invoke(
            kontext_,
            +[](gpointer schleife) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(schleife));
                return G_SOURCE_REMOVE;
            },
            schleife_);
        faden_.join();
    }
    bool angemeldet() const { return angemeldet_; }
    std::vector<std::string> gezeigt() {
        std::lock_guard sperre(sperre_);
        return gezeigt_;
    }

  private:
    void laufen(std::promise<bool>& bereit) {
        kontext_ = g_main_context_new();
        g_main_context_push_thread_default(kontext_);
        schleife_ = g_main_loop_new(kontext_, FALSE);
        gchar* adresse = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            adresse,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(adresse);
        GDBusNodeInfo* knoten = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
            "<arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/>"
            "</method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable tabelle{
            +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameter,
                GDBusMethodInvocation* aufruf, gpointer daten) {
                auto& selbst = *static_cast<Dateiverwalter*>(daten);
                GVariantIter* uris = nullptr;
                const gchar* start = nullptr;
                g_variant_get(parameter, "(as&s)", &uris, &start);
                {
                    std::lock_guard sperre(selbst.sperre_);
                    for (const gchar* uri = nullptr; g_variant_iter_loop(uris, "&s", &uri);)
                        selbst.gezeigt_.emplace_back(uri);
                }
                g_variant_iter_free(uris);
                g_dbus_method_invocation_return_value(aufruf, nullptr);
            },
            nullptr,
            nullptr,
            {}};
        bool gut = bus != nullptr &&
                   g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", knoten->interfaces[0],
                                                     &tabelle, this, nullptr, nullptr) != 0;
        if (gut) {
            GVariant* antwort = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            guint ergebnis = 0;
            if (antwort != nullptr) {
                g_variant_get(antwort, "(u)", &ergebnis);
                g_variant_unref(antwort);
            }
            gut = ergebnis == 1;  // the primary owner
        }
        bereit.set_value(gut);
        g_main_loop_run(schleife_);
        g_dbus_node_info_unref(knoten);
        if (bus != nullptr) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_loop_unref(schleife_);
        g_main_context_pop_thread_default(kontext_);
        g_main_context_unref(kontext_);
    }

    std::thread faden_;
    GMainContext* kontext_ = nullptr;
    GMainLoop* schleife_ = nullptr;
    bool angemeldet_ = false;
    std::mutex sperre_;
    std::vector<std::string> gezeigt_;
};

std::string datei_uri(const fs::path& pfad) {
    gchar* uri = g_filename_to_uri(pfad.c_str(), nullptr, nullptr);
    std::string text = uri != nullptr ? uri : "";
    g_free(uri);
    return text;
}

TEST_F(Oberflaeche, AFileIsRevealedByTheFileManagerElseItsFolderOpensNeverTheFile) {
    // Without a file manager on the bus the default program for folders opens: a stand-in that notes what it got.
    // It is also the default for the snippet's own type, so opening the file itself would show here.
    const fs::path geoeffnet = ordner_ / "geoeffnet";
    const fs::path oeffner = ordner_.datei("oeffner.sh", "printf '%s\\n' \"$@\" >> '" + geoeffnet.string() + "'\n");
    const fs::path daten = g_get_user_data_dir();
    const fs::path konfig = g_get_user_config_dir();
    std::string eintrag = "[Desktop Entry]\nType=Application\nName=Oeffner\nExec=/bin/sh " + oeffner.string() +
                          " %U\nMimeType=inode/directory;text/markdown;text/plain;application/octet-stream;\n";
    fs::create_directories(daten / "applications");
    std::ofstream(daten / "applications" / "kerbo-oeffner.desktop") << eintrag;
    std::ofstream(konfig / "mimeapps.list")
        << "[Default Applications]\ninode/directory=kerbo-oeffner.desktop\ntext/markdown=kerbo-oeffner.desktop\n"
           "text/plain=kerbo-oeffner.desktop\napplication/octet-stream=kerbo-oeffner.desktop\n";

    const fs::path gruppe = basis_ / "Briefe und Grüße";
    const fs::path datei = gruppe / "an Anna #1.md";
    ordner_.datei(fs::relative(datei, ordner_.pfad()), "---\ntitle: Anna\nabbreviation: ;anna\n---\nHallo Anna\n");
    oeffnen("haupt");
    const std::string zeigen =
        "return await kerboBruecke.invoke('datei_zeigen', {id: 'Briefe und Grüße/an Anna #1.md'});";
    {
        Dateiverwalter verwalter;
        ASSERT_TRUE(verwalter.angemeldet());
        const auto antwort = skript("haupt", zeigen);
        ASSERT_TRUE(antwort) << antwort.error();
        EXPECT_EQ(verwalter.gezeigt(), std::vector<std::string>{datei_uri(datei)});
    }
    // The file manager gone, the folder opens.
    const auto antwort = skript("haupt", zeigen);
    ASSERT_TRUE(antwort) << antwort.error();
    std::string zeilen;
    EXPECT_TRUE(warten([&] {
        zeilen = test::datei_inhalt(geoeffnet);
        return !zeilen.empty();
    }));
    // A local folder reaches the program as its path.
    EXPECT_EQ(zeilen, gruppe.string() + "\n");
}

TEST_F(Oberflaeche, TheStartAtLogOnEntryRunsTheProgramByItsAbsolutePath) {
    const fs::path eintrag = fs::path(g_get_user_config_dir()) / "autostart" / "kerbo.desktop";
    for (const std::string programm :
         {"/opt/kerbo/kerbo", "/opt/mein kerbo/kerbo", "/opt/k\"e`r$b\\o/kerbo %u", "/opt/Übersetzer/kerbo"}) {
        SCOPED_TRACE(programm);
        app::GtkEinstellungen einstellungen;
        einstellungen.programm = programm;
        app::GtkHuelle huelle(test::mit_fenstermodul(einstellungen));
        ASSERT_TRUE(huelle.autostart_setzen(true));
        // Read back as the session reads it: the command line is the one program path, nothing split or expanded.
        GKeyFile* datei = g_key_file_new();
        ASSERT_TRUE(g_key_file_load_from_file(datei, eintrag.c_str(), G_KEY_FILE_NONE, nullptr))
            << test::datei_inhalt(eintrag);
        const auto wert = [&](const char* schluessel) {
            gchar* text = g_key_file_get_string(datei, G_KEY_FILE_DESKTOP_GROUP, schluessel, nullptr);
            std::string aus = text != nullptr ? text : "(none)";
            g_free(text);
            return aus;
        };
        EXPECT_EQ(wert("Type"), "Application");
        EXPECT_EQ(wert("Name"), "kerbo");
        EXPECT_EQ(wert("X-GNOME-Autostart-enabled"), "true");
        EXPECT_EQ(wert("Hidden"), "(none)");
        gchar** argv = nullptr;
        gint argc = 0;
        ASSERT_TRUE(g_shell_parse_argv(wert("Exec").c_str(), &argc, &argv, nullptr)) << wert("Exec");
        ASSERT_EQ(argc, 1);
        // A percent sign that is no field code is doubled.
        std::string gelesen;
        for (const char* z = argv[0]; *z != '\0'; ++z) {
            gelesen += *z;
            if (*z == '%') {
                EXPECT_EQ(z[1], '%') << argv[0];
                if (z[1] == '%') ++z;
            }
        }
        EXPECT_EQ(gelesen, programm);
        g_strfreev(argv);
        g_key_file_free(datei);

        ASSERT_TRUE(huelle.autostart_setzen(false));
        EXPECT_FALSE(fs::exists(eintrag));
        // Turning off what is off is no error.
        EXPECT_TRUE(huelle.autostart_setzen(false));
    }
    // A configuration folder that cannot hold the entry is reported, not passed over.
    fs::remove_all(eintrag.parent_path());
    std::ofstream(eintrag.parent_path()) << "kein Ordner";
    EXPECT_FALSE(huelle_->autostart_setzen(true));
    fs::remove(eintrag.parent_path());
}

// The program itself, started as a user would, on folders of its own.
class Programm : public testing::Test {
  protected:
    Programm() {
        ordner_.datei("config/" + std::string(app::anwendungskennung) + "/einstellungen.json",
                      R"({"erster_start_erledigt": true})");
        fs::create_directories(ordner_ / "Texte");
        fs::create_directories(laufzeit_);
        ::chmod(laufzeit_.c_str(), 0700);
        umgebung_ = {{"HOME", ordner_.pfad().string()},
                     {"XDG_CONFIG_HOME", (ordner_ / "config").string()},
                     {"XDG_STATE_HOME", (ordner_ / "state").string()},
                     {"XDG_DATA_HOME", (ordner_ / "data").string()},
                     {"XDG_CACHE_HOME", (ordner_ / "cache").string()},
                     {"XDG_RUNTIME_DIR", laufzeit_.string()},
                     {"KERBO_BASIS", (ordner_ / "Texte").string()},
                     {"LOCALAPPDATA", ""},
                     {"USERPROFILE", ""}};
    }
    ~Programm() override {
        for (const pid_t pid : laeufe_) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t starten() {
        const test::Aufruf aufruf(KERBO_PROGRAMM, {}, umgebung_);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execve(aufruf.argv[0], aufruf.argv.data(), aufruf.envp.data());
            ::_exit(127);
        }
        laeufe_.push_back(pid);
        return pid;
    }

    fs::path socket() const { return laufzeit_ / (std::string(app::anwendungskennung) + ".sock"); }

    // Whether a process listens on the socket, as the kernel lists it (the flag of a listening socket).
    bool lauscht() const {
        std::ifstream liste("/proc/net/unix");
        for (std::string zeile; std::getline(liste, zeile);) {
            if (zeile.ends_with(" " + socket().string()) && zeile.find(" 00010000 ") != std::string::npos) return true;
        }
        return false;
    }

    static bool fenster_da(const std::string& titel) {
        return test::befehl_ausgabe("xdotool search --onlyvisible --name '^" + titel + "$' 2>/dev/null")
                   .find_first_not_of(" \n") != std::string::npos;
    }

    test::TempOrdner ordner_;
    fs::path laufzeit_ = ordner_ / "laufzeit";
    std::map<std::string, std::string> umgebung_;
    std::vector<pid_t> laeufe_;
};

TEST_F(Programm, ASecondLaunchHandsOverAndShowsTheMainWindow) {
    const pid_t erster = starten();
    ASSERT_TRUE(test::warten_bis([&] { return fs::exists(socket()); }, grenze));
    // The start with the first start done opens no window; the tray is built without a watcher on the bus.
    EXPECT_FALSE(fenster_da("kerbo"));
    EXPECT_EQ(::waitpid(erster, nullptr, WNOHANG), 0);

    // A second launch needs no display: it only hands over and ends.
    auto ohne_anzeige = umgebung_;
    ohne_anzeige["DISPLAY"] = "";
    const test::Lauf zweiter = test::programm_ausfuehren(KERBO_PROGRAMM, {"--egal"}, ohne_anzeige);
    EXPECT_EQ(zweiter.code, 0) << zweiter.fehler;
    EXPECT_TRUE(test::warten_bis([] { return fenster_da("kerbo"); }, grenze));

    // A launch that ended without clean-up leaves its socket: the next launch replaces it and runs.
    ::kill(erster, SIGKILL);
    ::waitpid(erster, nullptr, 0);
    laeufe_.clear();
    ASSERT_TRUE(fs::exists(socket()));
    const pid_t dritter = starten();
    // The hand-over goes to the new launch once it listens; a launch that came first with no display would take the
    // socket itself and end.
    ASSERT_TRUE(test::warten_bis([&] { return lauscht(); }, grenze));
    const test::Lauf vierter = [&] {
        test::Lauf lauf;
        test::warten_bis(
            [&] {
                lauf = test::programm_ausfuehren(KERBO_PROGRAMM, {}, ohne_anzeige);
                return lauf.code == 0;
            },
            grenze);
        return lauf;
    }();
    EXPECT_EQ(vierter.code, 0) << vierter.fehler;
    EXPECT_EQ(::waitpid(dritter, nullptr, WNOHANG), 0);
}

}  // namespace
}  // namespace kerbo
