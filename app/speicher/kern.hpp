// The shared store of the running process: settings, the loaded snippets with their conflicts, the last rewrite
// report and the pause switch. Held by reference count by the shell, the engine and the workers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/speicher/einstellungen.hpp"
#include "app/speicher/kuerzelindex.hpp"
#include "kern/basis.hpp"
#include "kern/bausteine.hpp"
#include "kern/konflikte.hpp"
#include "kern/umschreiben.hpp"
#include "plattform/umgebung.hpp"

namespace kerbo::app {

// One reload's result: the snippets and the conflicts among them, installed together and never changed after.
struct Bestand {
    kern::Basisinhalt inhalt;
    std::vector<kern::KuerzelKonflikt> konflikte;
    // The active snippets with an abbreviation, in load order, pointing into `inhalt`.
    std::vector<const kern::Baustein*> ausloeser;
    // The first active snippet of each abbreviation, sorted by the abbreviation.
    std::vector<const kern::Baustein*> nach_kuerzel;
    // The search window ranks on every keystroke; its lower-cased fields are prepared once per reload.
    kern::Suchindex suchindex;
    // The engine matches on every typed text; `ausloeser` arranged for matching at the end of the typed text.
    Kuerzelindex kuerzelindex;

    Bestand() = default;
    Bestand(const Bestand&) = delete;
    // The first active snippet with this abbreviation, or null.
    const kern::Baustein* mit_kuerzel(std::string_view kuerzel) const;
    Bestand& operator=(const Bestand&) = delete;
};

// A reader's view of the triggering snippets; keeps its snapshot alive, copies nothing.
struct Ausloeserschnappschuss {
    std::shared_ptr<const Bestand> bestand;
    const std::vector<const kern::Baustein*>& bausteine() const { return bestand->ausloeser; }
};

// The wall clock, read where a time stamp is made (the names of backup folders).
using Systemuhr = std::function<std::chrono::system_clock::time_point()>;

class Kern {
  public:
    // Loads the settings, switches the log, chooses the language, rewrites old front matter and loads the base
    // folder. Never fails. The environment reader serves KERBO_BASIS, the home folder and the languages.
    static std::shared_ptr<Kern> kern_anlegen(std::filesystem::path konfigurationsordner,
                                              plattform::Umgebungsleser umgebung = plattform::umgebung_lesen,
                                              Systemuhr uhr = &std::chrono::system_clock::now);

    const std::filesystem::path& konfigurationsordner() const { return konfigurationsordner_; }

    Einstellungen einstellungen() const;
    std::expected<void, std::string> einstellungen_anwenden(const Einstellungen& werte);

    std::filesystem::path basisordner_wirksam() const;
    // The effective base folder when files may be read and written below it, else the base-folder error text that
    // names it. A relative folder is never usable, whichever source gave it: it would name a folder below wherever
    // the process happens to run. What loads the snippets, creates the folder or writes below it asks here;
    // basisordner_wirksam only tells which folder is meant.
    std::expected<std::filesystem::path, std::string> basisordner_nutzbar() const;
    bool basis_aus_umgebung() const;
    std::filesystem::path standard_basisordner() const;

    void neu_laden();
    // The current snapshot; a reader never waits behind a reload and never copies the snippet list.
    std::shared_ptr<const Bestand> bestand() const;
    Ausloeserschnappschuss ausloeser_schnappschuss() const;
    std::optional<kern::Baustein> baustein_nach_kuerzel(std::string_view kuerzel) const;
    std::vector<std::string> eingebettete_titel(const std::vector<std::string>& kuerzel) const;

    void basis_umschreiben();
    std::optional<kern::Umschreibbericht> umschreibung_bericht() const;
    void umschreibung_quittieren();

    // Returns the previous state.
    bool pause_setzen(bool pause) { return pause_.exchange(pause); }
    bool pausiert() const { return pause_.load(); }

  private:
    Kern(std::filesystem::path konfigurationsordner, plattform::Umgebungsleser umgebung, Systemuhr uhr,
         Einstellungen werte);
    void sprache_anwenden(const Einstellungen& werte) const;

    const std::filesystem::path konfigurationsordner_;
    const plattform::Umgebungsleser umgebung_;
    const Systemuhr uhr_;

    std::mutex anwenden_sperre_;
    mutable std::shared_mutex einstellungen_sperre_;
    Einstellungen einstellungen_;

    // Reloads are numbered when they start; only a result newer than the installed one is installed, so a slow
    // reload never puts back what a later one replaced. The lock is held only to copy or swap the pointer.
    std::atomic<std::uint64_t> naechste_ladung_{1};
    mutable std::mutex bestand_sperre_;
    std::uint64_t installierte_ladung_ = 0;
    std::shared_ptr<const Bestand> bestand_;

    mutable std::shared_mutex bericht_sperre_;
    std::optional<kern::Umschreibbericht> bericht_;

    std::atomic<bool> pause_{false};
};

// The base-folder error for a folder that cannot be used as one, or none. Also what a page is told that proposes it.
std::optional<std::string> basisordner_unbrauchbar(const std::filesystem::path& basis);

// The recycle-bin adaptor that the sync engine removes local files through.
class Papierkorb {
  public:
    virtual ~Papierkorb() = default;
    // Fails with the text "papierkorb"; the desktop's own error is not kept.
    virtual std::expected<void, std::string> in_papierkorb(const std::filesystem::path& pfad) const;
};

}  // namespace kerbo::app
