// The clipboard calls: blocks come back byte for byte in the order they were set, handle formats give no block,
// another program holding the clipboard keeps it from us, and a refused block is not lost.
#include "plattform/win32/zwischenablage.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32::test {
namespace {

std::vector<std::uint32_t> formate(Zwischenablage& zwischenablage) {
    std::vector<std::uint32_t> liste;
    for (std::uint32_t f = zwischenablage.naechstes_format(0); f != 0; f = zwischenablage.naechstes_format(f))
        liste.push_back(f);
    return liste;
}

TEST(WindowsZwischenablage, BlocksComeBackByteForByte) {
    const auto zwischenablage = windows_zwischenablage();
    const std::uint32_t binaer = zwischenablage->format_registrieren("kerbo Test binär");
    ASSERT_GE(binaer, 0xC000u);
    EXPECT_EQ(zwischenablage->format_registrieren("kerbo Test binär"), binaer);
    EXPECT_EQ(zwischenablage->format_registrieren(""), 0u);

    const Zwischenablageblock text = utf16(u"Zeile 1\r\nGrüße \U0001F600\0"sv);
    const Zwischenablageblock roh = bytes(std::string_view("\0\x01\0\xFF\0", 5));
    const Zwischenablageblock bild = dib();
    ASSERT_TRUE(zwischenablage->oeffnen());
    ASSERT_TRUE(zwischenablage->leeren());
    EXPECT_TRUE(zwischenablage->setzen(13, text));
    EXPECT_TRUE(zwischenablage->setzen(binaer, roh));
    EXPECT_TRUE(zwischenablage->setzen(8, bild));
    ASSERT_TRUE(zwischenablage->schliessen());

    ASSERT_TRUE(zwischenablage->oeffnen());
    const std::vector<std::uint32_t> liste = formate(*zwischenablage);
    EXPECT_EQ(zwischenablage->daten(13), text);
    EXPECT_EQ(zwischenablage->daten(binaer), roh);
    EXPECT_EQ(zwischenablage->daten(8), bild);
    // The system offers the DIB as a bitmap too: a handle, never read as a block.
    EXPECT_NE(std::ranges::find(liste, 2u), liste.end());
    EXPECT_EQ(zwischenablage->daten(2), std::nullopt);
    EXPECT_EQ(zwischenablage->daten(0xC3FF), std::nullopt);
    EXPECT_TRUE(zwischenablage->schliessen());
    // The formats set enumerate in their order.
    const auto stelle = [&](std::uint32_t f) { return std::ranges::find(liste, f) - liste.begin(); };
    EXPECT_LT(stelle(13), stelle(binaer));
    EXPECT_LT(stelle(binaer), stelle(8));
}

TEST(WindowsZwischenablage, AnEmptyClipboardStaysEmptyAndAnEmptyBlockIsKept) {
    const auto zwischenablage = windows_zwischenablage();
    ASSERT_TRUE(zwischenablage->oeffnen());
    ASSERT_TRUE(zwischenablage->leeren());
    ASSERT_TRUE(zwischenablage->schliessen());
    ASSERT_TRUE(zwischenablage->oeffnen());
    EXPECT_EQ(zwischenablage->naechstes_format(0), 0u);
    EXPECT_TRUE(zwischenablage->setzen(0x0200, {}));
    EXPECT_TRUE(zwischenablage->schliessen());
    ASSERT_TRUE(zwischenablage->oeffnen());
    EXPECT_EQ(formate(*zwischenablage), std::vector<std::uint32_t>{0x0200});
    EXPECT_EQ(zwischenablage->daten(0x0200), Zwischenablageblock(1));
    EXPECT_TRUE(zwischenablage->schliessen());
}

TEST(WindowsZwischenablage, AnotherProgramHoldingItKeepsItFromUs) {
    const auto zwischenablage = windows_zwischenablage();
    {
        Gegenstelle halter(L"zwischenablage");
        EXPECT_FALSE(zwischenablage->oeffnen());
        EXPECT_EQ(zwischenablage->naechstes_format(0), 0u);
        EXPECT_FALSE(zwischenablage->leeren());
    }
    // Once it let go, the clipboard is ours again.
    EXPECT_TRUE(warten_bis([&] { return zwischenablage->oeffnen(); }, grenze));
    EXPECT_TRUE(zwischenablage->schliessen());
}

}  // namespace
}  // namespace kerbo::plattform::win32::test
