// The tray icon for desktops without a status notifier host is made here rather than by the indicator library: its
// own icon docks, is renamed, which takes it out of the tray and docks it again, and then looks its image up by name
// in a folder. A tray host that is busy at that moment takes both dock requests late; by then the first icon is
// gone, and the host keeps an empty slot 1 px wide for it beside the real one. This icon docks once, with its
// image and title in place before the tray first asks for its size.
#include "app/oberflaeche/trayanzeiger.hpp"

#include <gtk/gtk.h>

#include <cstring>

// The type macros want the class struct named after the instance struct.
struct KerboTrayanzeiger {
    AppIndicator eltern;
    GdkPixbuf* bild;
};
struct KerboTrayanzeigerClass {
    AppIndicatorClass eltern;
};

namespace kerbo::app {
namespace {

// The status icon API is deprecated in GTK 3 but is the only way into an XEmbed tray that GTK offers.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

void menue_zeigen(GtkStatusIcon* symbol, guint knopf, guint32 zeit, AppIndicator* anzeiger) {
    GtkMenu* menue = app_indicator_get_menu(anzeiger);
    if (menue == nullptr) return;
    gtk_menu_popup(menue, nullptr, nullptr, gtk_status_icon_position_menu, symbol, knopf, zeit);
}

void titel_folgen(AppIndicator* anzeiger, GtkStatusIcon* symbol) {
    const gchar* titel = app_indicator_get_title(anzeiger);
    gtk_status_icon_set_title(symbol, titel != nullptr ? titel : "");
    gtk_status_icon_set_tooltip_text(symbol, titel);
}

GtkStatusIcon* einspringen(AppIndicator* anzeiger) {
    auto* selbst = reinterpret_cast<KerboTrayanzeiger*>(anzeiger);
    const gchar* titel = app_indicator_get_title(anzeiger);
    // Made with its image, title and visibility as construction properties: the icon docks once, already whole.
    auto* symbol = GTK_STATUS_ICON(g_object_new(
        GTK_TYPE_STATUS_ICON, "pixbuf", selbst->bild, "title", titel != nullptr ? titel : "", "tooltip-text", titel,
        "visible", app_indicator_get_status(anzeiger) != APP_INDICATOR_STATUS_PASSIVE, nullptr));
    g_signal_connect(symbol, "activate", G_CALLBACK(+[](GtkStatusIcon* symbol, gpointer anzeiger) {
                         menue_zeigen(symbol, 1, gtk_get_current_event_time(), APP_INDICATOR(anzeiger));
                     }),
                     anzeiger);
    g_signal_connect(symbol, "popup-menu",
                     G_CALLBACK(+[](GtkStatusIcon* symbol, guint knopf, guint zeit, gpointer anzeiger) {
                         menue_zeigen(symbol, knopf, zeit, APP_INDICATOR(anzeiger));
                     }),
                     anzeiger);
    g_signal_connect_object(anzeiger, "notify::title",
                            G_CALLBACK(+[](AppIndicator* anzeiger, GParamSpec*, gpointer symbol) {
                                titel_folgen(anzeiger, GTK_STATUS_ICON(symbol));
                            }),
                            symbol, G_CONNECT_DEFAULT);
    g_signal_connect_object(
        anzeiger, APP_INDICATOR_SIGNAL_NEW_STATUS, G_CALLBACK(+[](AppIndicator*, const gchar* status, gpointer symbol) {
            gtk_status_icon_set_visible(GTK_STATUS_ICON(symbol), std::strcmp(status, "Passive") != 0);
        }),
        symbol, G_CONNECT_DEFAULT);
    return symbol;
}

void zuruecknehmen(AppIndicator*, GtkStatusIcon* symbol) {
    // Hidden first: the tray gives its slot back even if someone else still holds the icon.
    gtk_status_icon_set_visible(symbol, FALSE);
    g_object_unref(symbol);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace
}  // namespace kerbo::app

G_DEFINE_TYPE(KerboTrayanzeiger, kerbo_trayanzeiger, APP_INDICATOR_TYPE)

static void kerbo_trayanzeiger_init(KerboTrayanzeiger* selbst) {
    selbst->bild = nullptr;
}

namespace {
enum { PROP_0, PROP_BILD };
}

// The image comes as a construction property so it is there before the indicator can fall back.
static void kerbo_trayanzeiger_set_property(GObject* objekt, guint nummer, const GValue* wert,
                                            GParamSpec* eigenschaft) {
    auto* selbst = reinterpret_cast<KerboTrayanzeiger*>(objekt);
    if (nummer != PROP_BILD) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(objekt, nummer, eigenschaft);
        return;
    }
    g_clear_object(&selbst->bild);
    selbst->bild = GDK_PIXBUF(g_value_dup_object(wert));
}

static void kerbo_trayanzeiger_finalize(GObject* objekt) {
    g_clear_object(&reinterpret_cast<KerboTrayanzeiger*>(objekt)->bild);
    G_OBJECT_CLASS(kerbo_trayanzeiger_parent_class)->finalize(objekt);
}

static void kerbo_trayanzeiger_class_init(KerboTrayanzeigerClass* klasse) {
    GObjectClass* objektklasse = G_OBJECT_CLASS(klasse);
    objektklasse->set_property = kerbo_trayanzeiger_set_property;
    objektklasse->finalize = kerbo_trayanzeiger_finalize;
    g_object_class_install_property(
        objektklasse, PROP_BILD,
        g_param_spec_object(
            "kerbo-bild", "image", "the tray icon's image where it falls back", GDK_TYPE_PIXBUF,
            static_cast<GParamFlags>(G_PARAM_WRITABLE | G_PARAM_CONSTRUCT_ONLY | G_PARAM_STATIC_STRINGS)));
    klasse->eltern.fallback = kerbo::app::einspringen;
    klasse->eltern.unfallback = kerbo::app::zuruecknehmen;
}

namespace kerbo::app {

AppIndicator* trayanzeiger_anlegen(const std::string& id, const std::string& bildordner, GdkPixbuf* bild) {
    return APP_INDICATOR(g_object_new(kerbo_trayanzeiger_get_type(), "kerbo-bild", bild, "id", id.c_str(), "category",
                                      "ApplicationStatus", "icon-name", id.c_str(), "icon-theme-path",
                                      bildordner.c_str(), nullptr));
}

}  // namespace kerbo::app
