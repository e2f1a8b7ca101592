// The GTK and WebKitGTK shell. Every GTK call happens on the main thread: calls from other threads are queued to it
// through the main loop, in call order. The mirror of the windows answers queries on any thread.
#include "app/oberflaeche/gtk_huelle.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "app/oberflaeche/bruecke_skript.hpp"
#include "app/oberflaeche/seitenrichtlinie.hpp"
#include "app/oberflaeche/tastengriff.hpp"
#include "kern/json.hpp"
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

constexpr std::string_view schema = "kerbo";
constexpr std::string_view ursprung = "kerbo://localhost/";
constexpr std::string_view benutzeragent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) kerbo/0.2.0";

// Injected before every page's own scripts: the transport over the view's message handler, then the page side.
std::string einstiegsskript() {
    return "globalThis.__kerboTransport = (n) => window.webkit.messageHandlers.kerbo.postMessage(n);\n" +
           std::string(bruecke_skript);
}

std::string medientyp(std::string_view pfad) {
    const auto punkt = pfad.rfind('.');
    if (punkt == std::string_view::npos) return {};
    const std::string_view endung = pfad.substr(punkt);
    for (const auto& [e, typ] : medientypen) {
        if (e == endung) return std::string(typ);
    }
    return {};
}

void antwort_senden(WebKitURISchemeRequest* anfrage, GBytes* inhalt, int status, const std::string& typ) {
    GInputStream* strom = g_memory_input_stream_new_from_bytes(inhalt);
    WebKitURISchemeResponse* antwort =
        webkit_uri_scheme_response_new(strom, static_cast<gint64>(g_bytes_get_size(inhalt)));
    webkit_uri_scheme_response_set_status(antwort, static_cast<guint>(status), nullptr);
    if (!typ.empty()) webkit_uri_scheme_response_set_content_type(antwort, typ.c_str());
    SoupMessageHeaders* kopf = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(kopf, "Content-Security-Policy", std::string(seitenrichtlinie).c_str());
    if (!typ.empty()) soup_message_headers_append(kopf, "Content-Type", typ.c_str());
    soup_message_headers_append(kopf, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(antwort, kopf);
    webkit_uri_scheme_request_finish_with_response(anfrage, antwort);
    g_object_unref(antwort);
    g_object_unref(strom);
}

// Only "kerbo://localhost/<file of the pages>" answers with content; anything else is 404.
void seite_liefern(WebKitURISchemeRequest* anfrage, gpointer) {
    const std::string uri = webkit_uri_scheme_request_get_uri(anfrage);
    const char* roh = webkit_uri_scheme_request_get_path(anfrage);
    std::string pfad = roh ? roh : "";
    GBytes* inhalt = nullptr;
    std::string typ;
    const bool zulaessig = uri.starts_with(ursprung) && pfad.starts_with("/") && pfad.find("..") == std::string::npos &&
                           pfad.find("//") == std::string::npos;
    if (zulaessig) {
        if (pfad == "/") pfad = "/index.html";
        typ = medientyp(pfad);
        if (!typ.empty()) {
            inhalt = g_resources_lookup_data(("/kerbo/seiten" + pfad).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        }
    }
    if (inhalt == nullptr) {
        GBytes* leer = g_bytes_new_static("", 0);
        antwort_senden(anfrage, leer, 404, "text/plain; charset=utf-8");
        g_bytes_unref(leer);
        return;
    }
    antwort_senden(anfrage, inhalt, 200, typ);
    g_bytes_unref(inhalt);
}

struct Fensterding {
    std::string label;
    GtkWidget* fenster = nullptr;
    WebKitWebView* ansicht = nullptr;
    guint32 druckzeit = GDK_CURRENT_TIME;  // the last pointer press in the page, for dragging
};

struct Trayding {
    AppIndicator* anzeiger = nullptr;
    GtkWidget* menue = nullptr;
    std::map<std::string, GtkWidget*> eintraege;
    Trayhandler handler;
    std::vector<Trayeintrag> stand;  // the entries with their texts and marks as they are now
    bool veraltet = false;           // texts changed since the menu was built
    guint erneuerung = 0;            // the rebuild pending after the menu closed or a click was handled
    bool im_klick = false;           // a click on an item is being handled
};

}  // namespace

struct GtkHuelle::Innen {
    GtkEinstellungen einstellungen;
    std::thread::id hauptthread = std::this_thread::get_id();
    WebKitWebContext* kontext = nullptr;
    Seitenbefehl befehlsziel;

    // Main thread only.
    std::vector<std::unique_ptr<Fensterding>> fenster;
    Schliesshandler schliesshandler;
    Trayding tray;
    Tastenhandler tastenhandler;
    std::vector<std::pair<std::string, Griff>> griffe;
    bool taste_unten = false;
    guint32 tastenzeit = GDK_CURRENT_TIME;  // the X server time of the last hotkey press, for focusing a window
    Zweitstarthandler zweitstarthandler;
    guint wachquelle = 0;
    int code = 0;

    // The mirror, any thread.
    mutable std::mutex spiegel_sperre;
    std::vector<std::pair<std::string, Fensterlage>> spiegel;

    Fensterding* finden(std::string_view label) {
        for (auto& f : fenster) {
            if (f->label == label) return f.get();
        }
        return nullptr;
    }
    void spiegeln(const std::string& label, const std::function<void(Fensterlage&)>& aendern) {
        std::lock_guard sperre(spiegel_sperre);
        for (auto& [l, lage] : spiegel) {
            if (l == label) aendern(lage);
        }
    }
    void vergessen(GtkWidget* widget) {
        const auto it = std::ranges::find(fenster, widget, [](const auto& f) { return f->fenster; });
        if (it == fenster.end()) return;
        {
            std::lock_guard sperre(spiegel_sperre);
            std::erase_if(spiegel, [&](const auto& eintrag) { return eintrag.first == (*it)->label; });
        }
        fenster.erase(it);
    }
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

JSCValue* antwortwert(JSCContext* kontext, const Befehlsergebnis& ergebnis) {
    kern::Json antwort = ergebnis ? kern::Json{{"ok", true}, {"json", *ergebnis}}
                                  : kern::Json{{"ok", false}, {"fehler", ergebnis.error()}};
    return jsc_value_new_from_json(kontext, kern::json_kompakt(antwort).c_str());
}

void antworten(WebKitScriptMessageReply* antwort, JSCContext* kontext, const Befehlsergebnis& ergebnis) {
    JSCValue* wert = antwortwert(kontext, ergebnis);
    webkit_script_message_reply_return_value(antwort, wert);
    g_object_unref(wert);
}

struct Botschaftsziel {
    Innen* innen;
    std::string label;
};

gboolean botschaft_empfangen(WebKitUserContentManager*, JSCValue* wert, WebKitScriptMessageReply* antwort,
                             gpointer daten) {
    auto* ziel = static_cast<Botschaftsziel*>(daten);
    Innen& innen = *ziel->innen;
    JSCContext* kontext = jsc_value_get_context(wert);
    gchar* json = jsc_value_to_json(wert, 0);
    auto nachricht = kern::json_lesen(json ? json : "");
    g_free(json);
    if (!nachricht || !nachricht->is_object()) {
        antworten(antwort, kontext, std::unexpected("malformed message"));
        return TRUE;
    }
    const kern::Json& n = *nachricht;
    const std::string art = n.value("art", "");
    if (art == "fenster") {
        const std::string vorgang = n.value("vorgang", "");
        Fensterding* f = innen.finden(ziel->label);
        if (f == nullptr) {
            antworten(antwort, kontext, std::string("null"));
            return TRUE;
        }
        if (vorgang == "verbergen") {
            gtk_widget_hide(f->fenster);
            innen.spiegeln(f->label, [](Fensterlage& l) { l.sichtbar = false; });
        } else if (vorgang == "fokussieren") {
            gtk_window_present(GTK_WINDOW(f->fenster));
        } else if (vorgang == "ziehen") {
            GdkSeat* sitz = gdk_display_get_default_seat(gtk_widget_get_display(f->fenster));
            gint x = 0, y = 0;
            gdk_device_get_position(gdk_seat_get_pointer(sitz), nullptr, &x, &y);
            gtk_window_begin_move_drag(GTK_WINDOW(f->fenster), 1, x, y, f->druckzeit);
        } else if (vorgang == "schliessen") {
            // After the answer, so the page's promise settles before its view goes.
            antworten(antwort, kontext, std::string("null"));
            GtkWidget* widget = f->fenster;
            posten([widget, &innen] {
                if (std::ranges::any_of(innen.fenster, [&](const auto& d) { return d->fenster == widget; })) {
                    gtk_widget_destroy(widget);
                }
            });
            return TRUE;
        } else {
            antworten(antwort, kontext, std::unexpected("unknown window operation " + vorgang));
            return TRUE;
        }
        antworten(antwort, kontext, std::string("null"));
        return TRUE;
    }
    if (art != "befehl" || !n.contains("name") || !n["name"].is_string()) {
        antworten(antwort, kontext, std::unexpected("malformed message"));
        return TRUE;
    }
    std::string args = n.contains("args") && n["args"].is_string() ? n["args"].get<std::string>() : "{}";
    if (!innen.befehlsziel) {
        antworten(antwort, kontext, std::unexpected("no command handler"));
        return TRUE;
    }
    webkit_script_message_reply_ref(antwort);
    g_object_ref(kontext);
    // The answer may come from a task's thread; it is carried back to the main thread, where the page lives.
    Antwortkanal kanal([antwort, kontext](Befehlsergebnis ergebnis) mutable {
        posten([antwort, kontext, ergebnis = std::move(ergebnis)] {
            antworten(antwort, kontext, ergebnis);
            webkit_script_message_reply_unref(antwort);
            g_object_unref(kontext);
        });
    });
    innen.befehlsziel(n["name"].get<std::string>(), std::move(args), ziel->label, std::move(kanal));
    return TRUE;
}

// Only pages of the program load: links, drops and requests for new windows never navigate.
gboolean entscheiden(WebKitWebView*, WebKitPolicyDecision* entscheidung, WebKitPolicyDecisionType art, gpointer) {
    if (art == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* aktion =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(entscheidung));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(aktion));
        if (uri != nullptr && std::string_view(uri).starts_with(ursprung)) {
            webkit_policy_decision_use(entscheidung);
        } else {
            webkit_policy_decision_ignore(entscheidung);
        }
        return TRUE;
    }
    if (art == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(entscheidung);
        return TRUE;
    }
    return FALSE;
}

gboolean druck_merken(GtkWidget*, GdkEventButton* ereignis, gpointer daten) {
    static_cast<Fensterding*>(daten)->druckzeit = ereignis->time;
    return FALSE;
}

struct Schliessziel {
    Innen* innen;
    std::string label;
};

gboolean schliessen_gefragt(GtkWidget*, GdkEvent*, gpointer daten) {
    auto* ziel = static_cast<Schliessziel*>(daten);
    if (ziel->innen->schliesshandler && ziel->innen->schliesshandler(ziel->label)) return TRUE;
    return FALSE;
}

gboolean zustand_geaendert(GtkWidget*, GdkEventWindowState* ereignis, gpointer daten) {
    auto* ziel = static_cast<Schliessziel*>(daten);
    const bool minimiert = (ereignis->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    ziel->innen->spiegeln(ziel->label, [&](Fensterlage& l) { l.minimiert = minimiert; });
    return FALSE;
}

void fenster_zerstoert(GtkWidget* widget, gpointer daten) {
    static_cast<Innen*>(daten)->vergessen(widget);
}

GdkFilterReturn x_ereignis(GdkXEvent* roh, GdkEvent*, gpointer daten) {
    auto& innen = *static_cast<Innen*>(daten);
    auto* ereignis = static_cast<XEvent*>(roh);
    if (ereignis->type != KeyPress && ereignis->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const XKeyEvent& taste = ereignis->xkey;
    if (taste.window != DefaultRootWindow(taste.display)) return GDK_FILTER_CONTINUE;
    const unsigned int mods = ohne_sperrtasten(taste.display, taste.state);
    for (const auto& [text, griff] : innen.griffe) {
        if (griff.taste != taste.keycode) continue;
        if (ereignis->type == KeyPress) {
            if (mods != griff.modifikatoren) continue;
            // With detectable auto-repeat a held key sends presses only: the first one counts.
            if (innen.taste_unten) return GDK_FILTER_REMOVE;
            innen.taste_unten = true;
            innen.tastenzeit = static_cast<guint32>(taste.time);
            if (innen.tastenhandler) innen.tastenhandler(text, Tastenzustand::gedrueckt);
        } else {
            if (!innen.taste_unten) continue;
            innen.taste_unten = false;
            if (innen.tastenhandler) innen.tastenhandler(text, Tastenzustand::losgelassen);
        }
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

void traymenue_erneuern(Innen& innen);

// After the event that kept the menu from being rebuilt is over.
void traymenue_spaeter_erneuern(Innen& innen) {
    Trayding& tray = innen.tray;
    if (!tray.veraltet || tray.erneuerung != 0) return;
    tray.erneuerung = g_idle_add(
        +[](gpointer daten) -> gboolean {
            auto& innen = *static_cast<Innen*>(daten);
            innen.tray.erneuerung = 0;
            traymenue_erneuern(innen);
            return G_SOURCE_REMOVE;
        },
        &innen);
}

// Builds the tray menu from the entries as they stand.
void traymenue_bauen(Innen& innen) {
    Trayding& tray = innen.tray;
    tray.menue = gtk_menu_new();
    g_object_ref_sink(tray.menue);
    tray.eintraege.clear();
    for (const Trayeintrag& eintrag : tray.stand) {
        GtkWidget* item = nullptr;
        switch (eintrag.art) {
            case Trayeintrag::Art::trenner:
                item = gtk_separator_menu_item_new();
                break;
            case Trayeintrag::Art::haken:
                item = gtk_check_menu_item_new_with_label(eintrag.text.c_str());
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), eintrag.haken);
                break;
            case Trayeintrag::Art::text:
                item = gtk_menu_item_new_with_label(eintrag.text.c_str());
                break;
        }
        gtk_widget_set_sensitive(item, eintrag.aktiv);
        if (!eintrag.id.empty()) {
            tray.eintraege[eintrag.id] = item;
            g_object_set_data_full(G_OBJECT(item), "kerbo-id", g_strdup(eintrag.id.c_str()), g_free);
            g_signal_connect(
                item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer daten) {
                    auto& innen = *static_cast<Innen*>(daten);
                    const std::string id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "kerbo-id"));
                    // A check item shows what the core sets, not what the click toggled.
                    if (GTK_IS_CHECK_MENU_ITEM(item)) {
                        g_signal_handlers_block_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, daten);
                        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item),
                                                       !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
                        g_signal_handlers_unblock_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, daten);
                    }
                    // The menu this item belongs to is not rebuilt while its click is being handled.
                    innen.tray.im_klick = true;
                    if (innen.tray.handler) innen.tray.handler(id);
                    innen.tray.im_klick = false;
                    traymenue_spaeter_erneuern(innen);
                }),
                &innen);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(tray.menue), item);
    }
    // Texts changed while the menu was open are built in once it has closed and its closing is over.
    g_signal_connect(tray.menue, "hide", G_CALLBACK(+[](GtkWidget*, gpointer daten) {
                         traymenue_spaeter_erneuern(*static_cast<Innen*>(daten));
                     }),
                     &innen);
    gtk_widget_show_all(tray.menue);
}

// A menu that was open once places itself by the size it had then, not by the size of texts set since: the first
// opening after a change of its texts would run off the screen's edge. So a changed menu is built anew at once, and
// one that is open or being clicked when its texts change once that is over.
void traymenue_erneuern(Innen& innen) {
    Trayding& tray = innen.tray;
    if (!tray.veraltet || tray.menue == nullptr || gtk_widget_get_visible(tray.menue) || tray.im_klick) return;
    GtkWidget* alt = tray.menue;
    traymenue_bauen(innen);
    tray.veraltet = false;
    app_indicator_set_menu(tray.anzeiger, GTK_MENU(tray.menue));
    gtk_widget_destroy(alt);
    g_object_unref(alt);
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

GtkHuelle::GtkHuelle(GtkEinstellungen einstellungen) : innen_(std::make_unique<Innen>()) {
    ressourcen_anmelden();
    innen_->einstellungen = std::move(einstellungen);
    innen_->kontext = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(innen_->kontext, std::string(schema).c_str(), seite_liefern, nullptr,
                                           nullptr);
    WebKitSecurityManager* sicherheit = webkit_web_context_get_security_manager(innen_->kontext);
    webkit_security_manager_register_uri_scheme_as_secure(sicherheit, std::string(schema).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sicherheit, std::string(schema).c_str());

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
}

GtkHuelle::~GtkHuelle() {
    if (innen_->wachquelle != 0) g_source_remove(innen_->wachquelle);
    gdk_window_remove_filter(nullptr, x_ereignis, innen_.get());
    tastenkombinationen_abmelden();
    while (!innen_->fenster.empty()) gtk_widget_destroy(innen_->fenster.back()->fenster);
    if (innen_->tray.erneuerung != 0) g_source_remove(innen_->tray.erneuerung);
    if (innen_->tray.menue != nullptr) gtk_widget_destroy(innen_->tray.menue);
    if (innen_->tray.anzeiger != nullptr) g_object_unref(innen_->tray.anzeiger);
    g_object_unref(innen_->kontext);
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
    Fensterding* f = innen_->finden(label);
    if (f == nullptr) {
        fertig(std::unexpected("no window " + label));
        return;
    }
    auto* rueckruf = new std::function<void(std::expected<std::string, std::string>)>(std::move(fertig));
    webkit_web_view_call_async_javascript_function(
        f->ansicht, skript.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
            std::unique_ptr<std::function<void(std::expected<std::string, std::string>)>> fertig(
                static_cast<std::function<void(std::expected<std::string, std::string>)>*>(daten));
            GError* fehler = nullptr;
            JSCValue* wert =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(quelle), ergebnis, &fehler);
            if (wert == nullptr) {
                std::string text = fehler ? fehler->message : "script failed";
                g_clear_error(&fehler);
                (*fertig)(std::unexpected(text));
                return;
            }
            gchar* json = jsc_value_to_json(wert, 0);
            std::string text = json ? json : "null";
            g_free(json);
            g_object_unref(wert);
            (*fertig)(text);
        },
        rueckruf);
}

void GtkHuelle::auf_hauptthread(Hauptaufgabe aufgabe) {
    posten(std::move(aufgabe));
}

bool GtkHuelle::im_hauptthread() const {
    return std::this_thread::get_id() == innen_->hauptthread;
}

std::expected<void, std::string> GtkHuelle::fenster_bauen(const Fensterplan& plan) {
    Innen& innen = *innen_;
    if (innen.finden(plan.label) != nullptr) return std::unexpected("a window labelled " + plan.label + " exists");
    auto ding = std::make_unique<Fensterding>();
    ding->label = plan.label;

    WebKitUserContentManager* inhalte = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(inhalte, "kerbo", nullptr);
    g_signal_connect_data(
        inhalte, "script-message-with-reply-received::kerbo", G_CALLBACK(botschaft_empfangen),
        new Botschaftsziel{&innen, plan.label}, [](gpointer d, GClosure*) { delete static_cast<Botschaftsziel*>(d); },
        GConnectFlags{});
    const std::string skript = einstiegsskript();
    WebKitUserScript* einstieg = webkit_user_script_new(skript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(inhalte, einstieg);
    webkit_user_script_unref(einstieg);

    WebKitSettings* einstellungen = webkit_settings_new();
    webkit_settings_set_user_agent(einstellungen, std::string(benutzeragent).c_str());
    webkit_settings_set_javascript_can_open_windows_automatically(einstellungen, FALSE);
    webkit_settings_set_enable_developer_extras(einstellungen, FALSE);
    // The pages are plain documents: drawn without a GL context per view, each further window costs a fraction of
    // the memory (and on a desktop without a graphics driver the GL context is a software one anyway).
    webkit_settings_set_hardware_acceleration_policy(einstellungen, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // Every view is related to an existing one, so all pages share one web process.
    WebKitWebView* verwandt = innen.fenster.empty() ? nullptr : innen.fenster.front()->ansicht;
    GObject* ansicht =
        verwandt != nullptr
            ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", verwandt, "user-content-manager", inhalte,
                                    "settings", einstellungen, nullptr))
            : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", innen.kontext, "user-content-manager", inhalte,
                                    "settings", einstellungen, nullptr));
    g_object_unref(inhalte);
    g_object_unref(einstellungen);
    ding->ansicht = WEBKIT_WEB_VIEW(ansicht);
    g_signal_connect(ansicht, "decide-policy", G_CALLBACK(entscheiden), nullptr);
    g_signal_connect(ansicht, "button-press-event", G_CALLBACK(druck_merken), ding.get());

    GtkWidget* fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    ding->fenster = fenster;
    GtkWindow* w = GTK_WINDOW(fenster);
    gtk_window_set_title(w, plan.titel.c_str());
    gtk_window_set_role(w, plan.label.c_str());
    gtk_window_set_decorated(w, plan.rahmen);
    gtk_window_set_keep_above(w, plan.immer_oben);
    gtk_window_set_skip_taskbar_hint(w, !plan.in_taskleiste);
    gtk_window_set_skip_pager_hint(w, !plan.in_taskleiste);
    const int breite = static_cast<int>(plan.groesse.breite);
    const int hoehe = static_cast<int>(plan.groesse.hoehe);
    gtk_window_set_default_size(w, breite, hoehe);
    GdkGeometry grenzen{};
    grenzen.min_width = static_cast<int>(plan.mindestgroesse.breite);
    grenzen.min_height = static_cast<int>(plan.mindestgroesse.hoehe);
    gtk_window_set_geometry_hints(w, nullptr, &grenzen, GDK_HINT_MIN_SIZE);
    if (!plan.groesse_aenderbar) {
        gtk_widget_set_size_request(GTK_WIDGET(ansicht), breite, hoehe);
        gtk_window_set_resizable(w, FALSE);
    }
    gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(fenster), GTK_WIDGET(ansicht));

    auto* ziel = new Schliessziel{&innen, plan.label};
    g_signal_connect_data(
        fenster, "delete-event", G_CALLBACK(schliessen_gefragt), ziel,
        [](gpointer d, GClosure*) { delete static_cast<Schliessziel*>(d); }, GConnectFlags{});
    g_signal_connect(fenster, "window-state-event", G_CALLBACK(zustand_geaendert), ziel);
    g_signal_connect(fenster, "destroy", G_CALLBACK(fenster_zerstoert), &innen);

    {
        std::lock_guard sperre(innen.spiegel_sperre);
        innen.spiegel.emplace_back(plan.label, Fensterlage{.sichtbar = true, .minimiert = false, .titel = plan.titel});
    }
    innen.fenster.push_back(std::move(ding));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(ansicht), (std::string(ursprung) + plan.seite).c_str());
    gtk_widget_show_all(fenster);
    return {};
}

std::optional<Fensterlage> GtkHuelle::fenster_lage(std::string_view label) const {
    std::lock_guard sperre(innen_->spiegel_sperre);
    for (const auto& [l, lage] : innen_->spiegel) {
        if (l == label) return lage;
    }
    return std::nullopt;
}

std::vector<std::string> GtkHuelle::fenster_labels() const {
    std::lock_guard sperre(innen_->spiegel_sperre);
    std::vector<std::string> labels;
    for (const auto& eintrag : innen_->spiegel) labels.push_back(eintrag.first);
    return labels;
}

void GtkHuelle::fenster_einblenden(std::string label) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label)] {
        if (Fensterding* f = innen_->finden(label)) {
            gtk_widget_show(f->fenster);
            innen_->spiegeln(label, [](Fensterlage& l) { l.sichtbar = true; });
        }
    });
}

void GtkHuelle::fenster_wiederherstellen(std::string label) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label)] {
        if (Fensterding* f = innen_->finden(label)) {
            gtk_window_deiconify(GTK_WINDOW(f->fenster));
            innen_->spiegeln(label, [](Fensterlage& l) { l.minimiert = false; });
        }
    });
}

void GtkHuelle::fenster_fokussieren(std::string label) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label)] {
        if (Fensterding* f = innen_->finden(label)) {
            // The hotkey's own server time lets the window take the focus from the program in front.
            gtk_window_present_with_time(GTK_WINDOW(f->fenster), std::exchange(innen_->tastenzeit, GDK_CURRENT_TIME));
        }
    });
}

void GtkHuelle::fenster_verbergen(std::string label) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label)] {
        if (Fensterding* f = innen_->finden(label)) {
            gtk_widget_hide(f->fenster);
            innen_->spiegeln(label, [](Fensterlage& l) { l.sichtbar = false; });
        }
    });
}

void GtkHuelle::fenster_schliessen(std::string label) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label)] {
        if (Fensterding* f = innen_->finden(label)) gtk_widget_destroy(f->fenster);
    });
}

void GtkHuelle::fenster_zentrieren(std::string label) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label)] {
        Fensterding* f = innen_->finden(label);
        if (f == nullptr) return;
        GdkDisplay* anzeige = gtk_widget_get_display(f->fenster);
        GdkMonitor* monitor = gdk_display_get_primary_monitor(anzeige);
        if (monitor == nullptr) monitor = gdk_display_get_monitor(anzeige, 0);
        if (monitor == nullptr) return;
        GdkRectangle flaeche;
        gdk_monitor_get_workarea(monitor, &flaeche);
        int breite = 0, hoehe = 0;
        gtk_window_get_size(GTK_WINDOW(f->fenster), &breite, &hoehe);
        gtk_window_move(GTK_WINDOW(f->fenster), flaeche.x + (flaeche.width - breite) / 2,
                        flaeche.y + (flaeche.height - hoehe) / 2);
    });
}

void GtkHuelle::fenster_titel_setzen(std::string label, std::string titel) {
    jetzt_oder_auf_hauptthread([this, label = std::move(label), titel = std::move(titel)] {
        if (Fensterding* f = innen_->finden(label)) {
            gtk_window_set_title(GTK_WINDOW(f->fenster), titel.c_str());
            innen_->spiegeln(label, [&](Fensterlage& l) { l.titel = titel; });
        }
    });
}

void GtkHuelle::schliesshandler_setzen(Schliesshandler handler) {
    innen_->schliesshandler = std::move(handler);
}

void GtkHuelle::ereignis_an_alle(std::string name, std::string nutzlast) {
    jetzt_oder_auf_hauptthread([this, name = std::move(name), nutzlast = std::move(nutzlast)] {
        // The payload is JSON text and so a script expression; one that is not valid JSON goes to no page.
        if (!kern::json_lesen(nutzlast)) return;
        const std::string skript = "globalThis.dispatchEvent(new CustomEvent('kerbo-ereignis', {detail: {name: " +
                                   kern::json_kompakt(kern::Json(name)) + ", payload: " + nutzlast + "}}));";
        for (const auto& f : innen_->fenster) {
            webkit_web_view_evaluate_javascript(f->ansicht, skript.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
        }
    });
}

std::expected<void, std::string> GtkHuelle::tray_bauen(const Trayplan& plan, Trayhandler handler) {
    Trayding& tray = innen_->tray;
    if (tray.anzeiger != nullptr) return std::unexpected("the tray icon exists");
    // The indicator takes its image by name from a folder: the embedded icon is written to the runtime folder.
    GBytes* bild = g_resources_lookup_data("/kerbo/symbole/128x128.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bild == nullptr) return std::unexpected("the tray image is missing");
    const std::filesystem::path ordner = std::filesystem::path(g_get_user_runtime_dir()) / (plan.id + "-symbole");
    std::error_code fehler;
    std::filesystem::create_directories(ordner, fehler);
    gsize groesse = 0;
    const auto* daten = static_cast<const char*>(g_bytes_get_data(bild, &groesse));
    {
        std::ofstream datei(ordner / (plan.id + ".png"), std::ios::binary | std::ios::trunc);
        datei.write(daten, static_cast<std::streamsize>(groesse));
        if (!datei) fehler = std::make_error_code(std::errc::io_error);
    }
    g_bytes_unref(bild);
    if (fehler) return std::unexpected("cannot write the tray image to " + ordner.string() + ": " + fehler.message());

    tray.handler = std::move(handler);
    tray.stand = plan.eintraege;
    traymenue_bauen(*innen_);
    tray.anzeiger = app_indicator_new_with_path(plan.id.c_str(), plan.id.c_str(),
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS, ordner.c_str());
    if (tray.anzeiger == nullptr) return std::unexpected("the tray icon cannot be built");
    app_indicator_set_title(tray.anzeiger, plan.tooltip.c_str());
    app_indicator_set_menu(tray.anzeiger, GTK_MENU(tray.menue));
    app_indicator_set_status(tray.anzeiger, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

void GtkHuelle::tray_text_setzen(std::string id, std::string text) {
    jetzt_oder_auf_hauptthread([this, id = std::move(id), text = std::move(text)] {
        Trayding& tray = innen_->tray;
        const auto it = tray.eintraege.find(id);
        if (it == tray.eintraege.end()) return;
        gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), text.c_str());
        for (Trayeintrag& eintrag : tray.stand) {
            if (eintrag.id == id && eintrag.text != text) {
                eintrag.text = text;
                tray.veraltet = true;
            }
        }
        traymenue_erneuern(*innen_);
    });
}

void GtkHuelle::tray_haken_setzen(std::string id, bool haken) {
    jetzt_oder_auf_hauptthread([this, id = std::move(id), haken] {
        const auto it = innen_->tray.eintraege.find(id);
        if (it == innen_->tray.eintraege.end() || !GTK_IS_CHECK_MENU_ITEM(it->second)) return;
        g_signal_handlers_block_matched(it->second, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, innen_.get());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(it->second), haken);
        g_signal_handlers_unblock_matched(it->second, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, innen_.get());
        for (Trayeintrag& eintrag : innen_->tray.stand) {
            if (eintrag.id == id) eintrag.haken = haken;
        }
    });
}

void GtkHuelle::tray_tooltip_setzen(std::string tooltip) {
    // The indicator has no tooltip: its title carries the text.
    jetzt_oder_auf_hauptthread([this, tooltip = std::move(tooltip)] {
        if (innen_->tray.anzeiger != nullptr) app_indicator_set_title(innen_->tray.anzeiger, tooltip.c_str());
    });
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
    const char* konfiguration = g_get_user_config_dir();
    const std::filesystem::path ordner = std::filesystem::path(konfiguration) / "autostart";
    const std::filesystem::path eintrag = ordner / (innen_->einstellungen.produkt + ".desktop");
    std::error_code fehler;
    if (!an) {
        std::filesystem::remove(eintrag, fehler);
        if (fehler) return std::unexpected(fehler.message());
        return {};
    }
    std::filesystem::create_directories(ordner, fehler);
    if (fehler) return std::unexpected(fehler.message());
    // The path quoted as the desktop entry rules want it, so blanks and quotes in it survive.
    std::string zitiert = "\"";
    for (const char c : innen_->einstellungen.programm) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') zitiert += '\\';
        zitiert += c;
    }
    zitiert += '"';
    // Then the key file's own escape of the backslash, and a percent sign doubled so it is no field code.
    std::string escaped;
    for (const char c : zitiert) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '%')
            escaped += "%%";
        else
            escaped += c;
    }
    const std::string inhalt = "[Desktop Entry]\nType=Application\nName=" + innen_->einstellungen.produkt +
                               "\nExec=" + escaped + "\nX-GNOME-Autostart-enabled=true\n";
    GError* gfehler = nullptr;
    if (!g_file_set_contents(eintrag.c_str(), inhalt.c_str(), static_cast<gssize>(inhalt.size()), &gfehler)) {
        std::string text = gfehler->message;
        g_clear_error(&gfehler);
        return std::unexpected(text);
    }
    return {};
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
