// The clipboard calls: blocks come back byte for byte in the order they were set, handle formats give no block,
// another program holding the clipboard keeps it from us, and a refused block is not lost.
#include "plattform/win32/ablage.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32::test {
namespace {

std::vector<std::uint32_t> formate(Ablage& ablage) {
    std::vector<std::uint32_t> liste;
    for (std::uint32_t f = ablage.naechstes_format(0); f != 0; f = ablage.naechstes_format(f)) liste.push_back(f);
    return liste;
}

TEST(WindowsAblage, BlocksComeBackByteForByte) {
    const auto ablage = windows_ablage();
    const std::uint32_t binaer = ablage->format_registrieren("kerbo Test binär");
    ASSERT_GE(binaer, 0xC000u);
    EXPECT_EQ(ablage->format_registrieren("kerbo Test binär"), binaer);
    EXPECT_EQ(ablage->format_registrieren(""), 0u);

    const Ablageblock text = utf16(u"Zeile 1\r\nGrüße \U0001F600\0"sv);
    const Ablageblock roh = bytes(std::string_view("\0\x01\0\xFF\0", 5));
    const Ablageblock bild = dib();
    ASSERT_TRUE(ablage->oeffnen());
    ASSERT_TRUE(ablage->leeren());
    EXPECT_TRUE(ablage->setzen(13, text));
    EXPECT_TRUE(ablage->setzen(binaer, roh));
    EXPECT_TRUE(ablage->setzen(8, bild));
    ASSERT_TRUE(ablage->schliessen());

    ASSERT_TRUE(ablage->oeffnen());
    const std::vector<std::uint32_t> liste = formate(*ablage);
    EXPECT_EQ(ablage->daten(13), text);
    EXPECT_EQ(ablage->daten(binaer), roh);
    EXPECT_EQ(ablage->daten(8), bild);
    // The system offers the DIB as a bitmap too: a handle, never read as a block.
    EXPECT_NE(std::ranges::find(liste, 2u), liste.end());
    EXPECT_EQ(ablage->daten(2), std::nullopt);
    EXPECT_EQ(ablage->daten(0xC3FF), std::nullopt);
    EXPECT_TRUE(ablage->schliessen());
    // The formats set enumerate in their order.
    const auto stelle = [&](std::uint32_t f) { return std::ranges::find(liste, f) - liste.begin(); };
    EXPECT_LT(stelle(13), stelle(binaer));
    EXPECT_LT(stelle(binaer), stelle(8));
}

TEST(WindowsAblage, AnEmptyClipboardStaysEmptyAndAnEmptyBlockIsKept) {
    const auto ablage = windows_ablage();
    ASSERT_TRUE(ablage->oeffnen());
    ASSERT_TRUE(ablage->leeren());
    ASSERT_TRUE(ablage->schliessen());
    ASSERT_TRUE(ablage->oeffnen());
    EXPECT_EQ(ablage->naechstes_format(0), 0u);
    EXPECT_TRUE(ablage->setzen(0x0200, {}));
    EXPECT_TRUE(ablage->schliessen());
    ASSERT_TRUE(ablage->oeffnen());
    EXPECT_EQ(formate(*ablage), std::vector<std::uint32_t>{0x0200});
    EXPECT_EQ(ablage->daten(0x0200), Ablageblock(1));
    EXPECT_TRUE(ablage->schliessen());
}

TEST(WindowsAblage, AnotherProgramHoldingItKeepsItFromUs) {
    const auto ablage = windows_ablage();
    {
        Gegenstelle halter(L"ablage");
        EXPECT_FALSE(ablage->oeffnen());
        EXPECT_EQ(ablage->naechstes_format(0), 0u);
        EXPECT_FALSE(ablage->leeren());
    }
    // Once it let go, the clipboard is ours again.
    EXPECT_TRUE(warten_bis([&] { return ablage->oeffnen(); }, grenze));
    EXPECT_TRUE(ablage->schliessen());
}

}  // namespace
}  // namespace kerbo::plattform::win32::test
