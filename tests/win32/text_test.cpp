// UTF-8 and UTF-16 at the edge of the Windows calls, and the system's error texts.
#include "plattform/win32/text.hpp"

#include <gtest/gtest.h>
#include <windows.h>

namespace kerbo::plattform::win32 {
namespace {

TEST(WindowsText, ConvertsBothWaysAndReplacesWhatCannotBeConverted) {
    struct Fall {
        std::wstring breit;
        std::string schmal;
    };
    const Fall faelle[] = {
        {L"", ""},
        {L"Grüße \U0001F600\r\n", "Grüße \xF0\x9F\x98\x80\r\n"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.schmal);
        EXPECT_EQ(utf8(fall.breit), fall.schmal);
        EXPECT_EQ(utf16(fall.schmal), fall.breit);
    }
    // An unpaired surrogate and invalid UTF-8 each become U+FFFD.
    EXPECT_EQ(utf8(std::wstring{L'a', static_cast<wchar_t>(0xD83D), L'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf16("a\xFF"
                    "b"),
              L"a\uFFFDb");
}

TEST(WindowsText, ErrorTextsCarryTheSystemsMessageAndTheCode) {
    const std::string nicht_gefunden = systemfehler(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(nicht_gefunden.ends_with(" (os error 2)")) << nicht_gefunden;
    EXPECT_GT(nicht_gefunden.size(), std::string(" (os error 2)").size());
    EXPECT_EQ(nicht_gefunden.find('\n'), std::string::npos);
    EXPECT_EQ(systemfehler(0x2FFFFFFF), "(os error 805306367)");
}

}  // namespace
}  // namespace kerbo::plattform::win32
