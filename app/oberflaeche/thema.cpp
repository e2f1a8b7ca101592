// The process's dark or light preference in GTK's settings, which the web views follow for their lists and form
// controls, and the desktop's own preference kept to give back.
#include "app/oberflaeche/thema.hpp"

#include <gtk/gtk.h>

#include <string_view>

namespace kerbo::app {
namespace {

struct Desktopwahl {
    gboolean dunkel = FALSE;
    std::string name;
};

// Read before the first change, so "system" can give it back.
const Desktopwahl& desktopwahl(GtkSettings* einstellungen) {
    static const Desktopwahl wahl = [einstellungen] {
        Desktopwahl w;
        gchar* name = nullptr;
        g_object_get(einstellungen, "gtk-application-prefer-dark-theme", &w.dunkel, "gtk-theme-name", &name, nullptr);
        w.name = name != nullptr ? name : "";
        g_free(name);
        return w;
    }();
    return wahl;
}

}  // namespace

void gtk_thema_setzen(const std::string& thema) {
    GtkSettings* einstellungen = gtk_settings_get_default();
    if (einstellungen == nullptr) return;
    const Desktopwahl& desktop = desktopwahl(einstellungen);
    gboolean dunkel = desktop.dunkel;
    std::string name = desktop.name;
    if (thema == "dunkel") {
        dunkel = TRUE;
    } else if (thema == "hell") {
        dunkel = FALSE;
        // A theme whose name marks it dark is dark whatever the preference says: its light sibling is meant.
        constexpr std::string_view dunkles_ende = "-dark";
        if (name.size() > dunkles_ende.size() &&
            g_ascii_strcasecmp(name.c_str() + name.size() - dunkles_ende.size(), dunkles_ende.data()) == 0) {
            name.resize(name.size() - dunkles_ende.size());
        }
    }
    // Only what changes is set: a new theme name makes every window load its styles again.
    gboolean jetzt_dunkel = FALSE;
    gchar* jetzt_name = nullptr;
    g_object_get(einstellungen, "gtk-application-prefer-dark-theme", &jetzt_dunkel, "gtk-theme-name", &jetzt_name,
                 nullptr);
    const bool name_anders = !name.empty() && name != (jetzt_name != nullptr ? jetzt_name : "");
    g_free(jetzt_name);
    if (dunkel != jetzt_dunkel) g_object_set(einstellungen, "gtk-application-prefer-dark-theme", dunkel, nullptr);
    if (name_anders) g_object_set(einstellungen, "gtk-theme-name", name.c_str(), nullptr);
}

}  // namespace kerbo::app
