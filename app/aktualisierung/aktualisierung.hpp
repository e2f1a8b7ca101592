// The updater: the check against the download service, the last-check file, the download with its signature
// check and the installation, the background check, and the two process-wide values that keep searches and
// installations from overlapping and remember a version found while the user was busy.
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
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/aktualisierung/abruf.hpp"
#include "app/aktualisierung/installation.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/programm.hpp"
#include "kern/json.hpp"
#include "plattform/uhr.hpp"

namespace kerbo::app {

// Named only: the offer holds the service's whole answer, and a source that opens one includes its header.
struct Angebot;

// The public key that installers are signed with: base64 of a two-line minisign public-key file. Empty in this
// build, which turns updates off.
inline constexpr std::string_view eingebauter_schluessel = "";

// The check-running flag and the pending version. The process has one of each (`aktualisierungslage`); tests
// hand in their own.
struct Aktualisierungslage {
    std::atomic<bool> suche_laeuft{false};
    std::mutex sperre;  // guards vorgemerkte_version only, and only for a copy, a test or a replacement
    std::optional<std::string> vorgemerkte_version;
};
Aktualisierungslage& aktualisierungslage();

// What the updater needs of the application: its settings, folders and windows, the shell's clean-up, exit
// and restart, and the installer's starter. The composition root fills it; tests record through it.
struct Anwendungsgriff {
    std::string basis_url{dienst_basis_url};
    std::string oeffentlicher_schluessel{eingebauter_schluessel};
    Abrufeinstellungen abruf;
    std::filesystem::path temp_basis;    // where the private download folders go; empty: the system's
    std::vector<std::string> argumente;  // the program's arguments without its own path
    std::optional<std::string> systemroot;

    std::function<std::expected<std::filesystem::path, std::string>()> anwendungsordner;
    std::function<void(std::string_view)> protokoll;
    std::function<std::string()> einstellung;  // the setting "aktualisierung"

    // The main window "haupt": whether it exists as a web-view window, is visible, is minimised.
    std::function<bool()> haupt_vorhanden = [] { return false; };
    std::function<std::expected<bool, std::string>()> haupt_sichtbar = [] { return false; };
    std::function<std::expected<bool, std::string>()> haupt_minimiert = [] { return false; };
    // Work of the user's that a silent installation must not cut short.
    std::function<bool()> eingabe_offen = [] { return false; };
    std::function<bool()> einfuegung_laeuft = [] { return false; };

    std::function<void(std::string_view ereignis, const kern::Json& nutzlast)> an_alle = [](auto, const auto&) {};
    std::function<void()> aufraeumen = [] {};
    std::function<void(int code)> beenden = [](int) {};
    std::function<void()> neu_starten = [] {};
    Installerstarter starter;

    std::shared_ptr<plattform::Uhr> uhr = plattform::echte_uhr();  // the scheduler's waits and the Unix time
    Aktualisierungslage* lage = &aktualisierungslage();

    // The program's own: the log writer, the Linux starter, the real clock, the per-user folder from the
    // environment and the setting from the store. The windows and the shell's steps are the caller's to fill.
    static Anwendungsgriff standard(std::shared_ptr<const Kern> kern);
};

// Whether the public key is not empty after trimming white space: updates are on.
bool aktualisierung_an(const Anwendungsgriff& griff);

// Holds `suche_laeuft` from a successful exchange until it is released or destroyed, on every way out.
class Suchflagge {
  public:
    // None when the flag was already set: it belongs to someone else and stays set.
    static std::optional<Suchflagge> nehmen(std::atomic<bool>& flagge);
    Suchflagge(Suchflagge&& andere) noexcept : flagge_(std::exchange(andere.flagge_, nullptr)) {}
    Suchflagge(const Suchflagge&) = delete;
    Suchflagge& operator=(const Suchflagge&) = delete;
    Suchflagge& operator=(Suchflagge&&) = delete;
    ~Suchflagge() { freigeben(); }
    void freigeben();

  private:
    explicit Suchflagge(std::atomic<bool>& flagge) : flagge_(&flagge) {}
    std::atomic<bool>* flagge_;
};

// The updater configured for one check: endpoint, trimmed key, request settings.
struct Aktualisierer {
    std::string endpunkt;
    std::string schluessel;
    Abrufeinstellungen abruf;
};

// "adresse" when the endpoint does not parse, "bau" when the HTTPS client cannot be prepared. Logs nothing.
std::expected<Aktualisierer, std::string> aktualisierer_bauen(const Anwendungsgriff& griff);

// One check: none, the offer, or "adresse", "bau", "netz". Writes the last-check file after every answer and
// logs one line per check. A stop request ends it quietly with "netz".
std::expected<std::optional<Angebot>, std::string> suche_ausfuehren(const Anwendungsgriff& griff,
                                                                    std::stop_token halt = {});

// The per-user application folder, or "ordner".
std::expected<std::filesystem::path, std::string> daten_ordner(const Anwendungsgriff& griff);

// The file "aktualisierung" in the folder, written directly with the Unix time as signed decimal text.
std::expected<void, std::string> letzte_suche_schreiben(const std::filesystem::path& ordner, std::int64_t jetzt);
// None when the file is missing, unreadable, not UTF-8 or not one signed 64-bit decimal between white space.
std::optional<std::int64_t> letzte_suche_lesen(const std::filesystem::path& ordner);

std::int64_t unixzeit(plattform::Uhr& uhr);

// "haupt" exists, answers visible, and does not answer minimised (a failed minimised query counts as not).
bool hauptfenster_sichtbar(const Anwendungsgriff& griff);
// The main window shown, a fill-in window open or an insertion under way: no silent installation now.
bool im_gebrauch(const Anwendungsgriff& griff);

// Searches, downloads, verifies and starts the installer. False: nothing to install; true: the installer started
// and the process was asked to end; else "laeuft", the search's error, "signatur" or "netz". Holds
// `suche_laeuft` from its exchange to its end, also when stopped or unwound.
std::expected<bool, std::string> laden_und_installieren(const Anwendungsgriff& griff, std::stop_token halt = {});

// The timed check: installs at once while the user is not busy, else only reports a found version.
void hintergrund_pruefung(const Anwendungsgriff& griff, std::stop_token halt = {});

}  // namespace kerbo::app
