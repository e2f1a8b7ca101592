// The window module: windows with a web view each, the pages served from the program's embedded resources under
// their policy, and the pages' messages carried to the program. Loaded by the program at its first window.
#include "app/oberflaeche/fensterwerk.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/oberflaeche/bruecke_skript.hpp"
#include "app/oberflaeche/seitenrichtlinie.hpp"

namespace kerbo::app {
namespace {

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

gboolean aufgabe_ausfuehren(gpointer daten) {
    std::unique_ptr<std::move_only_function<void()>> aufgabe(static_cast<std::move_only_function<void()>*>(daten));
    (*aufgabe)();
    return G_SOURCE_REMOVE;
}

void posten(std::move_only_function<void()> aufgabe) {
    g_idle_add_full(G_PRIORITY_DEFAULT, aufgabe_ausfuehren, new std::move_only_function<void()>(std::move(aufgabe)),
                    nullptr);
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

// The pages are an application's windows: no browser menu (back, reload, links, images). Only what a user expects
// of text remains (cut, copy, paste, delete, select all), where the spot has it; elsewhere no menu opens.
gboolean menue_zuschneiden(WebKitWebView*, WebKitContextMenu* menue, GdkEvent*, WebKitHitTestResult*, gpointer) {
    constexpr WebKitContextMenuAction erlaubt[] = {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                                   WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE,
                                                   WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL};
    std::vector<WebKitContextMenuItem*> weg;
    bool zuletzt_trenner = true;  // no separator first, and never two in a row
    WebKitContextMenuItem* letzter_trenner = nullptr;
    for (GList* l = webkit_context_menu_get_items(menue); l != nullptr; l = l->next) {
        auto* eintrag = static_cast<WebKitContextMenuItem*>(l->data);
        if (webkit_context_menu_item_is_separator(eintrag)) {
            if (zuletzt_trenner) {
                weg.push_back(eintrag);
            } else {
                letzter_trenner = eintrag;
                zuletzt_trenner = true;
            }
            continue;
        }
        if (std::ranges::find(erlaubt, webkit_context_menu_item_get_stock_action(eintrag)) == std::end(erlaubt)) {
            weg.push_back(eintrag);
        } else {
            zuletzt_trenner = false;
            letzter_trenner = nullptr;
        }
    }
    if (letzter_trenner != nullptr) weg.push_back(letzter_trenner);
    for (WebKitContextMenuItem* eintrag : weg) webkit_context_menu_remove(menue, eintrag);
    // Without an item left, no menu at all.
    return webkit_context_menu_get_n_items(menue) == 0 ? TRUE : FALSE;
}

struct Fensterding {
    std::string label;
    GtkWidget* fenster = nullptr;
    WebKitWebView* ansicht = nullptr;
    guint32 druckzeit = GDK_CURRENT_TIME;  // the last pointer press in the page, for dragging
};

gboolean druck_merken(GtkWidget*, GdkEventButton* ereignis, gpointer daten) {
    static_cast<Fensterding*>(daten)->druckzeit = ereignis->time;
    return FALSE;
}

class GtkFensterwerk final : public Fensterwerk {
  public:
    explicit GtkFensterwerk(Fensterwerkumgebung umgebung) : umgebung_(std::move(umgebung)) {
        kontext_ = webkit_web_context_new();
        webkit_web_context_register_uri_scheme(kontext_, std::string(schema).c_str(), seite_liefern, nullptr, nullptr);
        WebKitSecurityManager* sicherheit = webkit_web_context_get_security_manager(kontext_);
        webkit_security_manager_register_uri_scheme_as_secure(sicherheit, std::string(schema).c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(sicherheit, std::string(schema).c_str());
    }

    ~GtkFensterwerk() override {
        endet_ = true;
        while (!fenster_.empty()) gtk_widget_destroy(fenster_.back()->fenster);
        // The last view gone and the context with it: its web processes end.
        g_object_unref(kontext_);
    }

    std::expected<void, std::string> bauen(const Fensterplan& plan) override;

    std::optional<Fensterlage> lage(std::string_view label) const override {
        std::lock_guard sperre(spiegel_sperre_);
        for (const auto& [l, lage] : spiegel_) {
            if (l == label) return lage;
        }
        return std::nullopt;
    }

    std::vector<std::string> labels() const override {
        std::lock_guard sperre(spiegel_sperre_);
        std::vector<std::string> labels;
        for (const auto& eintrag : spiegel_) labels.push_back(eintrag.first);
        return labels;
    }

    std::uint64_t kennung(std::string_view label) const override {
        for (const auto& f : fenster_) {
            if (f->label != label) continue;
            GdkWindow* fenster = gtk_widget_get_window(f->fenster);
            return fenster != nullptr && GDK_IS_X11_WINDOW(fenster) ? gdk_x11_window_get_xid(fenster) : 0;
        }
        return 0;
    }

    void einblenden(const std::string& label) override {
        if (Fensterding* f = finden(label)) {
            gtk_widget_show(f->fenster);
            spiegeln(label, [](Fensterlage& l) { l.sichtbar = true; });
        }
    }

    void wiederherstellen(const std::string& label) override {
        if (Fensterding* f = finden(label)) {
            gtk_window_deiconify(GTK_WINDOW(f->fenster));
            spiegeln(label, [](Fensterlage& l) { l.minimiert = false; });
        }
    }

    void fokussieren(const std::string& label, std::uint32_t zeit) override {
        if (Fensterding* f = finden(label)) gtk_window_present_with_time(GTK_WINDOW(f->fenster), zeit);
    }

    void verbergen(const std::string& label) override {
        if (Fensterding* f = finden(label)) {
            gtk_widget_hide(f->fenster);
            spiegeln(label, [](Fensterlage& l) { l.sichtbar = false; });
        }
    }

    void schliessen(const std::string& label) override {
        if (Fensterding* f = finden(label)) gtk_widget_destroy(f->fenster);
    }

    void spaeter_schliessen(const std::string& label) override {
        Fensterding* f = finden(label);
        if (f == nullptr) return;
        GtkWidget* widget = f->fenster;
        posten([this, widget] {
            if (std::ranges::any_of(fenster_, [&](const auto& d) { return d->fenster == widget; })) {
                gtk_widget_destroy(widget);
            }
        });
    }

    void zentrieren(const std::string& label) override {
        Fensterding* f = finden(label);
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
    }

    void titel_setzen(const std::string& label, const std::string& titel) override {
        if (Fensterding* f = finden(label)) {
            gtk_window_set_title(GTK_WINDOW(f->fenster), titel.c_str());
            spiegeln(label, [&](Fensterlage& l) { l.titel = titel; });
        }
    }

    void ziehen(const std::string& label) override {
        Fensterding* f = finden(label);
        if (f == nullptr) return;
        GdkSeat* sitz = gdk_display_get_default_seat(gtk_widget_get_display(f->fenster));
        gint x = 0, y = 0;
        gdk_device_get_position(gdk_seat_get_pointer(sitz), nullptr, &x, &y);
        gtk_window_begin_move_drag(GTK_WINDOW(f->fenster), 1, x, y, f->druckzeit);
    }

    void skript_an_alle(const std::string& skript) override {
        for (const auto& f : fenster_) {
            webkit_web_view_evaluate_javascript(f->ansicht, skript.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
        }
    }

    void skript_ausfuehren(const std::string& label, const std::string& skript,
                           std::function<void(std::expected<std::string, std::string>)> fertig) override;

  private:
    struct Ziel {
        GtkFensterwerk* werk;
        std::string label;
    };

    static gboolean botschaft_empfangen(WebKitUserContentManager*, JSCValue* wert, WebKitScriptMessageReply* antwort,
                                        gpointer daten);
    static gboolean schliessen_gefragt(GtkWidget*, GdkEvent*, gpointer daten) {
        auto* ziel = static_cast<Ziel*>(daten);
        const auto& frage = ziel->werk->umgebung_.schliessen_gefragt;
        return frage && frage(ziel->label) ? TRUE : FALSE;
    }
    static gboolean zustand_geaendert(GtkWidget*, GdkEventWindowState* ereignis, gpointer daten) {
        auto* ziel = static_cast<Ziel*>(daten);
        const bool minimiert = (ereignis->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        ziel->werk->spiegeln(ziel->label, [&](Fensterlage& l) { l.minimiert = minimiert; });
        return FALSE;
    }
    static void fenster_zerstoert(GtkWidget* widget, gpointer daten) {
        static_cast<GtkFensterwerk*>(daten)->vergessen(widget);
    }

    Fensterding* finden(std::string_view label) {
        for (auto& f : fenster_) {
            if (f->label == label) return f.get();
        }
        return nullptr;
    }
    void spiegeln(const std::string& label, const std::function<void(Fensterlage&)>& aendern) {
        {
            std::lock_guard sperre(spiegel_sperre_);
            for (auto& [l, lage] : spiegel_) {
                if (l == label) aendern(lage);
            }
        }
        melden();
    }
    void vergessen(GtkWidget* widget) {
        const auto it = std::ranges::find(fenster_, widget, [](const auto& f) { return f->fenster; });
        if (it == fenster_.end()) return;
        {
            std::lock_guard sperre(spiegel_sperre_);
            std::erase_if(spiegel_, [&](const auto& eintrag) { return eintrag.first == (*it)->label; });
        }
        fenster_.erase(it);
        melden();
    }
    // Not while the work itself ends: its owner is letting it go then.
    void melden() {
        if (!endet_ && umgebung_.geaendert) umgebung_.geaendert();
    }

    Fensterwerkumgebung umgebung_;
    std::thread::id hauptthread_ = std::this_thread::get_id();
    WebKitWebContext* kontext_ = nullptr;
    std::vector<std::unique_ptr<Fensterding>> fenster_;  // main thread only
    mutable std::mutex spiegel_sperre_;
    std::vector<std::pair<std::string, Fensterlage>> spiegel_;
    bool endet_ = false;
};

gboolean GtkFensterwerk::botschaft_empfangen(WebKitUserContentManager*, JSCValue* wert,
                                             WebKitScriptMessageReply* antwort, gpointer daten) {
    auto* ziel = static_cast<Ziel*>(daten);
    JSCContext* kontext = jsc_value_get_context(wert);
    gchar* json = jsc_value_to_json(wert, 0);
    std::string nachricht = json ? json : "";
    g_free(json);
    webkit_script_message_reply_ref(antwort);
    g_object_ref(kontext);
    // The answer may come from a task's thread; it is carried back to the main thread, where the page lives.
    const std::thread::id hauptthread = ziel->werk->hauptthread_;
    Seitenantwort seitenantwort([antwort, kontext, hauptthread](std::string text) {
        auto geben = [antwort, kontext, text = std::move(text)] {
            JSCValue* wert = jsc_value_new_from_json(kontext, text.c_str());
            webkit_script_message_reply_return_value(antwort, wert);
            g_object_unref(wert);
            webkit_script_message_reply_unref(antwort);
            g_object_unref(kontext);
        };
        if (std::this_thread::get_id() == hauptthread) {
            geben();
        } else {
            posten(std::move(geben));
        }
    });
    if (ziel->werk->umgebung_.botschaft) {
        ziel->werk->umgebung_.botschaft(ziel->label, std::move(nachricht), std::move(seitenantwort));
    } else {
        seitenantwort(R"({"ok":false,"fehler":"no command handler"})");
    }
    return TRUE;
}

std::expected<void, std::string> GtkFensterwerk::bauen(const Fensterplan& plan) {
    if (finden(plan.label) != nullptr) return std::unexpected("a window labelled " + plan.label + " exists");
    auto ding = std::make_unique<Fensterding>();
    ding->label = plan.label;

    WebKitUserContentManager* inhalte = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(inhalte, "kerbo", nullptr);
    g_signal_connect_data(
        inhalte, "script-message-with-reply-received::kerbo", G_CALLBACK(botschaft_empfangen),
        new Ziel{this, plan.label}, [](gpointer d, GClosure*) { delete static_cast<Ziel*>(d); }, GConnectFlags{});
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
    WebKitWebView* verwandt = fenster_.empty() ? nullptr : fenster_.front()->ansicht;
    GObject* ansicht =
        verwandt != nullptr
            ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", verwandt, "user-content-manager", inhalte,
                                    "settings", einstellungen, nullptr))
            : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", kontext_, "user-content-manager", inhalte,
                                    "settings", einstellungen, nullptr));
    g_object_unref(inhalte);
    g_object_unref(einstellungen);
    ding->ansicht = WEBKIT_WEB_VIEW(ansicht);
    g_signal_connect(ansicht, "decide-policy", G_CALLBACK(entscheiden), nullptr);
    g_signal_connect(ansicht, "context-menu", G_CALLBACK(menue_zuschneiden), nullptr);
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
    // Keys the window gets, also those handed to it after a wait, go to the page.
    gtk_widget_grab_focus(GTK_WIDGET(ansicht));

    auto* ziel = new Ziel{this, plan.label};
    g_signal_connect_data(
        fenster, "delete-event", G_CALLBACK(schliessen_gefragt), ziel,
        [](gpointer d, GClosure*) { delete static_cast<Ziel*>(d); }, GConnectFlags{});
    g_signal_connect(fenster, "window-state-event", G_CALLBACK(zustand_geaendert), ziel);
    g_signal_connect(fenster, "destroy", G_CALLBACK(fenster_zerstoert), this);

    {
        std::lock_guard sperre(spiegel_sperre_);
        spiegel_.emplace_back(plan.label, Fensterlage{.sichtbar = true, .minimiert = false, .titel = plan.titel});
    }
    fenster_.push_back(std::move(ding));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(ansicht), (std::string(ursprung) + plan.seite).c_str());
    gtk_widget_show_all(fenster);
    melden();
    return {};
}

void GtkFensterwerk::skript_ausfuehren(const std::string& label, const std::string& skript,
                                       std::function<void(std::expected<std::string, std::string>)> fertig) {
    using Rueckruf = std::function<void(std::expected<std::string, std::string>)>;
    Fensterding* f = finden(label);
    if (f == nullptr) {
        fertig(std::unexpected("no window " + label));
        return;
    }
    webkit_web_view_call_async_javascript_function(
        f->ansicht, skript.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
            std::unique_ptr<Rueckruf> fertig(static_cast<Rueckruf*>(daten));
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
        new Rueckruf(std::move(fertig)));
}

}  // namespace
}  // namespace kerbo::app

extern "C" __attribute__((visibility("default"))) kerbo::app::Fensterwerk* kerbo_fensterwerk(
    int fassung, const kerbo::app::Fensterwerkumgebung* umgebung) {
    if (fassung != kerbo::app::fensterwerk_fassung || umgebung == nullptr) return nullptr;
    return new kerbo::app::GtkFensterwerk(*umgebung);
}
