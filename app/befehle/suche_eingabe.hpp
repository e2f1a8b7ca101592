// The search and fill-in flows: the program remembered when the search opened, the pending fill-in request, the
// engine's two callbacks, and the page commands that search, insert from the search and complete or cancel a form.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/befehle/aufruf.hpp"
#include "app/motor/motor.hpp"

namespace kerbo::app {

// The program that was in front when the search window opened. Written only by suche_zeigen.
struct VorSuche {
    std::mutex sperre;
    bool gesetzt = false;
    std::uint32_t pid = 0;
};

// The fill-in request that waits for its form. A newer request replaces it; completing or cancelling the form
// takes it out, so each request is inserted or dropped once.
struct OffeneEingabe {
    std::mutex sperre;
    std::optional<Eingabeanfrage> anfrage;
    // Forms asked for whose window the main thread has not shown yet: they count as open already.
    std::atomic<std::size_t> anzeige_ausstehend{0};
};

// Registers an empty VorSuche and OffeneEingabe; the setup does this once, before the engine starts.
void flusszustaende_registrieren(Anwendung& app);

// Remembers the program in front (unless it is this process), tells an existing search window that it opens
// again, and shows it. Any thread; the window work runs on the main thread.
void suche_zeigen(const Anwendung& app);

// The engine's fill-in callback: stores the request, replacing a pending one, then tells an existing form window
// and shows it on the main thread. Any thread.
void eingabe_zeigen(const Anwendung& app, Eingabeanfrage anfrage);

// The engine's hint callback: the hint goes to every window; a missing permission also shows the main window.
void hinweis_senden(const Anwendung& app, const AusloesungHinweis& hinweis);

// The two callbacks as the engine and the insertion threads take them; each holds its own handle.
Hinweisruf hinweis_rueckruf(const Anwendung& app);
Eingaberuf eingabe_rueckruf(const Anwendung& app);

// What the updater asks before it installs on its own: a form is open (or about to be shown), or an insertion holds
// the desktop. Any thread; neither waits.
bool eingabe_offen(const Anwendung& app);
bool einfuegung_laeuft(const Anwendung& app);

// The most snippets one search answers.
inline constexpr std::size_t suchtreffer_hoechstens = 50;

// Command bodies.
Antwort suchen(const Aufruf& aufruf, std::string text);
Antwort aus_suche_einsetzen(const Aufruf& aufruf, std::string id);
Antwort eingabe_felder(const Aufruf& aufruf);
Antwort eingabe_abschliessen(const Aufruf& aufruf, kern::Werte werte);
Antwort eingabe_abbrechen(const Aufruf& aufruf);

}  // namespace kerbo::app
