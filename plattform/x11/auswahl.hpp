// The CLIPBOARD selection on a connection and thread of its own: taking it with a real server time, and answering
// the requests of other programs while this process owns it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plattform/zwischenablage.hpp"

namespace kerbo::plattform::x11 {

// One format of the clipboard in the numbering of the clipboard seam, with the name a registered format has. A
// format taken from another program's target keeps that target's type and item width (8, 16 or 32; the items
// little-endian in the block); without a type it goes as bytes under its own name.
struct Zwischenablageformat {
    std::uint32_t format = 0;
    std::string name;
    Zwischenablageblock block;
    std::string typ;
    int breite = 8;
    friend bool operator==(const Zwischenablageformat&, const Zwischenablageformat&) = default;
};

// Format names compare without regard to the case of ASCII letters, as the desktop's own registry does.
bool formatnamen_gleich(std::string_view a, std::string_view b);

// The name of the registered format that asks clipboard histories to leave the content out.
inline constexpr std::string_view ausnahmeformat = "ExcludeClipboardContentFromMonitorProcessing";

class Auswahl {
  public:
    // The display by name; $DISPLAY when empty. The thread starts with the first offer.
    explicit Auswahl(std::string anzeigename);
    ~Auswahl();
    Auswahl(const Auswahl&) = delete;
    Auswahl& operator=(const Auswahl&) = delete;

    // Takes the clipboard with these formats, or, with none, leaves it empty. True once the server confirmed it.
    bool anbieten(std::vector<Zwischenablageformat> formate);
    // The formats this process offers, as long as no other program took the clipboard since.
    std::optional<std::vector<Zwischenablageformat>> angebot();
    // The window this process owns the clipboard with; 0 before the first offer.
    unsigned long fenster();
    // Hands what this process offers to the desktop's clipboard manager, when one runs, and waits for it within a
    // bound; afterwards nothing is served any more. Without a manager the content ends here.
    void uebergeben();

  private:
    struct Faden;
    bool starten();

    const std::string anzeigename_;
    std::mutex sperre_;
    std::unique_ptr<Faden> faden_;
};

}  // namespace kerbo::plattform::x11
