// The clipboard on the real display: the text published under every text target with the history hint, the time
// it was taken at, MULTIPLE, pieces above the request size, another program taking the clipboard, the empty
// clipboard; another program's clipboard saved and restored target by target, an owner that hangs or never ends,
// and the hand-over to a clipboard manager at the end.
#include "plattform/x11/zwischenablage.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/motor/system.hpp"
#include "tests/gemeinsam/prozess.hpp"
#include "tests/x11/auswahlleser.hpp"
#include "tests/x11/desktop.hpp"
#include "tests/x11/fremdzwischenablage.hpp"

namespace kerbo::x11test {
namespace {

using plattform::Zwischenablageblock;
using plattform::x11::X11Zwischenablage;

Zwischenablageblock utf16(std::u16string_view text) {
    Zwischenablageblock block;
    for (const char16_t e : text) {
        block.push_back(static_cast<std::byte>(e & 0xFF));
        block.push_back(static_cast<std::byte>(e >> 8));
    }
    return block;
}

// Puts the text on the clipboard the way the insertion does: emptied, the text with its final 0 unit, and the
// format that asks clipboard histories to leave it out.
bool text_setzen(X11Zwischenablage& zwischenablage, std::u16string_view text) {
    if (!zwischenablage.oeffnen()) return false;
    zwischenablage.leeren();
    Zwischenablageblock block = utf16(text);
    block.insert(block.end(), {std::byte{0}, std::byte{0}});
    zwischenablage.setzen(13, block);
    const std::uint32_t ausnahme = zwischenablage.format_registrieren("ExcludeClipboardContentFromMonitorProcessing");
    const std::byte null[4] = {};
    zwischenablage.setzen(ausnahme, null);
    return zwischenablage.schliessen();
}

TEST(X11Zwischenablage, TheTextIsOfferedUnderEveryTextTargetWithTheHistoryHint) {
    X11Zwischenablage zwischenablage;
    const unsigned long vorher = serverzeit();
    ASSERT_TRUE(text_setzen(zwischenablage, u"Grüße \U0001F600 \u2013 ok\r\nzwei\0danach"));
    const unsigned long nachher = serverzeit();

    const auto ziele = auswahl_lesen("TARGETS");
    ASSERT_TRUE(ziele);
    EXPECT_EQ(ziele->atome,
              (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "text/plain;charset=utf-8",
                                        "STRING", "TEXT", "x-kde-passwordManagerHint"}));
    struct Fall {
        const char* ziel;
        std::optional<std::pair<std::string, std::string>> erwartet;  // type and bytes
    };
    const Fall faelle[] = {
        {"UTF8_STRING", {{"UTF8_STRING", "Grüße 😀 – ok\r\nzwei"}}},
        {"text/plain;charset=utf-8", {{"text/plain;charset=utf-8", "Grüße 😀 – ok\r\nzwei"}}},
        {"TEXT", {{"UTF8_STRING", "Grüße 😀 – ok\r\nzwei"}}},
        {"STRING",
         {{"STRING",
           "Gr\xFC\xDF"
           "e ? ? ok\r\nzwei"}}},
        {"x-kde-passwordManagerHint", {{"x-kde-passwordManagerHint", "secret"}}},
        {"image/png", std::nullopt},
        {"ExcludeClipboardContentFromMonitorProcessing", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.ziel);
        const auto gelesen = auswahl_lesen(fall.ziel);
        ASSERT_EQ(gelesen.has_value(), fall.erwartet.has_value());
        if (!gelesen) continue;
        EXPECT_EQ(gelesen->typ, fall.erwartet->first);
        EXPECT_EQ(gelesen->bytes, fall.erwartet->second);
        EXPECT_FALSE(gelesen->stueckweise);
    }

    // The clipboard was taken at a real time of the server, and a request from before that time is refused.
    const auto zeit = auswahl_lesen("TIMESTAMP");
    ASSERT_TRUE(zeit);
    EXPECT_EQ(zeit->typ, "INTEGER");
    const unsigned long genommen = std::stoul(zeit->bytes);
    EXPECT_GE(genommen, vorher);
    EXPECT_LE(genommen, nachher);
    EXPECT_FALSE(auswahl_lesen("UTF8_STRING", vorher - 1));
    EXPECT_TRUE(auswahl_lesen("UTF8_STRING", nachher));

    // A program of the desktop reads it too.
    const auto xclip = test::programm_ausfuehren("/usr/bin/xclip", {"-o", "-selection", "clipboard"});
    EXPECT_EQ(xclip.aus, "Grüße 😀 – ok\r\nzwei");
}

TEST(X11Zwischenablage, MultipleConvertsEachTargetAndRefusesUnknownOnes) {
    X11Zwischenablage zwischenablage;
    ASSERT_TRUE(text_setzen(zwischenablage, u"Straße"));
    const auto alle = mehrfach_lesen({"UTF8_STRING", "image/png", "STRING", "x-kde-passwordManagerHint"});
    ASSERT_TRUE(alle);
    ASSERT_EQ(alle->size(), 4u);
    ASSERT_TRUE((*alle)[0]);
    EXPECT_EQ((*alle)[0]->bytes, "Straße");
    EXPECT_FALSE((*alle)[1]);
    ASSERT_TRUE((*alle)[2]);
    EXPECT_EQ((*alle)[2]->bytes,
              "Stra\xDF"
              "e");
    ASSERT_TRUE((*alle)[3]);
    EXPECT_EQ((*alle)[3]->bytes, "secret");
}

TEST(X11Zwischenablage, ATextLargerThanARequestGoesInPieces) {
    std::u16string gross;
    std::string erwartet;
    while (gross.size() < 400'000) {
        gross += u"Zeile mit Umlaut ä und Ende\n";
        erwartet += "Zeile mit Umlaut ä und Ende\n";
    }
    X11Zwischenablage zwischenablage;
    ASSERT_TRUE(text_setzen(zwischenablage, gross));
    const auto gelesen = auswahl_lesen("UTF8_STRING");
    ASSERT_TRUE(gelesen);
    EXPECT_TRUE(gelesen->stueckweise);
    EXPECT_EQ(gelesen->typ, "UTF8_STRING");
    EXPECT_EQ(gelesen->bytes.size(), erwartet.size());
    EXPECT_TRUE(gelesen->bytes == erwartet);
    const auto xclip = test::programm_ausfuehren("/usr/bin/xclip", {"-o", "-selection", "clipboard"});
    EXPECT_TRUE(xclip.aus == erwartet);
    // A small target still goes at once.
    EXPECT_FALSE(auswahl_lesen("x-kde-passwordManagerHint")->stueckweise);
}

TEST(X11Zwischenablage, AnotherProgramTakesTheClipboardAndItIsOursAgainAfterTheNextText) {
    X11Zwischenablage zwischenablage;
    ASSERT_TRUE(text_setzen(zwischenablage, u"unser"));
    ASSERT_TRUE(zwischenablage.oeffnen());
    EXPECT_EQ(zwischenablage.naechstes_format(0), 13u);
    ASSERT_TRUE(zwischenablage.schliessen());

    Kind xclip("/usr/bin/xclip", {"-i", "-selection", "clipboard", "-quiet"});
    xclip.senden("fremd");
    // With its input read it takes the clipboard and serves it until another program takes it.
    xclip.eingabe_schliessen();
    bool fremd = false;
    for (int i = 0; i < 200 && !fremd; ++i) {
        const auto gelesen = auswahl_lesen("UTF8_STRING");
        fremd = gelesen && gelesen->bytes == "fremd\n";
        if (!fremd) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fremd);
    // Its clipboard reads as its text.
    ASSERT_TRUE(zwischenablage.oeffnen());
    const auto text = zwischenablage.daten(13);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, utf16(std::u16string(u"fremd\n") + u'\0'));
    ASSERT_TRUE(zwischenablage.schliessen());
    // Closing without a change takes nothing.
    EXPECT_EQ(auswahl_lesen("UTF8_STRING")->bytes, "fremd\n");

    ASSERT_TRUE(text_setzen(zwischenablage, u"wieder unser"));
    EXPECT_EQ(auswahl_lesen("UTF8_STRING")->bytes, "wieder unser");
}

TEST(X11Zwischenablage, AnEmptiedClipboardHasNoOwnerAndOneThreadAtATimeHoldsItOpen) {
    X11Zwischenablage zwischenablage;
    ASSERT_TRUE(text_setzen(zwischenablage, u"kurz"));
    ASSERT_TRUE(auswahl_besitz_wird(true));

    ASSERT_TRUE(zwischenablage.oeffnen());
    // What was set reads back at once, before it is published.
    zwischenablage.leeren();
    EXPECT_EQ(zwischenablage.naechstes_format(0), 0u);
    const std::uint32_t eigenes = zwischenablage.format_registrieren("kerbo/probe");
    EXPECT_EQ(zwischenablage.format_registrieren("KERBO/Probe"), eigenes);
    EXPECT_GE(eigenes, 0xC000u);
    const std::byte inhalt[3] = {std::byte{1}, std::byte{2}, std::byte{3}};
    EXPECT_TRUE(zwischenablage.setzen(eigenes, inhalt));
    EXPECT_EQ(zwischenablage.naechstes_format(0), eigenes);
    EXPECT_EQ(zwischenablage.naechstes_format(eigenes), 0u);
    bool anderer_faden_oeffnet = true;
    std::thread([&] { anderer_faden_oeffnet = zwischenablage.oeffnen(); }).join();
    EXPECT_FALSE(anderer_faden_oeffnet);
    ASSERT_TRUE(zwischenablage.schliessen());
    // A named format goes under its name.
    const auto gelesen = auswahl_lesen("kerbo/probe");
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(gelesen->bytes, std::string("\x01\x02\x03"));

    ASSERT_TRUE(zwischenablage.oeffnen());
    zwischenablage.leeren();
    ASSERT_TRUE(zwischenablage.schliessen());
    EXPECT_TRUE(auswahl_besitz_wird(false));
    ASSERT_TRUE(zwischenablage.oeffnen());
    EXPECT_EQ(zwischenablage.naechstes_format(0), 0u);
    ASSERT_TRUE(zwischenablage.schliessen());
    EXPECT_FALSE(zwischenablage.schliessen());
}

std::string le32(std::initializer_list<std::uint32_t> werte) {
    std::string bytes;
    for (const std::uint32_t w : werte)
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((w >> (8 * k)) & 0xFF);
    return bytes;
}

std::string bild(std::size_t groesse) {
    std::string bytes(groesse, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

TEST(X11Zwischenablage, AnotherProgramsClipboardComesBackTargetByTargetAfterTheInsertedText) {
    const std::string html = "<meta charset=\"utf-8\"><b>Grüße</b> 😀";
    const std::string png = bild(3'000'000);  // more than one request holds
    const std::vector<Fremdziel> ziele = {
        {"UTF8_STRING", "UTF8_STRING", 8, "Grüße 😀 zwei"},
        {"STRING", "STRING", 8,
         "Gr\xFC\xDF"
         "e"},
        {"text/html", "text/html", 8, html},
        {"image/png", "image/png", 8, png},
        {"kerbo/zahlen", "INTEGER", 32, le32({1, 65536, 7})},
        {"kerbo/kurz", "kerbo/kurz", 16, std::string("\x01\x02\x03\x04", 4)},
    };
    auto besitzer = std::make_unique<Fremdbesitzer>(ziele);
    ASSERT_TRUE(besitzer->besitzt());
    const auto uhr = plattform::echte_uhr();
    X11Zwischenablage zwischenablage;

    const std::optional<app::GesicherteZwischenablage> gesichert = app::zwischenablage_lesen(zwischenablage, *uhr);
    ASSERT_TRUE(gesichert);
    // Every target under a number of its own, and the text beside UTF8_STRING as UTF-16.
    ASSERT_EQ(gesichert->size(), ziele.size() + 1);
    EXPECT_EQ((*gesichert)[0].format, 13u);
    EXPECT_EQ(app::zwischenablage_text(*gesichert), "Grüße 😀 zwei");
    for (std::size_t i = 1; i < gesichert->size(); ++i) {
        EXPECT_GE((*gesichert)[i].format, 0xC000u);
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>((*gesichert)[i].daten.data()), (*gesichert)[i].daten.size()),
            ziele[i - 1].bytes);
    }

    ASSERT_TRUE(app::zwischenablage_setzen_ausgenommen(zwischenablage, *uhr, "eingefügt"));
    EXPECT_TRUE(besitzer->verlust_abwarten());
    EXPECT_EQ(auswahl_lesen("UTF8_STRING")->bytes, "eingefügt");
    EXPECT_THAT(auswahl_lesen("TARGETS")->atome, testing::Contains("x-kde-passwordManagerHint"));
    besitzer.reset();

    ASSERT_TRUE(app::zwischenablage_wiederherstellen(zwischenablage, *uhr, *gesichert));
    // Exactly the saved targets, each with its type and width; the text adds none, and the hint is gone.
    const auto angeboten = auswahl_lesen("TARGETS");
    ASSERT_TRUE(angeboten);
    EXPECT_EQ(angeboten->atome, (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING",
                                                          "text/html", "image/png", "kerbo/zahlen", "kerbo/kurz"}));
    struct Fall {
        const char* ziel;
        const char* typ;
        std::string bytes;  // 16- and 32-bit items as the reader shows them
    };
    const Fall faelle[] = {
        {"UTF8_STRING", "UTF8_STRING", "Grüße 😀 zwei"},
        {"STRING", "STRING",
         "Gr\xFC\xDF"
         "e"},
        {"text/html", "text/html", html},
        {"image/png", "image/png", png},
        {"kerbo/zahlen", "INTEGER", "1 65536 7"},
        {"kerbo/kurz", "kerbo/kurz", "513 1027"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.ziel);
        const auto gelesen = auswahl_lesen(fall.ziel);
        ASSERT_TRUE(gelesen);
        EXPECT_EQ(gelesen->typ, fall.typ);
        EXPECT_TRUE(gelesen->bytes == fall.bytes) << gelesen->bytes.size();
        const auto xclip =
            test::programm_ausfuehren("/usr/bin/xclip", {"-o", "-selection", "clipboard", "-t", fall.ziel});
        if (!std::string_view(fall.ziel).starts_with("kerbo/")) {
            EXPECT_TRUE(xclip.aus == fall.bytes) << xclip.aus.size();
        }
    }
    // Several at once, a large one among them in pieces.
    const auto mehrere = mehrfach_lesen({"text/html", "image/png", "kerbo/zahlen"});
    ASSERT_TRUE(mehrere);
    ASSERT_EQ(mehrere->size(), 3u);
    ASSERT_TRUE((*mehrere)[0] && (*mehrere)[1] && (*mehrere)[2]);
    EXPECT_EQ((*mehrere)[0]->bytes, html);
    EXPECT_TRUE((*mehrere)[1]->bytes == png);
    EXPECT_TRUE((*mehrere)[1]->stueckweise);
    EXPECT_EQ((*mehrere)[2]->bytes, "1 65536 7");
    // A read while this process owns the clipboard is answered from memory, and equals the saved clipboard.
    const auto wieder = app::zwischenablage_lesen(zwischenablage, *uhr);
    ASSERT_TRUE(wieder);
    EXPECT_EQ(app::zwischenablage_pruefwert(*wieder), app::zwischenablage_pruefwert(*gesichert));
}

TEST(X11Zwischenablage, TheTextOfAnotherProgramComesFromItsBestTextTargetAndItsTargetsComeBackAsTheyWere) {
    struct Fall {
        std::vector<Fremdziel> ziele;
        std::optional<std::string> text;
    };
    const Fall faelle[] = {
        {{{"STRING", "STRING", 8, "Zwischen"}}, "Zwischen"},
        {{{"STRING", "STRING", 8,
           "Gr\xFC\xDF"
           "e \xA7"}},
         "Grüße §"},
        {{{"TEXT", "STRING", 8, "gr\xFCn"}}, "grün"},
        {{{"TEXT", "UTF8_STRING", 8, "grün 😀"}}, "grün 😀"},
        {{{"STRING", "STRING", 8, "latin"}, {"text/plain;charset=utf-8", "text/plain;charset=utf-8", 8, "utf 😀"}},
         "utf 😀"},
        {{{"STRING", "STRING", 8, "latin"}, {"UTF8_STRING", "UTF8_STRING", 8, "utf8 😀"}}, "utf8 😀"},
        {{{"image/png", "image/png", 8, "\x89PNG"}}, std::nullopt},
    };
    const auto uhr = plattform::echte_uhr();
    X11Zwischenablage zwischenablage;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.ziele.front().name + " " + fall.text.value_or("-"));
        {
            Fremdbesitzer besitzer(fall.ziele);
            ASSERT_TRUE(besitzer.besitzt());
            const auto gesichert = app::zwischenablage_lesen(zwischenablage, *uhr);
            ASSERT_TRUE(gesichert);
            EXPECT_EQ(app::zwischenablage_text(*gesichert), fall.text);
            ASSERT_TRUE(app::zwischenablage_setzen_ausgenommen(zwischenablage, *uhr, "eingefügt"));
            EXPECT_TRUE(besitzer.verlust_abwarten());
            ASSERT_TRUE(app::zwischenablage_wiederherstellen(zwischenablage, *uhr, *gesichert));
        }
        // Only the owner's own targets come back, byte for byte; the text view adds none.
        const auto angeboten = auswahl_lesen("TARGETS");
        ASSERT_TRUE(angeboten);
        std::vector<std::string> erwartet = {"TARGETS", "TIMESTAMP", "MULTIPLE"};
        for (const Fremdziel& z : fall.ziele) erwartet.push_back(z.name);
        EXPECT_EQ(angeboten->atome, erwartet);
        for (const Fremdziel& z : fall.ziele) {
            const auto gelesen = auswahl_lesen(z.name);
            ASSERT_TRUE(gelesen);
            EXPECT_EQ(gelesen->typ, z.typ);
            EXPECT_TRUE(gelesen->bytes == z.bytes) << gelesen->bytes;
        }
    }
}

TEST(X11Zwischenablage, AnEmptyClipboardIsRestoredAsNoOwner) {
    ASSERT_FALSE(auswahl_hat_besitzer());
    const auto uhr = plattform::echte_uhr();
    X11Zwischenablage zwischenablage;
    const auto gesichert = app::zwischenablage_lesen(zwischenablage, *uhr);
    ASSERT_TRUE(gesichert);
    EXPECT_TRUE(gesichert->empty());
    ASSERT_TRUE(app::zwischenablage_setzen_ausgenommen(zwischenablage, *uhr, "eingefügt"));
    EXPECT_TRUE(auswahl_besitz_wird(true));
    ASSERT_TRUE(app::zwischenablage_wiederherstellen(zwischenablage, *uhr, *gesichert));
    EXPECT_TRUE(auswahl_besitz_wird(false));
}

TEST(X11Zwischenablage, AnOwnerThatHangsOrNeverEndsFailsTheSave) {
    const Verhalten faelle[] = {Verhalten::haengen, Verhalten::troepfeln};
    const auto uhr = plattform::echte_uhr();
    for (const Verhalten verhalten : faelle) {
        SCOPED_TRACE(static_cast<int>(verhalten));
        Fremdbesitzer besitzer({{"UTF8_STRING", "UTF8_STRING", 8, "fest"}}, verhalten);
        ASSERT_TRUE(besitzer.besitzt());
        X11Zwischenablage zwischenablage;
        EXPECT_FALSE(app::zwischenablage_lesen(zwischenablage, *uhr));
        // Its clipboard is left to it.
        EXPECT_FALSE(besitzer.verloren());
    }
}

TEST(X11Zwischenablage, AtTheEndTheContentGoesToTheClipboardManagerWhenOneRuns) {
    for (const bool mit_verwalter : {true, false}) {
        SCOPED_TRACE(mit_verwalter);
        std::optional<Ersatzverwalter> verwalter;
        if (mit_verwalter) {
            verwalter.emplace();
            ASSERT_TRUE(verwalter->bereit());
        }
        auto zwischenablage = std::make_unique<X11Zwischenablage>();
        ASSERT_TRUE(text_setzen(*zwischenablage, u"bleibt"));
        zwischenablage.reset();
        if (mit_verwalter) {
            EXPECT_EQ(verwalter->uebernommen(), 1);
            const auto gelesen = auswahl_lesen("UTF8_STRING");
            ASSERT_TRUE(gelesen);
            EXPECT_EQ(gelesen->bytes, "bleibt");
        } else {
            EXPECT_TRUE(auswahl_besitz_wird(false));
        }
    }
}

}  // namespace
}  // namespace kerbo::x11test
