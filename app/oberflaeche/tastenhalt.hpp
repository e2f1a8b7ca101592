// Keys typed while a window opened for typing is not ready for them: held in a grab of the keyboard and handed to
// its page, in order, once the page is ready and the window has the keyboard. No key goes to the program the user
// came from, and none is lost while the window and its page are still being built.
#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/oberflaeche/fensterwerk.hpp"

struct _XDisplay;

namespace kerbo::app {

// Main thread only. Holds keys for one window at a time.
class Tastenhalt {
  public:
    // `werk` gives the window works (null while there are none); `gehalten` is told when keys start going to the
    // program's own window although another program's window is still in front, and when that ends.
    Tastenhalt(std::function<Fensterwerk*()> werk, std::function<void(bool)> gehalten);
    ~Tastenhalt();
    Tastenhalt(const Tastenhalt&) = delete;
    Tastenhalt& operator=(const Tastenhalt&) = delete;

    // Keys typed from now on are held for the window with the label, until its page says it is ready (after its
    // opening was handled) and the window has the keyboard. Holding for another window first hands that one its
    // keys. Esc meanwhile hides the window at once and ends the grab; the keys up to it, Esc too, still reach the
    // page once it is ready, which does with Esc what it always does.
    void halten(const std::string& label);
    // Around a hotkey's handler, which opens its window: the keys are held from the press on, before the handler
    // looks at anything; a handler that holds them for no window lets them go.
    void vorhalten();
    void vorhalten_ende();
    // The page of the window says it is ready for keys.
    void seite_bereit(const std::string& label);

  private:
    // A held key as the X server reported it.
    struct Taste {
        bool druck = true;  // else its release
        unsigned int code = 0;
        unsigned int zustand = 0;
        unsigned long zeit = 0;
    };

    static GdkFilterReturn filtern(GdkXEvent* roh, GdkEvent*, gpointer daten);
    void greifen(const std::string& label);
    void pruefen();
    void esc();
    void loslassen();
    void nachlauf_beenden();
    void geben(GdkWindow* fenster, const Taste& taste);
    void abgeben();
    bool hat_tastatur(unsigned long kennung) const;
    unsigned long serverzeit();
    void melden(bool gehalten);

    std::function<Fensterwerk*()> werk_;
    std::function<void(bool)> gehalten_;
    _XDisplay* anzeige_ = nullptr;

    bool aktiv_ = false;      // holding for label_
    bool vorab_ = false;      // holding for the window a hotkey's handler is about to name
    bool gegriffen_ = false;  // the keyboard is grabbed
    bool gemeldet_ = false;   // `gehalten` was told true
    bool bereit_ = false;
    bool esc_ = false;
    bool fokus_erbeten_ = false;
    std::string label_;
    std::vector<Taste> tasten_;
    std::chrono::steady_clock::time_point anfang_;
    std::chrono::steady_clock::time_point bereit_seit_;
    guint wecker_ = 0;
    bool nachlauf_ = false;  // the grab ended; what it sent until then is still coming
    GdkWindow* nachlauf_ziel_ = nullptr;
    guint nachlauf_quelle_ = 0;
    unsigned long uhrfenster_ = 0;  // a window of its own that only tells the server's time
};

}  // namespace kerbo::app
