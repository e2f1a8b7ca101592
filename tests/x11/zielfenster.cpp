// The program in front on the test desktop: one window with a text view. It prints its text, caret and selection as
// one JSON line on every change, stamped with CLOCK_MONOTONIC, and reads the commands "clear", "report" and
// "quit" from standard input. Once the text view has the keyboard focus and the window manager names the window as
// the active one, it prints {"bereit":true,...}.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

GtkTextBuffer* puffer = nullptr;
GtkWidget* fenster = nullptr;
bool bereit_gemeldet = false;
long long aenderungen = 0;
long long gezeichnet_bis = 0;

long long monoton_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

std::string json_text(const char* text) {
    std::string aus = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            aus += '\\';
            aus += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            aus += esc;
        } else {
            aus += static_cast<char>(c);
        }
    }
    return aus + "\"";
}

// Positions are counted in characters.
void melden(const char* anlass) {
    GtkTextIter anfang, ende, marke, auswahl_anfang, auswahl_ende;
    gtk_text_buffer_get_bounds(puffer, &anfang, &ende);
    gchar* text = gtk_text_buffer_get_text(puffer, &anfang, &ende, TRUE);
    gtk_text_buffer_get_iter_at_mark(puffer, &marke, gtk_text_buffer_get_insert(puffer));
    gtk_text_buffer_get_selection_bounds(puffer, &auswahl_anfang, &auswahl_ende);
    ++aenderungen;
    std::printf(
        "{\"zeit_ns\":%lld,\"anlass\":\"%s\",\"stand\":%lld,\"text\":%s,\"schreibmarke\":%d,\"auswahl\":[%d,%d]}\n",
        monoton_ns(), anlass, aenderungen, json_text(text).c_str(), gtk_text_iter_get_offset(&marke),
        gtk_text_iter_get_offset(&auswahl_anfang), gtk_text_iter_get_offset(&auswahl_ende));
    std::fflush(stdout);
    g_free(text);
}

void bei_aenderung(GtkTextBuffer*, gpointer) {
    melden("text");
}

void bei_marke(GtkTextBuffer*, GtkTextIter*, GtkTextMark* marke, gpointer) {
    if (marke == gtk_text_buffer_get_insert(puffer) || marke == gtk_text_buffer_get_selection_bound(puffer))
        melden("marke");
}

// The first frame drawn after a change: when the change became visible.
gboolean nach_zeichnen(GtkWidget*, cairo_t*, gpointer) {
    if (gezeichnet_bis < aenderungen) {
        gezeichnet_bis = aenderungen;
        std::printf("{\"gezeichnet_ns\":%lld,\"stand\":%lld}\n", monoton_ns(), gezeichnet_bis);
        std::fflush(stdout);
    }
    return FALSE;
}

// The window manager tells the active window a moment after the focus moved, and other programs learn the program
// in front from it: a key typed before then counts for the window that was in front.
bool aktiv() {
    GdkWindow* fenster_gdk = gtk_widget_get_window(fenster);
    Display* anzeige = GDK_WINDOW_XDISPLAY(fenster_gdk);
    Atom typ = None;
    int format = 0;
    unsigned long anzahl = 0, rest = 0;
    unsigned char* daten = nullptr;
    const int ergebnis =
        XGetWindowProperty(anzeige, DefaultRootWindow(anzeige), XInternAtom(anzeige, "_NET_ACTIVE_WINDOW", False), 0, 1,
                           False, XA_WINDOW, &typ, &format, &anzahl, &rest, &daten);
    const bool ja = ergebnis == Success && typ == XA_WINDOW && format == 32 && anzahl == 1 && daten != nullptr &&
                    *reinterpret_cast<const unsigned long*>(daten) == gdk_x11_window_get_xid(fenster_gdk);
    if (daten != nullptr) XFree(daten);
    return ja;
}

gboolean bereit_pruefen(gpointer) {
    if (bereit_gemeldet) return G_SOURCE_REMOVE;
    if (!gtk_widget_has_focus(gtk_bin_get_child(GTK_BIN(fenster))) || !aktiv()) return G_SOURCE_CONTINUE;
    bereit_gemeldet = true;
    std::printf("{\"bereit\":true,\"pid\":%d,\"fenster\":%lu}\n", static_cast<int>(getpid()),
                static_cast<unsigned long>(gdk_x11_window_get_xid(gtk_widget_get_window(fenster))));
    std::fflush(stdout);
    return G_SOURCE_REMOVE;
}

gboolean bei_fokus(GtkWidget*, GdkEvent*, gpointer) {
    if (!bereit_gemeldet && bereit_pruefen(nullptr) == G_SOURCE_CONTINUE) g_timeout_add(5, bereit_pruefen, nullptr);
    return FALSE;
}

gboolean bei_eingabe(GIOChannel* kanal, GIOCondition bedingung, gpointer) {
    if ((bedingung & (G_IO_HUP | G_IO_ERR)) != 0 && (bedingung & G_IO_IN) == 0) {
        gtk_main_quit();
        return FALSE;
    }
    gchar* zeile = nullptr;
    gsize laenge = 0;
    const GIOStatus status = g_io_channel_read_line(kanal, &zeile, &laenge, nullptr, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        gtk_main_quit();
        return FALSE;
    }
    const std::string befehl = zeile != nullptr ? g_strstrip(zeile) : "";
    g_free(zeile);
    if (befehl == "clear") {
        gtk_text_buffer_set_text(puffer, "", -1);
    } else if (befehl == "report") {
        melden("bericht");
    } else if (befehl == "quit") {
        gtk_main_quit();
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(fenster), "zielfenster");
    gtk_window_set_default_size(GTK_WINDOW(fenster), 640, 300);
    GtkWidget* ansicht = gtk_text_view_new();
    puffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(ansicht));
    gtk_container_add(GTK_CONTAINER(fenster), ansicht);
    g_signal_connect(fenster, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(puffer, "changed", G_CALLBACK(bei_aenderung), nullptr);
    g_signal_connect(puffer, "mark-set", G_CALLBACK(bei_marke), nullptr);
    g_signal_connect_after(ansicht, "draw", G_CALLBACK(nach_zeichnen), nullptr);
    g_signal_connect(ansicht, "focus-in-event", G_CALLBACK(bei_fokus), nullptr);
    GIOChannel* eingabe = g_io_channel_unix_new(0);
    g_io_add_watch(eingabe, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), bei_eingabe, nullptr);
    gtk_widget_show_all(fenster);
    gtk_widget_grab_focus(ansicht);
    gtk_window_present(GTK_WINDOW(fenster));
    gtk_main();
    return 0;
}
