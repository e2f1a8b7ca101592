// The account state of the process: the device token, the sync state, the status of the sync runs, the pending
// device login, the sender of the sync requests, the change callback and the automatic-sync switch. Created once
// at setup, held by reference count, alive until the process ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

#include "app/konto/abgleich/ablage.hpp"
#include "app/konto/dienst/abgleichdienst.hpp"
#include "app/konto/dienst/dienst.hpp"
#include "app/konto/konto/anstoss.hpp"
#include "app/konto/konto/merkmal.hpp"
#include "app/speicher/kern.hpp"
#include "plattform/uhr.hpp"

namespace kerbo::app {

// The status of the sync runs, as the pages show it.
struct Lage {
    bool laeuft = false;
    std::optional<std::int64_t> letzter_abgleich;  // Unix time in seconds at the end of the last successful run
    std::optional<std::string> fehler;             // the code the last run failed with
    std::optional<std::uint64_t> loeschen_wartet;  // deletions held back until the user confirms them
    bool stand_beschaedigt = false;                // at start the sync state file was invalid and set aside

    bool operator==(const Lage&) const = default;
};

// The pending device login.
struct Anmeldung {
    std::string benutzercode;
    std::optional<std::string> ausgang;  // the outcome once the login ended without success
    std::chrono::steady_clock::time_point frist;
    std::uint64_t generation = 0;

    bool operator==(const Anmeldung&) const = default;
};

// What the account state reaches beyond its own files: the account service, the clock of the login deadlines and
// the workers' waits, how a worker thread starts (detached, never joined), the recycle bin of sync runs and
// conflict resolution, and a wrapper around the client of each of them. The program uses the defaults; tests hand
// in their loopback service, a clock they move, threads they join, a recycle bin they inspect and a client that
// misbehaves on cue.
struct Kontoumgebung {
    Dienstzugang dienst;
    std::shared_ptr<plattform::Uhr> uhr = plattform::echte_uhr();
    std::function<void(std::function<void()>)> faden_starten = faden_abkoppeln;
    std::shared_ptr<const Papierkorb> papierkorb = std::make_shared<const Papierkorb>();
    // Empty: the client itself.
    std::function<std::unique_ptr<Dienst>(std::unique_ptr<Dienst>)> dienst_huelle;

    // Starts the body on a thread of its own and lets it go; a thread that cannot start stops the process.
    static void faden_abkoppeln(std::function<void()> koerper);
};

// The user name of the device token's credential-store entry.
inline constexpr std::string_view merkmal_benutzer = "geraet";

// Locks, and the order they are taken in:
// - `lauf`, the run lock (lauf_nehmen), comes first. It is held for the whole of every read-modify-write of the
//   sync state: a sync run, confirming the first sync, resolving a conflict, completing a login (from its first
//   look at the pending login to storing the account). So they run one at a time, each on the state the previous
//   one saved; saves never overlap, and two completing logins never touch the credential store at once.
// - Every other lock (token, sync state, Lage, pending login, request sender, callback) is held only to read,
//   copy or replace its value, and they are taken one at a time, with one exception: lage_und_anmeldung takes
//   the pending login's mutex while it holds the read lock of the Lage (always Lage first), and a completing
//   login sets the token while it holds the pending login's mutex (always the pending login first), so that a
//   cancel cannot slip in between its last look and the token.
// - The change callback runs with no lock of the Konto held: it reloads the store, which reads the account. Its
//   callers call aenderung_melden only after releasing `lauf`.
class Konto {
  public:
    // Loads "abgleich.json" from the folder and the device token from the store; a store that fails counts as
    // logged out, silently. An invalid state file is set aside and logged ("hinweis konto stand=beschaedigt").
    // No worker, no callback yet; automatic sync on. Never fails.
    static std::shared_ptr<Konto> konto_neu(std::filesystem::path datenordner, MerkmalSpeicher speicher,
                                            Kontoumgebung umgebung = {});

    Konto(const Konto&) = delete;
    Konto& operator=(const Konto&) = delete;

    const std::filesystem::path& datenordner() const { return datenordner_; }
    const MerkmalSpeicher& speicher() const { return speicher_; }
    const Dienstzugang& dienstzugang() const { return umgebung_.dienst; }
    plattform::Uhr& uhr() const { return *umgebung_.uhr; }
    std::shared_ptr<plattform::Uhr> uhr_teilen() const { return umgebung_.uhr; }
    void faden_starten(std::function<void()> koerper) const { umgebung_.faden_starten(std::move(koerper)); }

    // A client for the device token held at this moment (or none); each operation that talks to the service for
    // the linked device builds its own.
    DienstVerbindung dienst_fuer_konto() const;
    // The same as the sync sees it, through the environment's wrapper.
    std::unique_ptr<Dienst> abgleichdienst_fuer_konto() const;
    const Papierkorb& papierkorb() const { return *umgebung_.papierkorb; }

    // Device token: present exactly while this device is logged in.
    bool ist_angemeldet() const;
    std::optional<std::string> merkmal() const;
    void merkmal_setzen(std::optional<std::string> merkmal);

    // The sync state is never changed in place: take a copy, change it, hand it back. A failed write is logged
    // ("hinweis konto stand=nicht_gespeichert") and the state is adopted all the same; the file keeps the old one.
    Ablage ablage_kopieren() const;
    // Reads the sync state in place under its mutex, for a view that needs only a few of its parts.
    template <typename F>
    decltype(auto) ablage_lesen(F&& lesen) const {
        std::lock_guard sperre(ablage_sperre_);
        return std::forward<F>(lesen)(std::as_const(ablage_));
    }
    void ablage_speichern(Ablage ablage);

    // The Lage and its changes, one per event of the sync runs and the login.
    Lage lage() const;
    void lage_lauf_beginnt();
    // Ends a run that did not succeed (with the code) or only looked up the account (none); the rest stays.
    void lage_beenden(std::optional<std::string> fehler);
    void lage_erfolg(std::int64_t unix_sekunden);
    void lage_loeschen_wartet(std::uint64_t anzahl);
    void lage_angemeldet();

    // The pending device login, read or changed under its mutex.
    std::optional<Anmeldung> anmeldung() const;
    template <typename F>
    decltype(auto) mit_anmeldung(F&& tun) {
        std::lock_guard sperre(anmeldung_sperre_);
        return std::forward<F>(tun)(anmeldung_);
    }
    // What the account view shows, taken together: the Lage, and under its read lock the pending login.
    std::pair<Lage, std::optional<Anmeldung>> lage_und_anmeldung() const;
    // Numbers a new login: the counter after the increment.
    std::uint64_t generation_erhoehen() { return generation_.fetch_add(1) + 1; }
    std::uint64_t generation() const { return generation_.load(); }

    [[nodiscard]] std::unique_lock<std::mutex> lauf_nehmen() { return std::unique_lock(lauf_); }

    // The change callback: replaced under its lock; called on the thread that made the change, with no lock held.
    void konto_rueckruf_setzen(std::function<void()> rueckruf);
    void aenderung_melden() const;

    // The sync worker hands over its sender when it starts; before that the requests below send nothing. None of
    // them waits for a run.
    void anstoss_sender_setzen(AnstossSender sender);
    // Lets the sender go: the channel closes, the worker ends after the run it is in, and later requests reach
    // nobody.
    void anstoss_sender_abgeben();
    void konto_abgleichen();            // Jetzt
    void abgleich_anstossen();          // Selbst
    void konto_loeschen_bestaetigen();  // LoeschenBestaetigt

    // The automatic-sync switch, read without a lock. Setting it swaps the value in and requests an automatic
    // sync only when it went from off to on; returns the previous value.
    bool abgleich_selbst() const { return abgleich_selbst_.load(); }
    bool abgleich_selbst_setzen(bool an);

  private:
    Konto(std::filesystem::path datenordner, MerkmalSpeicher speicher, Kontoumgebung umgebung,
          std::optional<std::string> merkmal, Ablage ablage, bool stand_beschaedigt);
    void senden(Anstoss anstoss);

    const std::filesystem::path datenordner_;
    const MerkmalSpeicher speicher_;
    const Kontoumgebung umgebung_;

    mutable std::shared_mutex merkmal_sperre_;
    std::optional<std::string> merkmal_;

    mutable std::mutex ablage_sperre_;
    Ablage ablage_;

    mutable std::shared_mutex lage_sperre_;
    Lage lage_;

    mutable std::mutex anmeldung_sperre_;
    std::optional<Anmeldung> anmeldung_;

    std::atomic<std::uint64_t> generation_{0};

    std::mutex sender_sperre_;
    std::optional<AnstossSender> sender_;

    mutable std::shared_mutex rueckruf_sperre_;
    std::shared_ptr<const std::function<void()>> rueckruf_;

    std::mutex lauf_;

    std::atomic<bool> abgleich_selbst_{true};
};

}  // namespace kerbo::app
