// The clipboard of an X11 desktop behind the clipboard seam: another program's clipboard read whole at once, and the
// CLIPBOARD selection served by a thread of its own with its own connection while this process owns it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plattform/x11/abholung.hpp"
#include "plattform/x11/auswahl.hpp"
#include "plattform/zwischenablage.hpp"

namespace kerbo::plattform::x11 {

// Opening and closing imitate the desktop's own clipboard: one thread at a time holds it open, and what it set
// becomes the clipboard when it closes. The text (format 13, UTF-16) is offered as UTF8_STRING,
// "text/plain;charset=utf-8", STRING and TEXT; the format named "ExcludeClipboardContentFromMonitorProcessing" as
// the hint "x-kde-passwordManagerHint" = "secret" that clipboard histories honour; other named formats under their
// name.
//
// Another program's clipboard reads as one format per target, numbered like registered formats (0xC000 and above,
// one number per target name for the life of the object) and kept with the target's type and item width, so that
// setting them again serves every target as its owner gave it. Beside UTF8_STRING (else "text/plain;charset=utf-8",
// else STRING or TEXT, read as Latin-1) comes format 13, its text as UTF-16; set again beside those targets it adds
// none of its own. An owner that does
// not tell its targets within 100 ms holds the clipboard open: opening fails, and fails at once for the same owner
// during the next half second. All targets must arrive within a cap of a few seconds; when they do not, nothing
// reads and closing reports the failure.
class X11Zwischenablage final : public Zwischenablage {
  public:
    static constexpr std::chrono::seconds abholgrenze{3};

    // The display by name; $DISPLAY when empty.
    explicit X11Zwischenablage(std::string anzeigename = {});
    // Hands the content to the clipboard manager when this process owns the clipboard and a manager runs.
    ~X11Zwischenablage() override;

    bool oeffnen() override;
    // Publishes what was set since opening; false when the clipboard could not be taken, or when another program's
    // clipboard could not be read whole while it was open.
    bool schliessen() override;
    std::uint32_t naechstes_format(std::uint32_t format) override;
    std::optional<Zwischenablageblock> daten(std::uint32_t format) override;
    bool leeren() override;
    bool setzen(std::uint32_t format, std::span<const std::byte> block) override;
    std::uint32_t format_registrieren(std::string_view name) override;

  private:
    struct Art {
        std::string typ;
        int breite = 8;
    };

    bool bei_mir() const;
    // The formats as they read now: what was set since opening, else what this process still offers, else the
    // clipboard of the program that owns it, fetched once per opening.
    const std::vector<Zwischenablageformat>& sichtbar();
    std::string formatname(std::uint32_t format) const;
    std::uint32_t nummer(std::string_view name, bool genau);

    std::mutex sperre_;
    std::optional<std::thread::id> offen_;
    bool geaendert_ = false;
    std::vector<Zwischenablageformat> entwurf_;
    // Another program's targets, told when opening and fetched at the first read.
    std::optional<std::vector<std::string>> fremde_ziele_;
    bool abgeholt_ = false;
    std::vector<Zwischenablageformat> gelesen_;
    bool lesefehler_ = false;
    std::vector<std::string> formatnamen_;
    std::map<std::uint32_t, Art> arten_;
    Abholung abholung_;
    Auswahl auswahl_;
};

}  // namespace kerbo::plattform::x11
