// The insertion run's clipboard and window functions on the Windows desktop: what was on the clipboard comes back
// byte for byte, our text carries the exclusion format, an empty clipboard stays empty, a clipboard held by another
// program makes the save fail; the program in front and focus back to it, never to a closed window.
#include "app/motor/system.hpp"

#include <gtest/gtest.h>

#include "plattform/win32/fenster.hpp"
#include "plattform/win32/zwischenablage.hpp"
#include "tests/win32/hilfen.hpp"

namespace kerbo::app {
namespace {

using plattform::Zwischenablageblock;
using plattform::win32::test::bytes;
using plattform::win32::test::dib;
using plattform::win32::test::Gegenstelle;
using plattform::win32::test::utf16;
using namespace std::string_view_literals;
using plattform::win32::test::grenze;
using plattform::win32::test::warten_bis;

class SystemAufWindows : public ::testing::Test {
  protected:
    std::shared_ptr<plattform::Zwischenablage> zwischenablage = plattform::win32::windows_zwischenablage();
    std::shared_ptr<plattform::Uhr> uhr = plattform::echte_uhr();

    // What another program copies.
    void kopieren(const GesicherteZwischenablage& inhalt) {
        ASSERT_TRUE(zwischenablage_oeffnen(*zwischenablage, *uhr));
        zwischenablage->leeren();
        for (const GesichertesFormat& f : inhalt) EXPECT_TRUE(zwischenablage->setzen(f.format, f.daten));
        ASSERT_TRUE(zwischenablage->schliessen());
    }
    const GesichertesFormat* suchen(const GesicherteZwischenablage& gesichert, std::uint32_t format) {
        for (const GesichertesFormat& f : gesichert)
            if (f.format == format) return &f;
        return nullptr;
    }
};

TEST_F(SystemAufWindows, OurTextBeyondTheBmpComesBackWithTheExclusionFormat) {
    const std::string text =
        "Zeile 1\r\nGr\xC3\xBC\xC3\x9F"
        "e \xF0\x9F\x98\x80\r\n";
    ASSERT_TRUE(zwischenablage_setzen_ausgenommen(*zwischenablage, *uhr, text));
    const auto gesichert = zwischenablage_lesen(*zwischenablage, *uhr);
    ASSERT_TRUE(gesichert);
    EXPECT_EQ(zwischenablage_text(*gesichert), text);
    const GesichertesFormat* ausnahme = suchen(*gesichert, zwischenablage->format_registrieren(ausnahmeformat_name));
    ASSERT_NE(ausnahme, nullptr);
    EXPECT_EQ(ausnahme->daten, Zwischenablageblock(4));
}

TEST_F(SystemAufWindows, EverySavedFormatComesBackByteForByte) {
    const std::uint32_t binaer = zwischenablage->format_registrieren("kerbo Test binär");
    const Zwischenablageblock text = utf16(u"a\r\n\U0001F600\0"sv);
    const Zwischenablageblock roh = bytes(std::string_view("\0\x01\0\xFF\0", 5));
    kopieren({{format_unicodetext, text}, {binaer, roh}, {8, dib()}});

    const auto gesichert = zwischenablage_lesen(*zwischenablage, *uhr);
    ASSERT_TRUE(gesichert);
    ASSERT_TRUE(zwischenablage_setzen_ausgenommen(*zwischenablage, *uhr, "eingefügt"));
    ASSERT_TRUE(zwischenablage_wiederherstellen(*zwischenablage, *uhr, *gesichert));

    const auto nachher = zwischenablage_lesen(*zwischenablage, *uhr);
    ASSERT_TRUE(nachher);
    for (const auto& [format, block] : {std::pair{format_unicodetext, text}, {binaer, roh}, {8u, dib()}}) {
        SCOPED_TRACE(format);
        const GesichertesFormat* zurueck = suchen(*nachher, format);
        ASSERT_NE(zurueck, nullptr);
        EXPECT_EQ(zurueck->daten, block);
    }
    EXPECT_EQ(*nachher, *gesichert);
    EXPECT_EQ(zwischenablage_pruefwert(*nachher), zwischenablage_pruefwert(*gesichert));
}

TEST_F(SystemAufWindows, AnEmptyClipboardStaysEmpty) {
    kopieren({});
    const auto gesichert = zwischenablage_lesen(*zwischenablage, *uhr);
    ASSERT_TRUE(gesichert);
    EXPECT_TRUE(gesichert->empty());
    ASSERT_TRUE(zwischenablage_setzen_ausgenommen(*zwischenablage, *uhr, "eingefügt"));
    ASSERT_TRUE(zwischenablage_wiederherstellen(*zwischenablage, *uhr, *gesichert));
    EXPECT_EQ(zwischenablage_lesen(*zwischenablage, *uhr), GesicherteZwischenablage{});
}

TEST_F(SystemAufWindows, AClipboardHeldByAnotherProgramMakesTheSaveFail) {
    kopieren({{format_unicodetext, utf16(u"x\0"sv)}});
    {
        Gegenstelle halter(L"zwischenablage");
        EXPECT_EQ(zwischenablage_lesen(*zwischenablage, *uhr), std::nullopt);
        EXPECT_FALSE(zwischenablage_setzen_ausgenommen(*zwischenablage, *uhr, "y"));
    }
    const auto danach = zwischenablage_lesen(*zwischenablage, *uhr);
    ASSERT_TRUE(danach);
    EXPECT_EQ(zwischenablage_text(*danach), "x");
}

TEST(SystemFensterAufWindows, FocusGoesBackToTheProgramNotToAClosedWindow) {
    const auto fenster = plattform::win32::windows_fenster();
    Fenstercache cache;
    // The program in front once it is the given one.
    const auto vorn_ist = [&](std::uint32_t pid) {
        std::optional<Vordergrundprogramm> programm;
        warten_bis(
            [&] {
                programm = vordergrund_programm(*fenster, cache);
                return programm && programm->pid == pid;
            },
            grenze);
        return programm;
    };

    Gegenstelle erste(L"fenster");
    EXPECT_EQ(vorn_ist(erste.pid()), (Vordergrundprogramm{erste.pid(), "gegenstelle.exe"}));
    Gegenstelle zweite(L"fenster");
    EXPECT_EQ(vorn_ist(zweite.pid()), (Vordergrundprogramm{zweite.pid(), "gegenstelle.exe"}));
    EXPECT_FALSE(fenster_nach_vorn(*fenster, cache, 0x7FFFFFF0));

    EXPECT_TRUE(fenster_nach_vorn(*fenster, cache, erste.pid()));
    EXPECT_TRUE(vorn_ist(erste.pid()));

    erste.beenden();
    EXPECT_TRUE(fenster_nach_vorn(*fenster, cache, zweite.pid()));
    EXPECT_TRUE(vorn_ist(zweite.pid()));
    EXPECT_FALSE(fenster_nach_vorn(*fenster, cache, erste.pid()));
    EXPECT_EQ(fenster->prozess(*fenster->vorn()), zweite.pid());
}

}  // namespace
}  // namespace kerbo::app
