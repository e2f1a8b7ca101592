// The clipboard and the program in front as the insertion run needs them: saving and restoring every format,
// a check value, the text view, pasting a text that history tools leave out, and the windows seen in front.
// Plain standard C++ on the seams, so the same code serves every desktop.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plattform/fenster.hpp"
#include "plattform/uhr.hpp"
#include "plattform/zwischenablage.hpp"

namespace kerbo::app {

// One clipboard format with a copy of its whole block.
struct GesichertesFormat {
    std::uint32_t format = 0;
    plattform::Zwischenablageblock daten;
    bool operator==(const GesichertesFormat&) const = default;
};

// The saved clipboard, in the order the clipboard enumerates its formats.
using GesicherteZwischenablage = std::vector<GesichertesFormat>;

inline constexpr std::uint32_t format_unicodetext = 13;
inline constexpr std::string_view ausnahmeformat_name = "ExcludeClipboardContentFromMonitorProcessing";

// Whether a format's data is a memory block worth saving; handles (bitmaps, metafiles, palettes, owner display,
// GDI objects) are never read.
bool format_sicherbar(std::uint32_t format);

// Opens the clipboard for this thread: up to 20 attempts, 5 ms apart (also after the last). The caller closes it.
bool zwischenablage_oeffnen(plattform::Zwischenablage& zwischenablage, plattform::Uhr& uhr);

// Every format that holds a memory block, each block copied once. None when the clipboard could not be opened or
// not be read whole, which a caller must not mistake for an empty clipboard.
std::optional<GesicherteZwischenablage> zwischenablage_lesen(plattform::Zwischenablage& zwischenablage,
                                                             plattform::Uhr& uhr);

// SipHash-1-3 with both keys 0 over the entry count (64 bit), then per entry the format (32 bit), the byte count
// (64 bit) and the bytes, all little-endian. Only compared within one process.
std::uint64_t zwischenablage_pruefwert(const GesicherteZwischenablage& gesichert);

// The first CF_UNICODETEXT entry as UTF-8, up to its first 0 unit; an odd last byte is ignored and unpaired
// surrogates become U+FFFD. None without such an entry.
std::optional<std::string> zwischenablage_text(const GesicherteZwischenablage& gesichert);

// Replaces the clipboard by the text (UTF-16 with a final 0 unit) and the exclusion format (4 zero bytes), so
// clipboard history tools leave it out. True only when the text is on the clipboard and the clipboard was closed.
bool zwischenablage_setzen_ausgenommen(plattform::Zwischenablage& zwischenablage, plattform::Uhr& uhr,
                                       std::string_view text);

// Replaces the clipboard by the saved entries in their order; an entry the desktop refuses is left out. False
// when the clipboard could not be opened (nothing changed) or not be closed.
bool zwischenablage_wiederherstellen(plattform::Zwischenablage& zwischenablage, plattform::Uhr& uhr,
                                     const GesicherteZwischenablage& gesichert);

// The last window seen in front for each process; entries are replaced, never removed. One per process.
class Fenstercache {
  public:
    void merken(std::uint32_t pid, plattform::Fensterkennung fenster);
    std::optional<plattform::Fensterkennung> suchen(std::uint32_t pid) const;

  private:
    mutable std::mutex sperre_;
    std::unordered_map<std::uint32_t, plattform::Fensterkennung> fenster_;
};

struct Vordergrundprogramm {
    std::uint32_t pid = 0;  // never 0
    std::string name;       // the executable's file name; empty when the process cannot be queried
    bool operator==(const Vordergrundprogramm&) const = default;
};

// The process of the window in front, remembering that window in the cache; 0 when no window is in front or its
// process is unknown. It asks nothing about the program, so the engine can ask on every key.
std::uint32_t vordergrund_pid(plattform::Fenster& fenster, Fenstercache& cache);

// The program in front, remembering its window in the cache. None when no window is in front or its process
// is unknown.
std::optional<Vordergrundprogramm> vordergrund_programm(plattform::Fenster& fenster, Fenstercache& cache);

// Brings the window last seen in front for the process back to the front. Does nothing and returns false when
// the process was never seen, or its window has since closed or now belongs to another process.
bool fenster_nach_vorn(plattform::Fenster& fenster, Fenstercache& cache, std::uint32_t pid);

}  // namespace kerbo::app
