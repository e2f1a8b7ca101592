// Key observation: the hooks turn key presses and mouse clicks into events for the engine thread, which keeps the
// typed buffer, recognises abbreviations and runs the insertion.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>

#include "plattform/arbeitsplatz.hpp"
#include "plattform/belegung.hpp"
#include "plattform/tasten.hpp"
#include "plattform/tastenlage.hpp"

namespace kerbo::app {

namespace ereignis {
// The characters of one key press: never empty, never a control character.
struct Text {
    std::string zeichen;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Ruecktaste {
    friend bool operator==(const Ruecktaste&, const Ruecktaste&) = default;
};
// The typed buffer must be forgotten.
struct Zuruecksetzen {
    friend bool operator==(const Zuruecksetzen&, const Zuruecksetzen&) = default;
};
}  // namespace ereignis

using Tastenereignis = std::variant<ereignis::Text, ereignis::Ruecktaste, ereignis::Zuruecksetzen>;

// The unbounded channel from the hooks to the engine thread: first in, first out, any number of senders, one
// receiver. A send never blocks; it is dropped once the receiver is gone.
class Ereigniskanal {
  public:
    class Sender {
      public:
        Sender() = default;
        Sender(const Sender& anderer);
        Sender(Sender&& anderer) noexcept : kanal_(std::move(anderer.kanal_)) {}
        Sender& operator=(Sender anderer) noexcept;
        ~Sender();

        void senden(Tastenereignis ereignis) const;
        bool gleicher_kanal(const Sender& anderer) const { return kanal_ == anderer.kanal_; }

      private:
        friend class Ereigniskanal;
        explicit Sender(std::shared_ptr<Ereigniskanal> kanal);
        std::shared_ptr<Ereigniskanal> kanal_;
    };

    class Empfaenger {
      public:
        Empfaenger(Empfaenger&&) noexcept = default;
        Empfaenger& operator=(Empfaenger&&) noexcept = default;
        Empfaenger(const Empfaenger&) = delete;
        Empfaenger& operator=(const Empfaenger&) = delete;
        ~Empfaenger();

        // The next event, waiting for it; none once every sender is gone and nothing is left.
        std::optional<Tastenereignis> empfangen();
        // Whether an event waits to be received.
        bool wartet() const;

      private:
        friend class Ereigniskanal;
        explicit Empfaenger(std::shared_ptr<Ereigniskanal> kanal) : kanal_(std::move(kanal)) {}
        std::shared_ptr<Ereigniskanal> kanal_;
    };

    static std::pair<Sender, Empfaenger> anlegen();

  private:
    std::mutex sperre_;
    std::condition_variable wecker_;
    std::deque<Tastenereignis> ereignisse_;
    std::size_t sender_ = 0;
    bool empfaenger_ = true;
};

// The process-wide sender slot: the hooks reach the channel only through it.
void ereignis_senden(Tastenereignis ereignis);

// The characters a key gives under the keyboard layout of the program in front, with the given key state (the
// entries 16, 17, 18 and 162 to 165 down, 20 toggled); empty for a dead key or a key without a character.
std::string taste_zu_text(std::uint16_t taste, std::uint16_t scancode, const plattform::Tastenzustand& zustand,
                          plattform::Belegung& belegung);

// The keyboard observer: classifies one key record with the key states of this moment and sends its event.
void tastatur_haken(const plattform::Tastensatz& satz, plattform::Tastenlage& lage, plattform::Belegung& belegung);
// The mouse observer: a button press (not the wheel, not a release) forgets the typed buffer.
void maus_haken(const plattform::Maussatz& satz);

// Stores the sender in the slot, then observes keyboard and mouse until the observing loop ends. True when the
// keyboard could not be observed at all.
bool haken_setzen(Ereigniskanal::Sender sender, const plattform::Arbeitsplatz& arbeitsplatz);

// The hook thread's body: observes until a stop is requested, trying again 2 s after a failed installation and
// after a loop that ended. Before it returns it empties the slot when the slot still holds its channel.
void tastatur_beobachten(Ereigniskanal::Sender sender, plattform::Arbeitsplatz arbeitsplatz, std::stop_token halt);

}  // namespace kerbo::app
