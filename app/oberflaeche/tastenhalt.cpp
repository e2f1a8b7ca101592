// Holding keys for a window being opened: the keyboard grabbed on the root window, its key events kept in order,
// and handed to the window as its own key events once the page is ready and the window has the keyboard.
#include "app/oberflaeche/tastenhalt.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <optional>
#include <utility>

namespace kerbo::app {
namespace {

using namespace std::chrono_literals;
using Uhr = std::chrono::steady_clock;

// A page that never says it is ready, or a window that never gets the keyboard, does not keep the keyboard from
// the user for ever: then the keys go to the page as they are, and the grab ends. A first page on a busy machine
// (the web process starting, its fonts found) may take many seconds; Esc ends the wait at once.
constexpr auto hoechstens = 30s;
constexpr auto fokusfrist = 5s;
constexpr guint pruefabstand_ms = 20;

// The key event as GDK would have made it from the server's event for the window.
GdkEvent* tastenereignis(GdkWindow* fenster, bool druck, unsigned int code, unsigned int zustand, unsigned long zeit) {
    GdkDisplay* anzeige = gdk_window_get_display(fenster);
    GdkDevice* tastatur = gdk_seat_get_keyboard(gdk_display_get_default_seat(anzeige));
    GdkKeymap* tastenbild = gdk_keymap_get_for_display(anzeige);
    GdkEvent* e = gdk_event_new(druck ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    e->key.window = GDK_WINDOW(g_object_ref(fenster));
    e->key.send_event = FALSE;
    e->key.time = static_cast<guint32>(zeit);
    e->key.hardware_keycode = static_cast<guint16>(code);
    e->key.group = static_cast<guint8>(gdk_x11_keymap_get_group_for_state(tastenbild, zustand));
    auto zustandsmaske = static_cast<GdkModifierType>(zustand);
    guint zeichen = GDK_KEY_VoidSymbol;
    GdkModifierType verbraucht{};
    gdk_keymap_translate_keyboard_state(tastenbild, code, zustandsmaske, e->key.group, &zeichen, nullptr, nullptr,
                                        &verbraucht);
    auto uebrig = static_cast<GdkModifierType>(zustandsmaske & ~verbraucht);
    gdk_keymap_add_virtual_modifiers(tastenbild, &uebrig);
    e->key.state = static_cast<GdkModifierType>(zustandsmaske | uebrig);
    e->key.keyval = zeichen;
    e->key.is_modifier = gdk_x11_keymap_key_is_modifier(tastenbild, code) ? 1 : 0;
    const gunichar c = zeichen != GDK_KEY_VoidSymbol ? gdk_keyval_to_unicode(zeichen) : 0;
    gchar text[8] = {};
    const gint laenge = c != 0 && g_unichar_isprint(c) ? g_unichar_to_utf8(c, text) : 0;
    e->key.string = g_strndup(text, static_cast<gsize>(laenge));
    e->key.length = laenge;
    gdk_event_set_device(e, tastatur);
    gdk_event_set_source_device(e, tastatur);
    return e;
}

}  // namespace

Tastenhalt::Tastenhalt(std::function<Fensterwerk*()> werk, std::function<void(bool)> gehalten)
    : werk_(std::move(werk)), gehalten_(std::move(gehalten)) {
    GdkDisplay* anzeige = gdk_display_get_default();
    if (anzeige != nullptr && GDK_IS_X11_DISPLAY(anzeige)) anzeige_ = GDK_DISPLAY_XDISPLAY(anzeige);
    if (anzeige_ != nullptr) gdk_window_add_filter(nullptr, filtern, this);
}

Tastenhalt::~Tastenhalt() {
    if (anzeige_ == nullptr) return;
    if (gegriffen_) XUngrabKeyboard(anzeige_, CurrentTime);
    if (uhrfenster_ != None) XDestroyWindow(anzeige_, uhrfenster_);
    XFlush(anzeige_);
    if (nachlauf_quelle_ != 0) g_source_remove(nachlauf_quelle_);
    nachlauf_beenden();
    melden(false);
    if (wecker_ != 0) g_source_remove(wecker_);
    gdk_window_remove_filter(nullptr, filtern, this);
}

void Tastenhalt::halten(const std::string& label) {
    if (anzeige_ == nullptr) return;
    if (vorab_) {
        // The keys held since the hotkey's press are this window's.
        vorab_ = false;
        label_ = label;
        return;
    }
    if (aktiv_ && label == label_ && !esc_) return;
    if (aktiv_) {
        // The same window opened again after Esc: its page must not hide it once more.
        if (esc_ && label == label_) tasten_.clear();
        abgeben();
    }
    greifen(label);
}

void Tastenhalt::vorhalten() {
    if (anzeige_ == nullptr) return;
    if (aktiv_) {
        if (esc_) tasten_.clear();
        abgeben();
    }
    greifen({});
    vorab_ = aktiv_;
}

void Tastenhalt::vorhalten_ende() {
    if (!vorab_) return;
    vorab_ = false;
    tasten_.clear();
    abgeben();
}

void Tastenhalt::greifen(const std::string& label) {
    // A grab the server refuses (another program holds the keyboard) holds nothing: the keys go where they go.
    if (XGrabKeyboard(anzeige_, DefaultRootWindow(anzeige_), False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
        GrabSuccess) {
        return;
    }
    // A hotkey's grab holds the keyboard still at its press: from now on its keys come here.
    XAllowEvents(anzeige_, AsyncKeyboard, CurrentTime);
    aktiv_ = true;
    gegriffen_ = true;
    bereit_ = false;
    esc_ = false;
    fokus_erbeten_ = false;
    label_ = label;
    tasten_.clear();
    anfang_ = Uhr::now();
    melden(true);
    wecker_ = g_timeout_add(
        pruefabstand_ms,
        +[](gpointer daten) -> gboolean {
            static_cast<Tastenhalt*>(daten)->pruefen();
            return G_SOURCE_CONTINUE;
        },
        this);
}

void Tastenhalt::seite_bereit(const std::string& label) {
    if (!aktiv_ || label != label_) return;
    bereit_ = true;
    bereit_seit_ = Uhr::now();
    pruefen();
}

GdkFilterReturn Tastenhalt::filtern(GdkXEvent* roh, GdkEvent*, gpointer daten) {
    auto& halt = *static_cast<Tastenhalt*>(daten);
    auto* ereignis = static_cast<XEvent*>(roh);
    if (!(halt.gegriffen_ || halt.nachlauf_) || (ereignis->type != KeyPress && ereignis->type != KeyRelease))
        return GDK_FILTER_CONTINUE;
    const XKeyEvent& taste = ereignis->xkey;
    if (taste.window != DefaultRootWindow(taste.display)) return GDK_FILTER_CONTINUE;
    const Taste t{
        .druck = ereignis->type == KeyPress, .code = taste.keycode, .zustand = taste.state, .zeit = taste.time};
    if (halt.gegriffen_) {
        halt.tasten_.push_back(t);
        if (t.druck && XLookupKeysym(&ereignis->xkey, 0) == XK_Escape) halt.esc();
    } else if (halt.nachlauf_ziel_ != nullptr) {
        halt.geben(halt.nachlauf_ziel_, t);
    }
    return GDK_FILTER_REMOVE;
}

void Tastenhalt::pruefen() {
    if (!aktiv_ || vorab_) return;
    Fensterwerk* werk = werk_();
    const std::optional<Fensterlage> lage = werk != nullptr ? werk->lage(label_) : std::nullopt;
    if (!lage) {
        // The window is gone (or was never built): its keys have nowhere to go.
        tasten_.clear();
        abgeben();
        return;
    }
    if (!lage->sichtbar && !esc_) {
        // Closed by the user or its page: what comes now is no longer typed into it.
        abgeben();
        return;
    }
    const auto jetzt = Uhr::now();
    if (!bereit_) {
        if (jetzt - anfang_ > hoechstens) abgeben();
        return;
    }
    if (esc_ || hat_tastatur(werk->kennung(label_))) {
        abgeben();
        return;
    }
    if (!fokus_erbeten_) {
        // The desktop may not have given the window the keyboard for a request without the time of a key: ask
        // again with the server's time now, right after the user's keys.
        fokus_erbeten_ = true;
        werk->fokussieren(label_, static_cast<std::uint32_t>(serverzeit()));
    } else if (jetzt - bereit_seit_ > fokusfrist) {
        abgeben();
    }
}

void Tastenhalt::esc() {
    // The keys after Esc are the user's again; the window goes at once, as its page would hide it.
    esc_ = true;
    loslassen();
    melden(false);
    if (Fensterwerk* werk = werk_()) werk->verbergen(label_);
}

// Ends the grab. The key events the server sent under it that the program has not read yet pass the filter
// afterwards, after the other filters (the hotkey's release): until then they go where the held keys go, to the
// window, or nowhere after Esc.
void Tastenhalt::loslassen() {
    if (!gegriffen_) return;
    gegriffen_ = false;
    XUngrabKeyboard(anzeige_, CurrentTime);
    XSync(anzeige_, False);
    nachlauf_ = true;
    if (nachlauf_quelle_ == 0) {
        // Once the events already here have passed, at a lower priority than reading them.
        nachlauf_quelle_ = g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            +[](gpointer daten) -> gboolean {
                auto& halt = *static_cast<Tastenhalt*>(daten);
                halt.nachlauf_quelle_ = 0;
                halt.nachlauf_beenden();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
    }
}

void Tastenhalt::nachlauf_beenden() {
    nachlauf_ = false;
    if (nachlauf_ziel_ != nullptr) g_object_unref(nachlauf_ziel_);
    nachlauf_ziel_ = nullptr;
}

void Tastenhalt::geben(GdkWindow* fenster, const Taste& t) {
    GdkEvent* e = tastenereignis(fenster, t.druck, t.code, t.zustand, t.zeit);
    gdk_event_put(e);
    gdk_event_free(e);
}

void Tastenhalt::abgeben() {
    const bool esc = esc_;
    loslassen();
    melden(false);
    aktiv_ = false;
    if (wecker_ != 0) g_source_remove(wecker_);
    wecker_ = 0;
    std::vector<Taste> tasten = std::exchange(tasten_, {});
    Fensterwerk* werk = werk_();
    const unsigned long kennung = werk != nullptr ? werk->kennung(label_) : 0;
    GdkDisplay* anzeige = gdk_x11_lookup_xdisplay(anzeige_);
    GdkWindow* fenster = kennung != 0 ? gdk_x11_window_lookup_for_display(anzeige, kennung) : nullptr;
    if (fenster == nullptr) return;
    // The server tells the window of its focus only after the grab; the window learns it first, so the page takes
    // the keys as the focused page it is.
    if (!esc && hat_tastatur(kennung)) {
        GdkEvent* fokus = gdk_event_new(GDK_FOCUS_CHANGE);
        fokus->focus_change.window = GDK_WINDOW(g_object_ref(fenster));
        fokus->focus_change.in = TRUE;
        gdk_event_set_device(fokus, gdk_seat_get_keyboard(gdk_display_get_default_seat(anzeige)));
        gdk_event_put(fokus);
        gdk_event_free(fokus);
    }
    for (const Taste& t : tasten) geben(fenster, t);
    // Those still on their way follow them.
    if (!esc && nachlauf_) {
        if (nachlauf_ziel_ != nullptr) g_object_unref(nachlauf_ziel_);
        nachlauf_ziel_ = GDK_WINDOW(g_object_ref(fenster));
    }
}

// The server's time now: a property changed on a window of its own, which reports the change with the time.
unsigned long Tastenhalt::serverzeit() {
    if (uhrfenster_ == None) {
        XSetWindowAttributes attribute{};
        attribute.event_mask = PropertyChangeMask;
        attribute.override_redirect = True;
        uhrfenster_ = XCreateWindow(anzeige_, DefaultRootWindow(anzeige_), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                    CopyFromParent, CWEventMask | CWOverrideRedirect, &attribute);
    }
    const Atom zeit = XInternAtom(anzeige_, "_KERBO_ZEIT", False);
    XChangeProperty(anzeige_, uhrfenster_, zeit, zeit, 8, PropModeReplace, nullptr, 0);
    XEvent ereignis;
    XIfEvent(
        anzeige_, &ereignis,
        [](Display*, XEvent* e, XPointer fenster) {
            return e->type == PropertyNotify && e->xproperty.window == reinterpret_cast<Window>(fenster) ? True : False;
        },
        reinterpret_cast<XPointer>(uhrfenster_));
    return ereignis.xproperty.time;
}

// The focus lies on the window or on one below it (GTK gives a toplevel's focus to a window of its own inside it).
bool Tastenhalt::hat_tastatur(unsigned long kennung) const {
    if (kennung == 0) return false;
    Window fenster = None;
    int zurueck = 0;
    XGetInputFocus(anzeige_, &fenster, &zurueck);
    const Window wurzel = DefaultRootWindow(anzeige_);
    // The window with the focus may be gone by the time it is asked about.
    GdkDisplay* anzeige = gdk_x11_lookup_xdisplay(anzeige_);
    gdk_x11_display_error_trap_push(anzeige);
    bool darunter = false;
    while (!darunter && fenster != None && fenster != PointerRoot && fenster != wurzel) {
        darunter = fenster == kennung;
        Window wurzel_auch = None, eltern = None;
        Window* kinder = nullptr;
        unsigned int anzahl = 0;
        if (XQueryTree(anzeige_, fenster, &wurzel_auch, &eltern, &kinder, &anzahl) == 0) break;
        if (kinder != nullptr) XFree(kinder);
        fenster = eltern;
    }
    gdk_x11_display_error_trap_pop_ignored(anzeige);
    return darunter;
}

void Tastenhalt::melden(bool gehalten) {
    if (gehalten == gemeldet_) return;
    gemeldet_ = gehalten;
    if (gehalten_) gehalten_(gehalten);
}

}  // namespace kerbo::app
