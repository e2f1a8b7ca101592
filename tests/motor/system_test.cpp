// The clipboard and window functions on the simulated desktop: every saved format comes back byte for byte, handles
// are never read, the text view, the exclusion format, a clipboard held by another program, the check value, the
// program in front and bringing its window back.
#include "app/motor/system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/motor/hilfen.hpp"

namespace kerbo::app::test {
namespace {

using plattform::sim::Zwischenablageeintrag;

// The entries of these formats, in the clipboard's order.
GesicherteZwischenablage nur(const std::vector<Zwischenablageeintrag>& inhalt,
                             const std::vector<std::uint32_t>& formate) {
    GesicherteZwischenablage gesichert;
    for (const Zwischenablageeintrag& e : inhalt)
        if (std::ranges::find(formate, e.format) != formate.end()) gesichert.push_back({e.format, e.block.value()});
    return gesichert;
}

std::vector<Zwischenablageeintrag> als_inhalt(const GesicherteZwischenablage& gesichert) {
    std::vector<Zwischenablageeintrag> inhalt;
    for (const GesichertesFormat& g : gesichert) inhalt.push_back({g.format, g.daten});
    return inhalt;
}

TEST(SystemZwischenablage, EverySavedFormatComesBackInItsOrderWithItsBytes) {
    struct Fall {
        std::string_view name;
        std::function<std::vector<Zwischenablageeintrag>(Welt&)> inhalt;
        std::vector<std::uint32_t> gesichert;  // also the only formats whose blocks are asked for
    };
    const Fall faelle[] = {
        {"text, HTML, a bitmap with its DIB forms, the private range and registered formats",
         [](Welt& w) -> std::vector<Zwischenablageeintrag> {
             return {{13, utf16(u"Grüsse \U0001F600\0"sv)},
                     {w.format_registrieren("HTML Format"), bytes("<b>Grüsse</b>")},
                     {2, std::nullopt},
                     {8, bytes("BM-DIB-header-and-pixels")},
                     {17, bytes("DIBV5")},
                     {0x0200, bytes("private")},
                     {0x02FF, bytes("private end")},
                     {w.format_registrieren("Rich Text Format"), bytes("{\\rtf1 x}")},
                     {16, bytes("\x07\x08\x00\x00"sv)},
                     {15, bytes("file list")}};
         },
         {13, 0xC000, 8, 17, 0x0200, 0x02FF, 0xC001, 16, 15}},
        {"formats whose data is a handle are skipped, even when the desktop would give a block",
         [](Welt&) -> std::vector<Zwischenablageeintrag> {
             return {{3, bytes("metafile")},  {9, bytes("palette")},       {14, bytes("enhanced")},
                     {128, bytes("owner")},   {130, bytes("dsp bmp")},     {131, bytes("dsp meta")},
                     {142, bytes("dsp enh")}, {0x0300, bytes("gdi")},      {0x03FF, bytes("gdi end")},
                     {1, bytes("ansi\0"sv)},  {0x0400, bytes("after gdi")}};
         },
         {1, 0x0400}},
        {"an empty block stays empty",
         [](Welt&) -> std::vector<Zwischenablageeintrag> {
             return {{0x0201, Zwischenablageblock{}}};
         },
         {0x0201}},
        {"an empty clipboard stays empty", [](Welt&) -> std::vector<Zwischenablageeintrag> { return {}; }, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        Zwischenablagezeuge zwischenablage(welt);
        const std::vector<Zwischenablageeintrag> inhalt = fall.inhalt(*welt);
        ASSERT_TRUE(welt->zwischenablage_kopieren(inhalt));

        const std::optional<GesicherteZwischenablage> gesichert = zwischenablage_lesen(zwischenablage, *welt);
        ASSERT_TRUE(gesichert.has_value());
        EXPECT_EQ(*gesichert, nur(inhalt, fall.gesichert));
        EXPECT_EQ(zwischenablage.gelesen(), fall.gesichert);

        ASSERT_TRUE(welt->zwischenablage_kopieren({{13, utf16(u"dazwischen\0"sv)}}));
        EXPECT_TRUE(zwischenablage_wiederherstellen(zwischenablage, *welt, *gesichert));
        EXPECT_EQ(welt->zwischenablage_inhalt(), als_inhalt(*gesichert));
        const auto veroeffentlicht = welt->veroeffentlichungen();
        EXPECT_TRUE(veroeffentlicht.back().eigene);
        EXPECT_FALSE(veroeffentlicht.back().ausgenommen);
        EXPECT_EQ(zwischenablage_pruefwert(*zwischenablage_lesen(zwischenablage, *welt)),
                  zwischenablage_pruefwert(*gesichert));
    }
}

TEST(SystemZwischenablage, EachBlockIsCopiedOnceOnTheWayOutAndOnceOnTheWayIn) {
    const auto welt = Welt::neu();
    Zwischenablagezeuge zwischenablage(welt);
    ASSERT_TRUE(welt->zwischenablage_kopieren(
        {{13, utf16(u"Text\0"sv)}, {8, Zwischenablageblock(1 << 20)}, {2, std::nullopt}}));
    const std::optional<GesicherteZwischenablage> gesichert = zwischenablage_lesen(zwischenablage, *welt);
    ASSERT_TRUE(gesichert.has_value());
    zwischenablage_pruefwert(*gesichert);
    zwischenablage_text(*gesichert);
    EXPECT_TRUE(zwischenablage_wiederherstellen(zwischenablage, *welt, *gesichert));
    // The desktop's copies are the only ones: what it handed out is what it is handed back.
    ASSERT_EQ(zwischenablage.ausgegeben().size(), 2u);
    EXPECT_EQ(zwischenablage.angenommen(), zwischenablage.ausgegeben());
}

TEST(SystemZwischenablage, TheTextViewStopsAtTheFirstZeroUnit) {
    struct Fall {
        std::string_view name;
        GesicherteZwischenablage gesichert;
        std::optional<std::string> erwartet;
    };
    Zwischenablageblock ungerade = utf16(u"ab");
    ungerade.push_back(std::byte{'c'});
    const Fall faelle[] = {
        {"text, a 0 unit and garbage after it", {{13, utf16(u"hi\0garbage"sv)}}, "hi"},
        {"no 0 unit at all", {{13, utf16(u"ganz")}}, "ganz"},
        {"an odd last byte is ignored", {{13, ungerade}}, "ab"},
        {"a pair beyond the Basic Multilingual Plane", {{13, utf16(u"\U0001F600x\U0001D11E")}}, "😀x𝄞"},
        {"unpaired surrogates",
         {{13, utf16(u"a\xD800"
                     u"b\xDC00\0"sv)}},
         "a\uFFFDb\uFFFD"},
        {"a high surrogate as the last unit", {{13, utf16(u"a\xD83D")}}, "a\uFFFD"},
        {"the first text entry wins", {{1, bytes("ansi")}, {13, utf16(u"eins")}, {13, utf16(u"zwei")}}, "eins"},
        {"an empty text", {{13, utf16(u"\0"sv)}}, ""},
        {"no Unicode text", {{1, bytes("ansi")}, {7, bytes("oem")}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        EXPECT_EQ(zwischenablage_text(fall.gesichert), fall.erwartet);
    }
}

TEST(SystemZwischenablage, PastedTextRoundTripsAndIsLeftOutOfHistory) {
    for (const std::string text : {"Grüsse", "😀 𝄞 x", "", "a\r\nb\tc", "ab\xFF"}) {
        SCOPED_TRACE(text);
        const auto welt = Welt::neu();
        ASSERT_TRUE(welt->zwischenablage_kopieren({{1, bytes("alt")}, {13, utf16(u"alt\0"sv)}}));
        EXPECT_TRUE(zwischenablage_setzen_ausgenommen(*welt, *welt, text));
        const auto gesichert = zwischenablage_lesen(*welt, *welt);
        ASSERT_TRUE(gesichert.has_value());
        const std::string erwartet = text == "ab\xFF" ? "ab\uFFFD" : text;
        EXPECT_EQ(zwischenablage_text(*gesichert), erwartet);
        ASSERT_EQ(gesichert->size(), 2u);
        EXPECT_EQ(gesichert->at(1).daten, Zwischenablageblock(4));
        EXPECT_TRUE(welt->veroeffentlichungen().back().ausgenommen);
        EXPECT_EQ(welt->zeitleiste(), std::vector<std::string>{"0 zwischenablage 13 ausgenommen"});
    }
}

TEST(SystemZwischenablage, AClipboardHeldByAnotherProgram) {
    struct Fall {
        std::string_view name;
        Millisekunden belegt_bis;
        std::function<bool(Welt&)> handlung;
        bool erwartet;
        Millisekunden ende;
        std::vector<Zwischenablageeintrag> danach;
    };
    const std::vector<Zwischenablageeintrag> vorher = {{13, utf16(u"vorher\0"sv)}};
    const Fall faelle[] = {
        {"saving gives up after 20 attempts 5 ms apart, which is not an empty clipboard", 150ms,
         [](Welt& w) { return zwischenablage_lesen(w, w).has_value(); }, false, 100ms, vorher},
        {"saving succeeds once the other program lets go", 42ms,
         [](Welt& w) {
             return zwischenablage_lesen(w, w) == GesicherteZwischenablage{{13, utf16(u"vorher\0"sv)}};
         },
         true, 45ms, vorher},
        {"writing a text changes nothing", 150ms,
         [](Welt& w) { return zwischenablage_setzen_ausgenommen(w, w, "neu"); }, false, 100ms, vorher},
        {"restoring changes nothing", 150ms, [](Welt& w) { return zwischenablage_wiederherstellen(w, w, {}); }, false,
         100ms, vorher},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        ASSERT_TRUE(welt->zwischenablage_kopieren(vorher));
        welt->zwischenablage_belegen_bis(fall.belegt_bis);
        EXPECT_EQ(fall.handlung(*welt), fall.erwartet);
        EXPECT_EQ(welt->zeit(), fall.ende);
        EXPECT_EQ(welt->zwischenablage_inhalt(), fall.danach);
        for (const std::string& zeile : welt->zeitleiste()) EXPECT_TRUE(zeile.ends_with(" schlafen 5")) << zeile;
    }
}

TEST(SystemZwischenablage, ARefusedTextIsNoSuccess) {
    const auto welt = Welt::neu();
    welt->zwischenablage_verweigern({13});
    EXPECT_FALSE(zwischenablage_setzen_ausgenommen(*welt, *welt, "neu"));
}

TEST(SystemZwischenablage, CheckValues) {
    // Reference values: the same bytes hashed by an independent SipHash-1-3 with both keys 0.
    Zwischenablageblock lang;
    for (int i = 0; i < 1001; ++i) lang.push_back(static_cast<std::byte>(i % 251));
    Zwischenablageblock reihe;
    for (int i = 0; i < 40; ++i) reihe.push_back(static_cast<std::byte>(i));
    const Zwischenablageblock hi = utf16(u"hi\0"sv);
    struct Fall {
        std::string_view name;
        GesicherteZwischenablage gesichert;
        std::uint64_t erwartet;
    };
    const Fall faelle[] = {
        {"empty", {}, 0xbd60acb658c79e45},
        {"one text", {{13, hi}}, 0x929587e29bc7c884},
        {"three formats", {{13, hi}, {0xC000, bytes("<b>hi</b>")}, {8, reihe}}, 0xfc9efdfb6ca52e23},
        {"the same formats in another order", {{0xC000, bytes("<b>hi</b>")}, {13, hi}, {8, reihe}}, 0xa8da227cedc7f7b1},
        {"one empty block", {{1, {}}}, 0x09967250e1ec891a},
        {"two empty blocks", {{1, {}}, {1, {}}}, 0x400b70b5aaff3dd6},
        {"a long block and a short one", {{0x0200, lang}, {17, Zwischenablageblock(3)}}, 0xc8aaa4556ff94c9e},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        EXPECT_EQ(zwischenablage_pruefwert(fall.gesichert), fall.erwartet);
    }
}

TEST(SystemFenster, TheProgramInFront) {
    struct Fall {
        std::string_view name;
        std::optional<plattform::sim::Programm> programm;
        std::optional<Vordergrundprogramm> erwartet;
    };
    const Fall faelle[] = {
        {"no window in front", std::nullopt, std::nullopt},
        {"a path with backslashes", plattform::sim::Programm{.pid = 11, .pfad = "C:\\Programme\\Editor\\editor.exe"},
         Vordergrundprogramm{11, "editor.exe"}},
        {"a path with slashes", plattform::sim::Programm{.pid = 12, .pfad = "/usr/bin/gedit"},
         Vordergrundprogramm{12, "gedit"}},
        {"a bare name", plattform::sim::Programm{.pid = 13, .pfad = "notepad.exe"},
         Vordergrundprogramm{13, "notepad.exe"}},
        {"a path without a last component is taken whole", plattform::sim::Programm{.pid = 14, .pfad = "C:\\"},
         Vordergrundprogramm{14, "C:\\"}},
        {"a process that cannot be queried", plattform::sim::Programm{.pid = 4}, Vordergrundprogramm{4, ""}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        Fenstercache cache;
        if (fall.programm) welt->fenster_oeffnen(*fall.programm);
        EXPECT_EQ(vordergrund_programm(*welt, cache), fall.erwartet);
    }
}

TEST(SystemFenster, BringingAProgramsWindowBack) {
    struct Fall {
        std::string_view name;
        // Prepares the world and the cache; returns the process id to bring back.
        std::function<std::uint32_t(Welt&, Fenstercache&)> vorbereiten;
        bool erwartet;
        std::vector<std::string> zeitleiste;
    };
    const Fall faelle[] = {
        {"the window last seen in front",
         [](Welt& w, Fenstercache& c) {
             w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             vordergrund_programm(w, c);
             w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             vordergrund_programm(w, c);
             w.fenster_oeffnen({.pid = 12, .pfad = "b.exe"});
             vordergrund_programm(w, c);
             return 11u;
         },
         true,
         {"0 vorn 65568"}},
        {"a process never seen in front",
         [](Welt& w, Fenstercache&) {
             w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             return 11u;
         },
         false,
         {}},
        {"its window has closed",
         [](Welt& w, Fenstercache& c) {
             const auto f = w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             vordergrund_programm(w, c);
             w.fenster_schliessen(f);
             return 11u;
         },
         false,
         {}},
        {"its window number now belongs to another program",
         [](Welt& w, Fenstercache& c) {
             const auto f = w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             vordergrund_programm(w, c);
             w.fenster_schliessen(f);
             w.fenster_wiederverwenden(f, {.pid = 12, .pfad = "b.exe"});
             return 11u;
         },
         false,
         {}},
        {"the desktop refuses",
         [](Welt& w, Fenstercache& c) {
             w.fenster_oeffnen({.pid = 11, .pfad = "a.exe"});
             vordergrund_programm(w, c);
             w.aktivierung_verweigern(true);
             return 11u;
         },
         false,
         {"0 vorn 65552 verweigert"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        Fenstercache cache;
        const std::uint32_t pid = fall.vorbereiten(*welt, cache);
        EXPECT_EQ(fenster_nach_vorn(*welt, cache, pid), fall.erwartet);
        EXPECT_EQ(welt->zeitleiste(), fall.zeitleiste);
    }
}

}  // namespace
}  // namespace kerbo::app::test
