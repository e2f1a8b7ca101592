// The tray of the resting program on GTK: its icon, its menu and the menu's items as the core changes them.
#pragma once

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <expected>
#include <map>
#include <string>
#include <vector>

#include "app/huelle/huelle.hpp"

namespace kerbo::app {

// Main thread only; lives at one address from building to its end, since the menu's signals carry it.
class GtkTray {
  public:
    GtkTray() = default;
    GtkTray(const GtkTray&) = delete;
    GtkTray& operator=(const GtkTray&) = delete;
    ~GtkTray();

    std::expected<void, std::string> bauen(const Trayplan& plan, Trayhandler handler);
    void text_setzen(const std::string& id, const std::string& text);
    void haken_setzen(const std::string& id, bool haken);
    void tooltip_setzen(const std::string& tooltip);

  private:
    void menue_bauen();
    void erneuern();
    void spaeter_erneuern();

    AppIndicator* anzeiger_ = nullptr;
    GtkWidget* menue_ = nullptr;
    std::map<std::string, GtkWidget*> eintraege_;
    Trayhandler handler_;
    std::vector<Trayeintrag> stand_;  // the entries with their texts and marks as they are now
    bool veraltet_ = false;           // texts changed since the menu was built
    guint erneuerung_ = 0;            // the rebuild pending after the menu closed or a click was handled
    bool im_klick_ = false;           // a click on an item is being handled
};

}  // namespace kerbo::app
