// The floor under the resting program's memory: a GTK 3 program whose tray indicator is built by the same call,
// with a one-item menu, and nothing else. Its only argument is the folder the indicator takes its image from.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

int main(int argc, char** argv) {
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    GtkWidget* menue = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menue), gtk_menu_item_new_with_label("kerbo"));
    gtk_widget_show_all(menue);
    AppIndicator* anzeiger = app_indicator_new_with_path(
        "kerbo-boden", "kerbo-boden", APP_INDICATOR_CATEGORY_APPLICATION_STATUS, argc > 1 ? argv[1] : g_get_tmp_dir());
    app_indicator_set_title(anzeiger, "kerbo");
    app_indicator_set_menu(anzeiger, GTK_MENU(menue));
    app_indicator_set_status(anzeiger, APP_INDICATOR_STATUS_ACTIVE);
    gtk_main();
    return 0;
}
