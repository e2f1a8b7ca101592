// The clipboard of an X11 desktop behind the clipboard seam: the CLIPBOARD selection, served by a thread of its own
// with its own connection while this process owns it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plattform/ablage.hpp"
#include "plattform/x11/auswahl.hpp"

namespace kerbo::plattform::x11 {

// Opening and closing imitate the desktop's own clipboard: one thread at a time holds it open, and what it set
// becomes the clipboard when it closes. The text (format 13, UTF-16) is offered as UTF8_STRING,
// "text/plain;charset=utf-8", STRING and TEXT; the format named "ExcludeClipboardContentFromMonitorProcessing" as
// the hint "x-kde-passwordManagerHint" = "secret" that clipboard histories honour; other named formats under their
// name. Until another program takes the clipboard its formats are the ones this process set; the clipboard of
// other programs reads as empty.
class X11Ablage final : public Ablage {
  public:
    // The display by name; $DISPLAY when empty.
    explicit X11Ablage(std::string anzeigename = {});

    bool oeffnen() override;
    // Publishes what was set since opening; false when the clipboard could not be taken.
    bool schliessen() override;
    std::uint32_t naechstes_format(std::uint32_t format) override;
    std::optional<Ablageblock> daten(std::uint32_t format) override;
    bool leeren() override;
    bool setzen(std::uint32_t format, std::span<const std::byte> block) override;
    std::uint32_t format_registrieren(std::string_view name) override;

  private:
    bool bei_mir() const;
    // The formats as they read now: what was set since opening, else what this process still offers.
    std::vector<Ablageformat> sichtbar();
    std::string formatname(std::uint32_t format) const;

    std::mutex sperre_;
    std::optional<std::thread::id> offen_;
    bool geaendert_ = false;
    std::vector<Ablageformat> entwurf_;
    std::vector<std::string> formatnamen_;
    Auswahl auswahl_;
};

}  // namespace kerbo::plattform::x11
