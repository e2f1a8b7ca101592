// The tray of the resting program: a status notifier item or an icon docked in the desktop's tray, with a menu that
// is built anew whenever its texts change and it is not open.
#include "app/oberflaeche/gtk_tray.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "app/oberflaeche/trayanzeiger.hpp"

namespace kerbo::app {

GtkTray::~GtkTray() {
    if (erneuerung_ != 0) g_source_remove(erneuerung_);
    if (menue_ != nullptr) gtk_widget_destroy(menue_);
    if (anzeiger_ != nullptr) {
        // Passive first: the icon leaves the tray even while the indicator's own work still holds it.
        app_indicator_set_status(anzeiger_, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(anzeiger_);
    }
}

// After the event that kept the menu from being rebuilt is over.
void GtkTray::spaeter_erneuern() {
    if (!veraltet_ || erneuerung_ != 0) return;
    erneuerung_ = g_idle_add(
        +[](gpointer daten) -> gboolean {
            auto& tray = *static_cast<GtkTray*>(daten);
            tray.erneuerung_ = 0;
            tray.erneuern();
            return G_SOURCE_REMOVE;
        },
        this);
}

// Builds the tray menu from the entries as they stand.
void GtkTray::menue_bauen() {
    menue_ = gtk_menu_new();
    g_object_ref_sink(menue_);
    eintraege_.clear();
    for (const Trayeintrag& eintrag : stand_) {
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
            eintraege_[eintrag.id] = item;
            g_object_set_data_full(G_OBJECT(item), "kerbo-id", g_strdup(eintrag.id.c_str()), g_free);
            g_signal_connect(
                item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer daten) {
                    auto& tray = *static_cast<GtkTray*>(daten);
                    const std::string id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "kerbo-id"));
                    // A check item shows what the core sets, not what the click toggled.
                    if (GTK_IS_CHECK_MENU_ITEM(item)) {
                        g_signal_handlers_block_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, daten);
                        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item),
                                                       !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)));
                        g_signal_handlers_unblock_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, daten);
                    }
                    // The menu this item belongs to is not rebuilt while its click is being handled.
                    tray.im_klick_ = true;
                    if (tray.handler_) tray.handler_(id);
                    tray.im_klick_ = false;
                    tray.spaeter_erneuern();
                }),
                this);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menue_), item);
    }
    // Texts changed while the menu was open are built in once it has closed and its closing is over.
    g_signal_connect(menue_, "hide",
                     G_CALLBACK(+[](GtkWidget*, gpointer daten) { static_cast<GtkTray*>(daten)->spaeter_erneuern(); }),
                     this);
    gtk_widget_show_all(menue_);
}

// A menu that was open once places itself by the size it had then, not by the size of texts set since: the first
// opening after a change of its texts would run off the screen's edge. So a changed menu is built anew at once, and
// one that is open or being clicked when its texts change once that is over.
void GtkTray::erneuern() {
    if (!veraltet_ || menue_ == nullptr || gtk_widget_get_visible(menue_) || im_klick_) return;
    GtkWidget* alt = menue_;
    menue_bauen();
    veraltet_ = false;
    app_indicator_set_menu(anzeiger_, GTK_MENU(menue_));
    gtk_widget_destroy(alt);
    g_object_unref(alt);
}

std::expected<void, std::string> GtkTray::bauen(const Trayplan& plan, Trayhandler handler) {
    if (anzeiger_ != nullptr) return std::unexpected("the tray icon exists");
    // A status notifier host takes the image by name from a folder: the embedded icon is written to the runtime
    // folder, whole under a passing name first, so a second program sharing the folder never reads half of it.
    GBytes* bild = g_resources_lookup_data("/kerbo/symbole/128x128.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bild == nullptr) return std::unexpected("the tray image is missing");
    const std::filesystem::path ordner = std::filesystem::path(g_get_user_runtime_dir()) / (plan.id + "-symbole");
    std::error_code fehler;
    std::filesystem::create_directories(ordner, fehler);
    gsize groesse = 0;
    const auto* daten = static_cast<const char*>(g_bytes_get_data(bild, &groesse));
    const std::filesystem::path ziel = ordner / (plan.id + ".png");
    const std::filesystem::path neu = ordner / (plan.id + ".png." + std::to_string(::getpid()));
    if (!fehler) {
        std::ofstream datei(neu, std::ios::binary | std::ios::trunc);
        datei.write(daten, static_cast<std::streamsize>(groesse));
        if (!datei) fehler = std::make_error_code(std::errc::io_error);
    }
    g_bytes_unref(bild);
    if (!fehler) std::filesystem::rename(neu, ziel, fehler);
    if (fehler) {
        std::error_code egal;
        std::filesystem::remove(neu, egal);
        return std::unexpected("cannot write the tray image to " + ordner.string() + ": " + fehler.message());
    }
    // A tray without such a host is given the image itself, at a size near the one it shows.
    GdkPixbuf* symbolbild = gdk_pixbuf_new_from_resource("/kerbo/symbole/32x32.png", nullptr);
    if (symbolbild == nullptr) return std::unexpected("the tray image is missing");

    handler_ = std::move(handler);
    stand_ = plan.eintraege;
    menue_bauen();
    anzeiger_ = trayanzeiger_anlegen(plan.id, ordner.string(), symbolbild);
    g_object_unref(symbolbild);
    if (anzeiger_ == nullptr) return std::unexpected("the tray icon cannot be built");
    app_indicator_set_title(anzeiger_, plan.tooltip.c_str());
    app_indicator_set_menu(anzeiger_, GTK_MENU(menue_));
    app_indicator_set_status(anzeiger_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

void GtkTray::text_setzen(const std::string& id, const std::string& text) {
    const auto it = eintraege_.find(id);
    if (it == eintraege_.end()) return;
    gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), text.c_str());
    for (Trayeintrag& eintrag : stand_) {
        if (eintrag.id == id && eintrag.text != text) {
            eintrag.text = text;
            veraltet_ = true;
        }
    }
    erneuern();
}

void GtkTray::haken_setzen(const std::string& id, bool haken) {
    const auto it = eintraege_.find(id);
    if (it == eintraege_.end() || !GTK_IS_CHECK_MENU_ITEM(it->second)) return;
    g_signal_handlers_block_matched(it->second, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(it->second), haken);
    g_signal_handlers_unblock_matched(it->second, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    for (Trayeintrag& eintrag : stand_) {
        if (eintrag.id == id) eintrag.haken = haken;
    }
}

void GtkTray::tooltip_setzen(const std::string& tooltip) {
    // The indicator carries the text as its title; its icon in an XEmbed tray shows the title as its tooltip.
    if (anzeiger_ != nullptr) app_indicator_set_title(anzeiger_, tooltip.c_str());
}

}  // namespace kerbo::app
