// The desktop's clipboard: numbered formats, each with a block of bytes, in the order they were set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kerbo::plattform {

using Zwischenablageblock = std::vector<std::byte>;

// Stands for OpenClipboard(nullptr), CloseClipboard, EnumClipboardFormats, GetClipboardData with GlobalSize and
// GlobalLock, EmptyClipboard, GlobalAlloc with SetClipboardData, and RegisterClipboardFormatW. Everything but
// oeffnen needs the clipboard open on the calling thread; another program may hold it open meanwhile.
class Zwischenablage {
  public:
    virtual ~Zwischenablage() = default;

    virtual bool oeffnen() = 0;
    // False also when what was read while open is not the whole clipboard (a desktop that fetches another
    // program's clipboard and did not get all of it).
    virtual bool schliessen() = 0;
    // The format after the given one; 0 starts the enumeration, and 0 ends it (also when the clipboard is not open).
    virtual std::uint32_t naechstes_format(std::uint32_t format) = 0;
    // The whole block as large as the system reports it; none for a missing format or one whose data is not a
    // memory block (a bitmap or palette handle).
    virtual std::optional<Zwischenablageblock> daten(std::uint32_t format) = 0;
    virtual bool leeren() = 0;
    virtual bool setzen(std::uint32_t format, std::span<const std::byte> block) = 0;
    // The number of a named format (0xC000 or above; the same for the same name); 0 on failure.
    virtual std::uint32_t format_registrieren(std::string_view name) = 0;
};

}  // namespace kerbo::plattform
