// The application handle that page commands, handlers and workers hold: the shell, the task runner and the shared
// states by type; and the one way to tell the pages about a change.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "app/huelle/huelle.hpp"
#include "app/huelle/laeufer.hpp"
#include "kern/json.hpp"

namespace kerbo::app {

class Kern;
class BeobachterPlatz;

// The events of the core; the pages send none.
inline constexpr std::string_view ereignis_bausteine_geaendert = "bausteine-geaendert";
inline constexpr std::string_view ereignis_status_geaendert = "status-geaendert";
inline constexpr std::string_view ereignis_einstellungen_geaendert = "einstellungen-geaendert";
inline constexpr std::string_view ereignis_konto_geaendert = "konto-geaendert";
inline constexpr std::string_view ereignis_ausloesung_hinweis = "ausloesung-hinweis";
inline constexpr std::string_view ereignis_eingabe_geoeffnet = "eingabe-geoeffnet";
inline constexpr std::string_view ereignis_suche_geoeffnet = "suche-geoeffnet";
inline constexpr std::string_view ereignis_aktualisierung_bereit = "aktualisierung-bereit";

namespace detail {
// One address per state type; it needs no complete type, so a state's header is included only where it is used.
template <typename T>
inline char zustandsart = 0;
}  // namespace detail

// A handle: copies are cheap and share the shell, the runner and the states, so every thread and callback keeps its
// own copy. Shared states are registered by type, once, by the setup (Kern, Konto, VorSuche, OffeneEingabe,
// TrayMenue, BeobachterPlatz) and looked up by type from any thread; a state that was never registered is absent.
class Anwendung {
  public:
    explicit Anwendung(std::shared_ptr<Huelle> huelle);

    Huelle& huelle() const { return *huelle_; }
    const Aufgabenlaeufer& laeufer() const { return laeufer_; }

    // Registering a type again replaces its state for later look-ups.
    template <typename T>
    void registrieren(std::shared_ptr<T> zustand) {
        ablegen(&detail::zustandsart<T>, std::static_pointer_cast<void>(std::move(zustand)));
    }
    // Null while the type is not registered.
    template <typename T>
    std::shared_ptr<T> zustand() const {
        return std::static_pointer_cast<T>(holen(&detail::zustandsart<T>));
    }
    template <typename T>
    bool hat() const {
        return holen(&detail::zustandsart<T>) != nullptr;
    }

    std::shared_ptr<Kern> kern() const { return zustand<Kern>(); }
    std::shared_ptr<BeobachterPlatz> beobachter() const { return zustand<BeobachterPlatz>(); }

  private:
    friend class SchwacheAnwendung;
    struct Zustaende;
    Anwendung(std::shared_ptr<Huelle> huelle, Aufgabenlaeufer laeufer, std::shared_ptr<Zustaende> zustaende);
    void ablegen(const void* art, std::shared_ptr<void> zustand);
    std::shared_ptr<void> holen(const void* art) const;

    std::shared_ptr<Huelle> huelle_;
    Aufgabenlaeufer laeufer_;
    std::shared_ptr<Zustaende> zustaende_;
};

// A handle that keeps neither the shell nor the states alive: for the callbacks that the shell or a registered
// state holds itself, which with a full handle would keep each other alive for ever.
class SchwacheAnwendung {
  public:
    explicit SchwacheAnwendung(const Anwendung& app);
    // The full handle while the shell and the states still exist.
    std::optional<Anwendung> sperren() const;

  private:
    std::weak_ptr<Huelle> huelle_;
    Aufgabenlaeufer laeufer_;
    std::weak_ptr<Anwendung::Zustaende> zustaende_;
};

// Sends an event to every window that exists, hidden ones included, from any thread. Never waits for a page and
// never fails: whether a page got it changes nothing for the caller.
void ereignis_senden(const Anwendung& app, std::string_view name, const kern::Json& nutzlast);
// The same with null as the payload (an overload, not a default, so that this header needs no complete JSON type).
void ereignis_senden(const Anwendung& app, std::string_view name);

}  // namespace kerbo::app
