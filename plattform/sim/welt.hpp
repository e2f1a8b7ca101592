// The simulated desktop the engine's tests run on: one deterministic world behind every seam of the platform layer,
// with a clock that tests move, programs in front with text fields, a clipboard, a credential store and start at
// log-on, recording what the code under test did on a timeline.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "plattform/arbeitsplatz.hpp"
#include "plattform/autostart.hpp"
#include "plattform/belegung.hpp"
#include "plattform/fenster.hpp"
#include "plattform/schluesselbund.hpp"
#include "plattform/sim/belegungen.hpp"
#include "plattform/sim/textfeld.hpp"
#include "plattform/tasten.hpp"
#include "plattform/tastenlage.hpp"
#include "plattform/uhr.hpp"
#include "plattform/zwischenablage.hpp"

namespace kerbo::plattform::sim {

using Millisekunden = std::chrono::milliseconds;

struct Programm {
    std::uint32_t pid = 0;
    std::optional<std::string> pfad = std::nullopt;  // none: the process cannot be opened for querying
    Tastatur tastatur = Tastatur::us;
};

struct Zwischenablageeintrag {
    std::uint32_t format = 0;
    std::optional<Zwischenablageblock> block = std::nullopt;  // none: the format's data is a handle, not a memory block
    friend bool operator==(const Zwischenablageeintrag&, const Zwischenablageeintrag&) = default;
};

// What the clipboard held when an opener closed it after changing it; clipboard history tools see every one.
struct Veroeffentlichung {
    Millisekunden zeit{0};
    std::vector<Zwischenablageeintrag> inhalt = {};
    bool ausgenommen = false;  // it carries the format that asks history tools to leave it out
    bool eigene = false;       // published through the seam, not by another program
};

class Welt final : public Uhr,
                   public Tasten,
                   public Tastenlage,
                   public Belegung,
                   public Zwischenablage,
                   public Fenster,
                   public Schluesselbund,
                   public Autostart,
                   public std::enable_shared_from_this<Welt> {
  public:
    static std::shared_ptr<Welt> neu();

    // The seams as pointers that keep the world alive.
    Arbeitsplatz arbeitsplatz();
    std::shared_ptr<Schluesselbund> schluesselbund();
    std::shared_ptr<Autostart> autostart();

    // Clock. In the default mode schlafen moves time at once, delivering scheduled input whose instant it passes
    // on the sleeping thread. In blocking mode schlafen waits until the test moves time past its end.
    Millisekunden zeit() const;
    void blockierend(bool an);
    // Moves time, delivering scheduled input in order on the calling thread and waking every sleep that is over.
    void vorruecken(Millisekunden dauer);
    // Waits, at most grenze of real time, until that many threads sleep in blocking mode.
    bool auf_schlaefer_warten(std::size_t anzahl, Millisekunden grenze);
    void systemzeit_setzen(std::chrono::system_clock::time_point zeitpunkt);
    // What the code under test did, one line each, with the instant in ms: "schlafen 2", "senden 17 86 86^ 17^"
    // (^ a release, e extended, ! without the marker), "zwischenablage 13 ausgenommen" (the formats published on
    // closing), "vorn 3", "vorn 3 verweigert" or "vorn 3 geschlossen".
    std::vector<std::string> zeitleiste() const;

    // Input of the user, reaching the observers and then the program in front. Observers run on the thread that
    // delivers the record (the test's, or the one whose sleep passes scheduled input), one record at a time.
    void eingeben(std::span<const Tastensatz> saetze);
    void druecken(std::uint16_t taste);
    void loslassen(std::uint16_t taste);
    void klicken(Maussatz satz);
    // Types the text with the layout of the program in front (or the default layout); false, and nothing typed,
    // when a character has no key.
    bool tippen(std::string_view text);
    // The same, delivered when time reaches the instant (counted from the world's start).
    bool tippen_um(Millisekunden um, std::string_view text);
    void planen(Millisekunden um, std::vector<Tastensatz> saetze);
    // Records sent through the seam, in order.
    std::vector<Tastensatz> gesendet() const;
    // Virtual keys that no key of the layout gives: sent, they reach no program.
    void tasten_fehlen(std::vector<std::uint16_t> tasten);

    // The observing loop: the next n calls fail to install; a lost mouse hook; waiting for a running loop.
    void installation_scheitert(int anzahl);
    void ohne_maushaken(bool an);
    bool auf_beobachtung_warten(Millisekunden grenze);

    // Programs and windows. A new window comes to the front.
    void eigene_pid_setzen(std::uint32_t pid);
    void standardtastatur(Tastatur tastatur);
    Fensterkennung fenster_oeffnen(Programm programm);
    // The user brings a window to the front, or leaves no window in front.
    void fenster_vorn(std::optional<Fensterkennung> fenster);
    void fenster_schliessen(Fensterkennung fenster);
    // The closed window's number comes back as a window of another program.
    void fenster_wiederverwenden(Fensterkennung fenster, Programm programm);
    void aktivierung_verweigern(bool an);
    Textfeld textfeld(Fensterkennung fenster) const;

    // Clipboard: another program copies (false, and nothing copied, while the clipboard is open), or holds the
    // clipboard open until an instant; formats whose writes the desktop refuses.
    bool zwischenablage_kopieren(std::vector<Zwischenablageeintrag> inhalt);
    void zwischenablage_belegen_bis(Millisekunden bis);
    void zwischenablage_verweigern(std::vector<std::uint32_t> formate);
    std::vector<Zwischenablageeintrag> zwischenablage_inhalt() const;
    std::vector<Veroeffentlichung> veroeffentlichungen() const;

    // Credential store and start at log-on; a failing one fails every operation.
    void schluesselbund_stoeren(bool an);
    void autostart_stoeren(std::optional<std::string> fehlertext);
    std::optional<std::filesystem::path> autostart_eintrag() const;

    // Uhr
    std::chrono::steady_clock::time_point jetzt() override;
    void schlafen(Millisekunden dauer) override;
    std::chrono::system_clock::time_point systemzeit() override;
    // Tasten
    Beobachtungsende beobachten(Tastenmelder tasten, Mausmelder maus) override;
    void beenden() override;
    bool beobachtet() override;
    void senden(std::span<const Tastensatz> saetze) override;
    bool erreichbar(std::uint16_t taste) override;
    // Tastenlage
    bool gedrueckt(std::uint16_t taste) override;
    bool feststelltaste_an() override;
    // The keys the user's own records hold down; the records sent through the seam do not count.
    bool gehalten(std::uint16_t taste) override;
    // Belegung
    Tastenzeichen zeichen(std::uint16_t taste, std::uint16_t scancode, const Tastenzustand& zustand) override;
    // Zwischenablage
    bool oeffnen() override;
    bool schliessen() override;
    std::uint32_t naechstes_format(std::uint32_t format) override;
    std::optional<Zwischenablageblock> daten(std::uint32_t format) override;
    bool leeren() override;
    bool setzen(std::uint32_t format, std::span<const std::byte> block) override;
    std::uint32_t format_registrieren(std::string_view name) override;
    // Fenster
    std::optional<Fensterkennung> vorn() override;
    std::uint32_t prozess(Fensterkennung fenster) override;
    std::optional<std::string> programmpfad(std::uint32_t pid) override;
    bool nach_vorn(Fensterkennung fenster) override;
    std::uint32_t eigene_pid() override;
    // Schluesselbund
    std::expected<std::string, Schluesselfehler> lesen(std::string_view dienst, std::string_view benutzer) override;
    std::expected<void, Schluesselfehler> schreiben(std::string_view dienst, std::string_view benutzer,
                                                    std::string_view geheimnis) override;
    std::expected<void, Schluesselfehler> loeschen(std::string_view dienst, std::string_view benutzer) override;
    // Autostart
    std::expected<void, std::string> eintragen(const std::filesystem::path& programm) override;
    std::expected<void, std::string> entfernen() override;

  private:
    Welt() = default;

    using Eingabe = std::variant<Tastensatz, Maussatz>;
    struct Geplant {
        Millisekunden um;
        std::uint64_t folge;
        Eingabe eingabe;
    };
    struct Fenstereintrag {
        Programm programm;
        bool geschlossen = false;
        Textfeld feld = {};
        char16_t toter = 0;
    };

    // Delivering input: observers first (with the key state before the record), then key state and program.
    void zustellen(const Eingabe& eingabe);
    void zustellen_gesperrt(const Eingabe& eingabe);
    void taste_anwenden(const Tastensatz& satz);
    void geplante_zustellen_bis(Millisekunden bis);
    void vermerken(std::string zeile);
    Tastatur tastatur_vorn() const;
    void taste_im_programm(const Tastensatz& satz);
    void einfuegen_aus_zwischenablage(Fenstereintrag& fenster);
    bool zwischenablage_bei_mir() const;
    bool zwischenablage_belegt() const;
    std::string formatname(std::uint32_t format) const;

    template <class Handlung>
    auto gesperrt(Handlung handlung) const {
        std::lock_guard sperre(zustand_);
        return handlung();
    }

    mutable std::mutex zustand_;
    // Held while one record, or one sent batch, passes the observers and reaches the program; never taken while
    // zustand_ is held.
    std::mutex eingabe_;
    std::condition_variable wecker_;

    Millisekunden zeit_{0};
    std::chrono::system_clock::duration systemversatz_{0};
    bool blockierend_ = false;
    std::size_t schlaefer_ = 0;
    std::vector<Geplant> geplant_;
    std::uint64_t folge_ = 0;
    std::vector<std::string> zeitleiste_;

    std::array<bool, 256> unten_{};
    std::array<bool, 256> gehalten_{};
    bool feststell_ = false;
    std::vector<Tastensatz> gesendet_;
    std::vector<std::uint16_t> fehlende_tasten_;
    Tastenmelder tastenmelder_;
    Mausmelder mausmelder_;
    bool beobachtet_ = false;
    bool beenden_ = false;
    int installationsfehler_ = 0;
    bool ohne_maushaken_ = false;

    std::uint32_t eigene_pid_ = 4242;
    Tastatur standardtastatur_ = Tastatur::us;
    std::map<Fensterkennung, Fenstereintrag> fenster_;
    std::map<std::uint32_t, Programm> prozesse_;
    std::optional<Fensterkennung> vorn_;
    Fensterkennung naechstes_fenster_ = 0x10010;
    bool aktivierung_verweigert_ = false;

    std::vector<Zwischenablageeintrag> zwischenablage_;
    std::optional<std::thread::id> zwischenablage_offen_;
    bool zwischenablage_geaendert_ = false;
    Millisekunden zwischenablage_belegt_bis_{0};
    std::vector<std::uint32_t> zwischenablage_verweigert_;
    std::vector<std::string> formatnamen_;
    std::vector<Veroeffentlichung> veroeffentlichungen_;

    std::map<std::pair<std::string, std::string>, std::string> schluessel_;
    bool schluesselbund_gestoert_ = false;
    std::optional<std::filesystem::path> autostart_;
    std::optional<std::string> autostart_fehler_;
};

}  // namespace kerbo::plattform::sim
