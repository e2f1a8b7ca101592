// The window works while windows are wanted: made from the window module with the first window, and ended with their
// web views and web processes once no window has been shown for a while, so the program returns to its resting size.
#pragma once

#include <glib.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/oberflaeche/fensterwerk.hpp"

namespace kerbo::app {

// Hidden windows count as not shown, a minimised one as shown. Before the windows go, each page is asked through the
// cancelable page event "kerbo-verwerfen"; a page that holds what the user has not saved cancels it, and the windows
// stay for another while.
class Fensterbestand {
  public:
    // The windows go once none has been shown for `ruhe`; `umgebung.geaendert` is told after the bestand has taken
    // note of a change, and when the windows went.
    Fensterbestand(std::filesystem::path modul, Fensterwerkumgebung umgebung, std::chrono::milliseconds ruhe);
    ~Fensterbestand();
    Fensterbestand(const Fensterbestand&) = delete;
    Fensterbestand& operator=(const Fensterbestand&) = delete;

    // Main thread: the work, made now when there is none; the error names the module and what is wrong with it.
    std::expected<Fensterwerk*, std::string> werk_holen();
    // Main thread: the work, or null while there is none.
    Fensterwerk* werk() const { return werk_.get(); }

    // Any thread, from the work's mirror; nothing while there is no work.
    std::optional<Fensterlage> lage(std::string_view label) const;
    std::vector<std::string> labels() const;

  private:
    struct Runde;

    void geaendert();
    bool etwas_gezeigt() const;
    void wecker_stellen();
    void wecker_loesen();
    void fragen();
    void entscheiden(const Runde& runde);
    void beenden();

    std::filesystem::path modul_;
    Fensterwerkumgebung umgebung_;
    std::chrono::milliseconds ruhe_;
    // Written on the main thread under the lock; read there without it and elsewhere with it shared.
    std::unique_ptr<Fensterwerk> werk_;
    mutable std::shared_mutex sperre_;
    guint wecker_ = 0;
    unsigned runde_ = 0;  // raised whenever a window shows: a question under way then no longer counts
    bool frage_offen_ = false;
    std::set<std::string> dateien_in_ruhe_;  // the files mapped before the first work
    std::shared_ptr<int> lebt_ = std::make_shared<int>(0);
};

}  // namespace kerbo::app
