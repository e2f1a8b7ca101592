// Keys to characters with ToUnicodeEx on the US layout, the only one Wine knows: Shift, Caps Lock and Ctrl as the
// key state gives them. AltGr and dead keys stay with the simulated layouts, and so does Shift with Caps Lock on,
// which Windows turns back into small letters and Wine does not.
#include "plattform/win32/belegung.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform {

void PrintTo(const Tastenzeichen& zeichen, std::ostream* aus) {
    *aus << zeichen.ergebnis << " [";
    for (const char16_t e : zeichen.einheiten) *aus << " " << std::hex << static_cast<int>(e) << std::dec;
    *aus << " ]";
}

namespace win32 {
namespace {

using test::zustand;

TEST(WindowsBelegung, KeysGiveTheCharactersOfTheUsLayout) {
    struct Fall {
        std::uint16_t taste;
        std::uint16_t scancode;
        Tastenzustand zustand;
        Tastenzeichen erwartet;
    };
    const Fall faelle[] = {
        {'A', 0x1E, zustand({}), {1, u"a"}},
        {'A', 0x1E, zustand({16}), {1, u"A"}},
        {'A', 0x1E, zustand({}, true), {1, u"A"}},
        {'2', 0x03, zustand({16}), {1, u"@"}},
        // Caps Lock leaves digits alone.
        {'2', 0x03, zustand({}, true), {1, u"2"}},
        // Ctrl turns a letter into its control character, which the classification drops.
        {'C', 0x2E, zustand({17}), {1, u"\x03"}},
        {0x0D, 0x1C, zustand({}), {1, u"\r"}},
        {37, 0x4B, zustand({}), {0, u""}},
        {160, 0x2A, zustand({}), {0, u""}},
    };
    const auto belegung = windows_belegung();
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::to_string(fall.taste));
        EXPECT_EQ(belegung->zeichen(fall.taste, fall.scancode, fall.zustand), fall.erwartet);
    }
}

}  // namespace
}  // namespace win32
}  // namespace kerbo::plattform
