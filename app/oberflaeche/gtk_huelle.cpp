// The GTK shell of the resting program: tray, hotkey, second launch, dialogs and desktop services. The windows
// with their web views come from the window module, loaded when the first window is built. Every GTK call happens
// on the main thread: calls from other threads are queued to it through the main loop, in call order.
#include "app/oberflaeche/gtk_huelle.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include "app/huelle/botschaft.hpp"
#include "app/oberflaeche/fensterbestand.hpp"
#include "app/oberflaeche/fenstermodul.hpp"
#include "app/oberflaeche/gtk_tray.hpp"
#include "app/oberflaeche/tastengriff.hpp"
#include "app/oberflaeche/tastenhalt.hpp"
#include "app/oberflaeche/thema.hpp"
#include "kern/json_voll.hpp"
#include "plattform/einzelinstanz.hpp"
#include "plattform/papierkorb.hpp"

extern "C" void kerbo_seiten_register_resource(void);

namespace kerbo::app {
namespace {

// The embedded pages and icons, made known to the resource lookup once per process.
void ressourcen_anmelden() {
    static std::once_flag einmal;
    std::call_once(einmal, [] { kerbo_seiten_register_resource(); });
}

}  // namespace

struct GtkHuelle::Innen {
    GtkEinstellungen einstellungen;
    std::thread::id hauptthread = std::this_thread::get_id();
    Seitenbefehl befehlsziel;

    // Main thread only.
    Schliesshandler schliesshandler;
    GtkTray tray;
    Tastenhandler tastenhandler;
    std::vector<std::pair<std::string, Griff>> griffe;
    bool taste_unten = false;
    guint32 tastenzeit = GDK_CURRENT_TIME;  // the X server time of the last hotkey press, for focusing a window
    Zweitstarthandler zweitstarthandler;
    guint wachquelle = 0;
    int code = 0;

    // The windows, made with the first one and ended a while after the last was closed; their mirror answers
    // queries on any thread.
    std::unique_ptr<Fensterbestand> bestand;
    std::unique_ptr<Tastenhalt> halt;

    Fensterwerk* fenster() const { return bestand->werk(); }
    std::expected<Fensterwerk*, std::string> fenster_laden();
};

namespace {

using Innen = GtkHuelle::Innen;

gboolean aufgabe_ausfuehren(gpointer daten) {
    std::unique_ptr<Hauptaufgabe> aufgabe(static_cast<Hauptaufgabe*>(daten));
    (*aufgabe)();
    return G_SOURCE_REMOVE;
}

void posten(Hauptaufgabe aufgabe) {
    g_idle_add_full(G_PRIORITY_DEFAULT, aufgabe_ausfuehren, new Hauptaufgabe(std::move(aufgabe)), nullptr);
}

std::string antworttext(const Befehlsergebnis& ergebnis) {
    return kern::json_kompakt(ergebnis ? kern::Json{{"ok", true}, {"json", *ergebnis}}
                                       : kern::Json{{"ok", false}, {"fehler", ergebnis.error()}});
}

// A page's message: a window operation on its own window, answered at once, or a command for the core, whose
// answer comes back through the main loop, from whichever thread gives it.
void botschaft_bedienen(Innen& innen, const std::string& label, const std::string& text, Seitenantwort antwort) {
    const auto sofort = [&](const Befehlsergebnis& ergebnis) { antwort(antworttext(ergebnis)); };
    const auto nachricht = kern::json_lesen(text);
    if (!nachricht) return sofort(std::unexpected("malformed message"));
    auto botschaft = seitenbotschaft_lesen(*nachricht);
    if (!botschaft) return sofort(std::unexpected(std::move(botschaft.error())));
    if (auto* aufruf = std::get_if<Seitenaufruf>(&*botschaft)) {
        if (!innen.befehlsziel) return sofort(std::unexpected("no command handler"));
        Antwortkanal kanal([antwort = std::move(antwort)](Befehlsergebnis ergebnis) mutable {
            posten(
                [antwort = std::move(antwort), text = antworttext(ergebnis)]() mutable { antwort(std::move(text)); });
        });
        return innen.befehlsziel(std::move(aufruf->name), std::move(aufruf->args), label, std::move(kanal));
    }
    Fensterwerk* werk = innen.fenster();
    if (werk == nullptr || !werk->lage(label)) return sofort(std::string("null"));
    switch (std::get<Seitenvorgang>(*botschaft)) {
        case Seitenvorgang::verbergen:
            werk->verbergen(label);
            break;
        case Seitenvorgang::fokussieren:
            werk->fokussieren(label, GDK_CURRENT_TIME);
            break;
        case Seitenvorgang::ziehen:
            werk->ziehen(label);
            break;
        case Seitenvorgang::bereit:
            innen.halt->seite_bereit(label);
            break;
        case Seitenvorgang::schliessen:
            // After the answer, so the page's promise settles before its view goes.
            sofort(std::string("null"));
            werk->spaeter_schliessen(label);
            return;
    }
    sofort(std::string("null"));
}

GdkFilterReturn x_ereignis(GdkXEvent* roh, GdkEvent*, gpointer daten) {
    auto& innen = *static_cast<Innen*>(daten);
    auto* ereignis = static_cast<XEvent*>(roh);
    if (ereignis->type != KeyPress && ereignis->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const XKeyEvent& taste = ereignis->xkey;
    if (taste.window != DefaultRootWindow(taste.display)) return GDK_FILTER_CONTINUE;
    // The hotkey's grab holds the keyboard still at its press, so nothing typed after it goes elsewhere before the
    // press is handled; the keyboard goes on once it is, whatever came of it.
    struct Weiter {
        Display* anzeige;
        bool druck;
        ~Weiter() {
            if (druck) XAllowEvents(anzeige, AsyncKeyboard, CurrentTime);
        }
    } weiter{taste.display, ereignis->type == KeyPress};
    const unsigned int mods = ohne_sperrtasten(taste.display, taste.state);
    for (const auto& [text, griff] : innen.griffe) {
        if (griff.taste != taste.keycode) continue;
        if (ereignis->type == KeyPress) {
            if (mods != griff.modifikatoren) continue;
            // With detectable auto-repeat a held key sends presses only: the first one counts.
            if (innen.taste_unten) return GDK_FILTER_REMOVE;
            innen.taste_unten = true;
            innen.tastenzeit = static_cast<guint32>(taste.time);
            if (innen.tastenhandler) {
                // What is typed from the press on belongs to the window the hotkey opens: held before its handler
                // asks anything of the desktop.
                innen.halt->vorhalten();
                innen.tastenhandler(text, Tastenzustand::gedrueckt);
                innen.halt->vorhalten_ende();
            }
        } else {
            if (!innen.taste_unten) continue;
            innen.taste_unten = false;
            if (innen.tastenhandler) innen.tastenhandler(text, Tastenzustand::losgelassen);
        }
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

gboolean zweitstart_melden(gint fd, GIOCondition, gpointer daten) {
    auto& innen = *static_cast<Innen*>(daten);
    auto uebergabe = plattform::uebergabe_annehmen(fd);
    if (uebergabe && innen.zweitstarthandler) innen.zweitstarthandler(uebergabe->argumente, uebergabe->ordner);
    return G_SOURCE_CONTINUE;
}

std::expected<void, std::string> uri_oeffnen(const std::string& uri) {
    GError* fehler = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &fehler)) return {};
    std::string text = fehler ? fehler->message : "cannot open " + uri;
    g_clear_error(&fehler);
    return std::unexpected(text);
}

std::string datei_uri(const std::filesystem::path& pfad) {
    GFile* datei = g_file_new_for_path(pfad.c_str());
    gchar* uri = g_file_get_uri(datei);
    std::string text = uri;
    g_free(uri);
    g_object_unref(datei);
    return text;
}

}  // namespace

bool symbole_vorhanden() {
    ressourcen_anmelden();
    return g_resources_get_info("/kerbo/symbole/32x32.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr) &&
           g_resources_get_info("/kerbo/symbole/128x128.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
}

std::expected<Fensterwerk*, std::string> GtkHuelle::Innen::fenster_laden() {
    auto werk = bestand->werk_holen();
    if (!werk) {
        if (einstellungen.melden) {
            einstellungen.melden(werk.error());
        } else {
            std::cerr << "kerbo: " << werk.error() << '\n';
        }
    }
    return werk;
}

GtkHuelle::GtkHuelle(GtkEinstellungen einstellungen) : innen_(std::make_unique<Innen>()) {
    ressourcen_anmelden();
    innen_->einstellungen = std::move(einstellungen);
    Innen& innen = *innen_;
    innen.bestand = std::make_unique<Fensterbestand>(
        innen.einstellungen.fenstermodul.empty() ? fenstermodul_neben_programm() : innen.einstellungen.fenstermodul,
        Fensterwerkumgebung{
            .botschaft =
                [&innen](const std::string& label, std::string nachricht, Seitenantwort antwort) {
                    botschaft_bedienen(innen, label, nachricht, std::move(antwort));
                },
            .schliessen_gefragt =
                [&innen](const std::string& label) { return innen.schliesshandler && innen.schliesshandler(label); },
            .geaendert = {},
        },
        innen.einstellungen.fensterruhe);

    GList* bilder = nullptr;
    for (const char* name :
         {"/kerbo/symbole/32x32.png", "/kerbo/symbole/128x128.png", "/kerbo/symbole/128x128@2x.png"}) {
        if (GdkPixbuf* bild = gdk_pixbuf_new_from_resource(name, nullptr)) bilder = g_list_append(bilder, bild);
    }
    gtk_window_set_default_icon_list(bilder);
    g_list_free_full(bilder, g_object_unref);

    GdkDisplay* anzeige = gdk_display_get_default();
    if (GDK_IS_X11_DISPLAY(anzeige)) {
        Bool unterstuetzt = False;
        XkbSetDetectableAutoRepeat(GDK_DISPLAY_XDISPLAY(anzeige), True, &unterstuetzt);
        gdk_window_add_filter(nullptr, x_ereignis, innen_.get());
    }
    // After the hotkey's filter, which keeps the hotkey's own events.
    innen.halt =
        std::make_unique<Tastenhalt>([&innen] { return innen.fenster(); }, innen.einstellungen.tasten_gehalten);
}

GtkHuelle::~GtkHuelle() {
    if (innen_->wachquelle != 0) g_source_remove(innen_->wachquelle);
    gdk_window_remove_filter(nullptr, x_ereignis, innen_.get());
    tastenkombinationen_abmelden();
    innen_->halt.reset();
    innen_->bestand.reset();
}

void GtkHuelle::befehlsziel_setzen(Seitenbefehl ziel) {
    innen_->befehlsziel = std::move(ziel);
}

int GtkHuelle::laufen() {
    gtk_main();
    return innen_->code;
}

void GtkHuelle::skript_ausfuehren(const std::string& label, const std::string& skript,
                                  std::function<void(std::expected<std::string, std::string>)> fertig) {
    Fensterwerk* werk = innen_->fenster();
    if (werk == nullptr) {
        fertig(std::unexpected("no window " + label));
        return;
    }
    werk->skript_ausfuehren(label, skript, std::move(fertig));
}

void GtkHuelle::auf_hauptthread(Hauptaufgabe aufgabe) {
    posten(std::move(aufgabe));
}

bool GtkHuelle::im_hauptthread() const {
    return std::this_thread::get_id() == innen_->hauptthread;
}

std::expected<void, std::string> GtkHuelle::fenster_bauen(const Fensterplan& plan) {
    auto werk = innen_->fenster_laden();
    if (!werk) return std::unexpected(werk.error());
    return (*werk)->bauen(plan);
}

std::optional<Fensterlage> GtkHuelle::fenster_lage(std::string_view label) const {
    return innen_->bestand->lage(label);
}

std::vector<std::string> GtkHuelle::fenster_labels() const {
    return innen_->bestand->labels();
}

namespace {

// On the main thread, the window work's call for the label; nothing while no window was ever built.
void am_fenster(Huelle& huelle, Innen& innen, std::move_only_function<void(Fensterwerk&)> aufruf) {
    huelle.jetzt_oder_auf_hauptthread([&innen, aufruf = std::move(aufruf)]() mutable {
        if (Fensterwerk* werk = innen.fenster()) aufruf(*werk);
    });
}

}  // namespace

void GtkHuelle::fenster_einblenden(std::string label) {
    am_fenster(*this, *innen_, [label = std::move(label)](Fensterwerk& w) { w.einblenden(label); });
}

void GtkHuelle::fenster_wiederherstellen(std::string label) {
    am_fenster(*this, *innen_, [label = std::move(label)](Fensterwerk& w) { w.wiederherstellen(label); });
}

void GtkHuelle::fenster_fokussieren(std::string label) {
    // The hotkey's own server time lets the window take the focus from the program in front.
    am_fenster(*this, *innen_, [this, label = std::move(label)](Fensterwerk& w) {
        w.fokussieren(label, std::exchange(innen_->tastenzeit, GDK_CURRENT_TIME));
    });
}

void GtkHuelle::fenster_verbergen(std::string label) {
    am_fenster(*this, *innen_, [label = std::move(label)](Fensterwerk& w) { w.verbergen(label); });
}

void GtkHuelle::fenster_schliessen(std::string label) {
    am_fenster(*this, *innen_, [label = std::move(label)](Fensterwerk& w) { w.schliessen(label); });
}

void GtkHuelle::fenster_zentrieren(std::string label) {
    am_fenster(*this, *innen_, [label = std::move(label)](Fensterwerk& w) { w.zentrieren(label); });
}

void GtkHuelle::fenster_titel_setzen(std::string label, std::string titel) {
    am_fenster(*this, *innen_,
               [label = std::move(label), titel = std::move(titel)](Fensterwerk& w) { w.titel_setzen(label, titel); });
}

void GtkHuelle::schliesshandler_setzen(Schliesshandler handler) {
    innen_->schliesshandler = std::move(handler);
}

void GtkHuelle::tasten_halten(std::string label) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label)] { innen_->halt->halten(label); });
}

void GtkHuelle::thema_setzen(std::string thema) {
    jetzt_oder_auf_hauptthread([thema = std::move(thema)] { gtk_thema_setzen(thema); });
}

void GtkHuelle::ereignis_an_alle(std::string name, std::string nutzlast) {
    am_fenster(*this, *innen_, [name = std::move(name), nutzlast = std::move(nutzlast)](Fensterwerk& w) {
        // The payload is JSON text and so a script expression; one that is not valid JSON goes to no page.
        if (!kern::json_lesen(nutzlast)) return;
        w.skript_an_alle("globalThis.dispatchEvent(new CustomEvent('kerbo-ereignis', {detail: {name: " +
                         kern::json_kompakt(kern::Json(name)) + ", payload: " + nutzlast + "}}));");
    });
}

std::expected<void, std::string> GtkHuelle::tray_bauen(const Trayplan& plan, Trayhandler handler) {
    return innen_->tray.bauen(plan, std::move(handler));
}

void GtkHuelle::tray_text_setzen(std::string id, std::string text) {
    jetzt_oder_auf_hauptthread(
        [this, id = std::move(id), text = std::move(text)] { innen_->tray.text_setzen(id, text); });
}

void GtkHuelle::tray_haken_setzen(std::string id, bool haken) {
    jetzt_oder_auf_hauptthread([this, id = std::move(id), haken] { innen_->tray.haken_setzen(id, haken); });
}

void GtkHuelle::tray_tooltip_setzen(std::string tooltip) {
    jetzt_oder_auf_hauptthread([this, tooltip = std::move(tooltip)] { innen_->tray.tooltip_setzen(tooltip); });
}

void GtkHuelle::tastenhandler_setzen(Tastenhandler handler) {
    innen_->tastenhandler = std::move(handler);
}

std::expected<void, std::string> GtkHuelle::tastenkombination_registrieren(const std::string& kombination) {
    GdkDisplay* anzeige = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(anzeige)) return std::unexpected("global key combinations need an X11 display");
    Display* x = GDK_DISPLAY_XDISPLAY(anzeige);
    const auto griff = griff_lesen(x, kombination);
    if (!griff) return std::unexpected(griff.error());
    if (std::ranges::any_of(innen_->griffe, [&](const auto& g) { return g.second == *griff; })) {
        return std::unexpected("the key combination is registered already");
    }
    if (auto genommen = griff_nehmen(x, *griff); !genommen) return genommen;
    innen_->griffe.emplace_back(kombination, *griff);
    return {};
}

void GtkHuelle::tastenkombinationen_abmelden() {
    GdkDisplay* anzeige = gdk_display_get_default();
    if (anzeige != nullptr && GDK_IS_X11_DISPLAY(anzeige)) {
        for (const auto& [text, griff] : innen_->griffe) griff_loslassen(GDK_DISPLAY_XDISPLAY(anzeige), griff);
    }
    innen_->griffe.clear();
    innen_->taste_unten = false;
}

void GtkHuelle::zweitstarthandler_setzen(Zweitstarthandler handler) {
    innen_->zweitstarthandler = std::move(handler);
    // Launches that came earlier wait in the socket's queue until now.
    if (innen_->einstellungen.wache >= 0 && innen_->wachquelle == 0) {
        innen_->wachquelle = g_unix_fd_add(innen_->einstellungen.wache, G_IO_IN, zweitstart_melden, innen_.get());
    }
}

namespace {

// Runs a native chooser on the main thread while the calling thread waits for the answer.
std::vector<std::filesystem::path> waehlen(Huelle& huelle, std::string titel, GtkFileChooserAction art, bool mehrere,
                                           std::vector<Dateifilter> filter) {
    std::promise<std::vector<std::filesystem::path>> versprechen;
    auto zukunft = versprechen.get_future();
    huelle.auf_hauptthread([&versprechen, titel = std::move(titel), art, mehrere, filter = std::move(filter)] {
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(titel.c_str(), nullptr, art, nullptr, nullptr);
        GtkFileChooser* waehler = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_select_multiple(waehler, mehrere);
        for (const Dateifilter& f : filter) {
            GtkFileFilter* gf = gtk_file_filter_new();
            gtk_file_filter_set_name(gf, f.name.c_str());
            for (const std::string& endung : f.endungen) gtk_file_filter_add_pattern(gf, ("*." + endung).c_str());
            gtk_file_chooser_add_filter(waehler, gf);
        }
        std::vector<std::filesystem::path> pfade;
        if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            GSList* liste = gtk_file_chooser_get_filenames(waehler);
            for (GSList* l = liste; l != nullptr; l = l->next) pfade.emplace_back(static_cast<char*>(l->data));
            g_slist_free_full(liste, g_free);
        }
        g_object_unref(dialog);
        versprechen.set_value(std::move(pfade));
    });
    return zukunft.get();
}

}  // namespace

std::optional<std::filesystem::path> GtkHuelle::ordner_waehlen(const Ordnerdialog& dialog) {
    auto pfade = waehlen(*this, dialog.titel, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false, {});
    if (pfade.empty()) return std::nullopt;
    return pfade.front();
}

std::vector<std::filesystem::path> GtkHuelle::dateien_waehlen(const Dateidialog& dialog) {
    return waehlen(*this, dialog.titel, GTK_FILE_CHOOSER_ACTION_OPEN, dialog.mehrere, dialog.filter);
}

std::expected<void, std::string> GtkHuelle::autostart_setzen(bool an) {
    const auto& eintrag = innen_->einstellungen.autostart;
    if (!eintrag) return std::unexpected("no start at log-on on this desktop");
    return an ? eintrag->eintragen(innen_->einstellungen.programm) : eintrag->entfernen();
}

std::expected<void, std::string> GtkHuelle::ordner_oeffnen(const std::filesystem::path& ordner) {
    return uri_oeffnen(datei_uri(ordner));
}

std::expected<void, std::string> GtkHuelle::datei_zeigen(const std::filesystem::path& datei) {
    GError* fehler = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &fehler);
    if (bus != nullptr) {
        const std::string uri = datei_uri(datei);
        const char* uris[] = {uri.c_str(), nullptr};
        GVariant* antwort = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
            "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &fehler);
        g_object_unref(bus);
        if (antwort != nullptr) {
            g_variant_unref(antwort);
            return {};
        }
    }
    g_clear_error(&fehler);
    // Without a file manager on the bus the folder opens; the file itself is never opened.
    return ordner_oeffnen(datei.parent_path());
}

std::expected<void, std::string> GtkHuelle::link_oeffnen(const std::string& url) {
    return uri_oeffnen(url);
}

std::expected<void, std::string> GtkHuelle::in_papierkorb(const std::filesystem::path& pfad) {
    return plattform::in_den_papierkorb({pfad});
}

void GtkHuelle::beenden(int code) {
    jetzt_oder_auf_hauptthread([this, code] {
        innen_->code = code;
        gtk_main_quit();
    });
}

void GtkHuelle::neu_starten() {
    jetzt_oder_auf_hauptthread([this] {
        std::vector<char*> argv;
        std::string programm = innen_->einstellungen.programm;
        argv.push_back(programm.data());
        for (auto& a : innen_->einstellungen.argumente) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The guard's socket closes with the exec (close-on-exec); the new process replaces its stale file.
        ::execv(programm.c_str(), argv.data());
    });
}

}  // namespace kerbo::app
