// Key observation on the simulated desktop: which key presses and clicks become which events under the US and the
// German layout, text that the layout gives, the hook loop that fails or ends, and the channel.
#include "app/motor/erkennung.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/gemeinsam/warten.hpp"
#include "tests/sim/hilfen.hpp"

namespace kerbo::app {
namespace {

using plattform::Maussatz;
using plattform::Maustaste;
using plattform::Tastensatz;
using plattform::sim::Programm;
using plattform::sim::Tastatur;
using plattform::sim::Welt;
using plattform::sim::test::druck;
using plattform::sim::test::eigener_anschlag;
using plattform::sim::test::grenze;
using plattform::sim::test::los;
using namespace std::chrono_literals;

std::string zeile(const Tastenereignis& ereignis) {
    if (const auto* text = std::get_if<ereignis::Text>(&ereignis)) return "Text " + text->zeichen;
    if (std::holds_alternative<ereignis::Ruecktaste>(ereignis)) return "Ruecktaste";
    return "Zuruecksetzen";
}

// Waits until the world's timeline has that many lines: a sleep is written there as it begins.
bool auf_zeitleiste_warten(const Welt& welt, std::size_t zeilen) {
    return kerbo::test::warten_bis([&] { return welt.zeitleiste().size() >= zeilen; }, grenze);
}

// The hook thread on the given desktop, its channel read out after it has stopped.
class Haken {
  public:
    explicit Haken(const std::shared_ptr<Welt>& welt, plattform::Arbeitsplatz arbeitsplatz)
        : empfaenger_(kanal_oeffnen()) {
        faden_ = std::jthread([sender = std::move(sender_), arbeitsplatz](std::stop_token halt) mutable {
            tastatur_beobachten(std::move(sender), std::move(arbeitsplatz), halt);
        });
        EXPECT_TRUE(welt->auf_beobachtung_warten(grenze));
    }
    explicit Haken(const std::shared_ptr<Welt>& welt) : Haken(welt, welt->arbeitsplatz()) {}

    // Stops the thread; once it has, its channel closes and holds every event sent, in order.
    std::vector<std::string> ereignisse() {
        faden_.request_stop();
        faden_.join();
        std::vector<std::string> zeilen;
        while (const auto ereignis = empfaenger_.empfangen()) zeilen.push_back(zeile(*ereignis));
        return zeilen;
    }

  private:
    Ereigniskanal::Empfaenger kanal_oeffnen() {
        auto [sender, empfaenger] = Ereigniskanal::anlegen();
        sender_ = std::move(sender);
        return std::move(empfaenger);
    }

    Ereigniskanal::Sender sender_;
    Ereigniskanal::Empfaenger empfaenger_;
    std::jthread faden_;
};

TEST(Tastatur_haken, KeyClassesThroughTheUsAndGermanLayouts) {
    struct Fall {
        std::string_view name;
        Tastatur tastatur;
        std::function<void(Welt&)> handlung;
        std::vector<std::string> erwartet;
    };
    const auto tippen = [](std::string_view text) { return [text](Welt& w) { EXPECT_TRUE(w.tippen(text)); }; };
    const auto tasten = [](std::initializer_list<std::uint16_t> t) {
        std::vector<std::uint16_t> folge(t);
        return [folge](Welt& w) {
            for (const std::uint16_t taste : folge) w.druecken(taste);
            for (auto taste = folge.rbegin(); taste != folge.rend(); ++taste) w.loslassen(*taste);
        };
    };
    const Fall faelle[] = {
        {"a letter", Tastatur::us, tippen("a"), {"Text a"}},
        {"a letter, German", Tastatur::de, tippen("z"), {"Text z"}},
        {"Shift+a gives a capital; Shift alone nothing", Tastatur::us, tippen("A"), {"Text A"}},
        {"Shift+1", Tastatur::us, tippen("!"), {"Text !"}},
        {"Shift+2, German", Tastatur::de, tippen("\""), {"Text \""}},
        {"a blank", Tastatur::de, tippen(" "), {"Text  "}},
        {"sharp s, German", Tastatur::de, tippen("ß"), {"Text ß"}},
        {"with Caps Lock on a gives A; Caps Lock itself nothing",
         Tastatur::us,
         [](Welt& w) {
             w.druecken(20);
             w.loslassen(20);
             w.druecken('A');
             w.druecken('1');
         },
         {"Text A", "Text 1"}},
        {"AltGr+E, German: Ctrl and Alt both down give the euro", Tastatur::de, tippen("€"), {"Text €"}},
        {"AltGr+Q, German", Tastatur::de, tippen("@"), {"Text @"}},
        {"Ctrl+Alt+E on the US layout has no character", Tastatur::us, tasten({162, 165, 'E'}), {}},
        {"Ctrl+Alt+Shift+E, German, has none either", Tastatur::de, tasten({160, 162, 165, 'E'}), {}},
        {"a dead key gives nothing, the next key its own text", Tastatur::de, tippen("ê"), {"Text e"}},
        {"a dead key twice gives nothing", Tastatur::de, tasten({0xDC, 0xDC}), {}},
        {"Ctrl+C", Tastatur::us, tasten({162, 'C'}), {"Zuruecksetzen"}},
        {"right Ctrl+V", Tastatur::de, tasten({163, 'V'}), {"Zuruecksetzen"}},
        {"Alt+Tab", Tastatur::us, tasten({164, 9}), {"Zuruecksetzen"}},
        {"Ctrl+Backspace", Tastatur::us, tasten({162, 8}), {"Zuruecksetzen"}},
        {"Ctrl+Alt+Backspace is a Backspace", Tastatur::de, tasten({162, 165, 8}), {"Ruecktaste"}},
        {"Ctrl+Alt+Enter resets", Tastatur::de, tasten({162, 165, 13}), {"Zuruecksetzen"}},
        {"Win+D", Tastatur::us, tasten({91, 'D'}), {"Zuruecksetzen"}},
        {"right Win+Backspace", Tastatur::de, tasten({92, 8}), {"Zuruecksetzen"}},
        {"Win+Shift: a modifier gives nothing also with Win", Tastatur::us, tasten({91, 160}), {}},
        {"Win alone gives nothing", Tastatur::us, tasten({91}), {}},
        {"Backspace", Tastatur::de, tasten({8}), {"Ruecktaste"}},
        {"Shift+Backspace", Tastatur::us, tasten({160, 8}), {"Ruecktaste"}},
        {"modifiers alone give nothing", Tastatur::us, tasten({16, 17, 18, 20, 160, 161, 162, 163, 164, 165}), {}},
        {"Tab, Enter, Esc, Page Up/Down, End, Home, the arrows and Delete reset", Tastatur::de,
         [](Welt& w) {
             for (const std::uint16_t t : {9, 13, 27, 33, 34, 35, 36, 37, 38, 39, 40, 46}) {
                 w.druecken(t);
                 w.loslassen(t);
             }
         },
         std::vector<std::string>(12, "Zuruecksetzen")},
        {"Shift+Enter resets", Tastatur::us, tasten({160, 13}), {"Zuruecksetzen"}},
        {"a key without a character", Tastatur::us, tasten({0x70}), {}},
        {"our own marked keys give nothing",
         Tastatur::us,
         [](Welt& w) {
             w.senden(eigener_anschlag('A'));
             w.senden(eigener_anschlag(8));
             w.senden(eigener_anschlag('V', 17));
             w.senden(eigener_anschlag(37));
         },
         {}},
        {"other programs' synthetic keys count as typed",
         Tastatur::us,
         [](Welt& w) {
             const std::vector<Tastensatz> saetze = {druck('A', 7), los('A', 7), druck(8, 7), los(8, 7)};
             w.senden(saetze);
         },
         {"Text a", "Ruecktaste"}},
        {"mouse button presses reset; releases and the wheel do not", Tastatur::us,
         [](Welt& w) {
             for (const Maustaste t : {Maustaste::links, Maustaste::rechts, Maustaste::mitte, Maustaste::seite}) {
                 w.klicken({t});
                 w.klicken({t, true});
             }
             w.klicken({Maustaste::rad});
         },
         std::vector<std::string>(4, "Zuruecksetzen")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto welt = Welt::neu();
        welt->fenster_oeffnen({.pid = 7, .tastatur = fall.tastatur});
        Haken haken(welt);
        fall.handlung(*welt);
        EXPECT_EQ(haken.ereignisse(), fall.erwartet);
    }
}

// A layout that answers every key with the same characters.
class FesteBelegung final : public plattform::Belegung {
  public:
    explicit FesteBelegung(plattform::Tastenzeichen zeichen) : zeichen_(std::move(zeichen)) {}
    plattform::Tastenzeichen zeichen(std::uint16_t, std::uint16_t, const plattform::Tastenzustand&) override {
        return zeichen_;
    }

  private:
    plattform::Tastenzeichen zeichen_;
};

TEST(Tastatur_haken, TextWithAControlCharacterGivesNothingAndUnpairedSurrogatesBecomeReplacements) {
    struct Fall {
        plattform::Tastenzeichen zeichen;
        std::vector<std::string> erwartet;
    };
    const Fall faelle[] = {
        {{1, u"a"}, {"Text a"}},
        {{2, u"ab"}, {"Text ab"}},
        {{1, u"ab"}, {"Text a"}},
        {{5, u"ab"}, {"Text ab"}},
        {{0, u""}, {}},
        {{-1, u"^"}, {}},
        {{1, u"\r"}, {}},
        {{2, u"a\x1b"}, {}},
        {{1, u"\x7f"}, {}},
        {{1, u"\x85"}, {}},
        {{1, u"\x9f"}, {}},
        {{1, u"\xa0"}, {"Text \u00a0"}},
        {{2, u"\xd83d\xde00"}, {"Text 😀"}},
        {{1, u"\xd83d"}, {"Text \uFFFD"}},
        {{2, u"\xde00\xd83d"}, {"Text \uFFFD\uFFFD"}},
        {{3, u"x\xdc00y"}, {"Text x\uFFFDy"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(::testing::PrintToString(fall.zeichen.einheiten) + " " + std::to_string(fall.zeichen.ergebnis));
        const auto welt = Welt::neu();
        welt->fenster_oeffnen({.pid = 7});
        plattform::Arbeitsplatz arbeitsplatz = welt->arbeitsplatz();
        arbeitsplatz.belegung = std::make_shared<FesteBelegung>(fall.zeichen);
        Haken haken(welt, arbeitsplatz);
        welt->druecken('K');
        EXPECT_EQ(haken.ereignisse(), fall.erwartet);
    }
}

// The key state the layout is asked with: Shift, Ctrl and Alt with their sides, Caps Lock toggled; nothing else.
class ZustandMerken final : public plattform::Belegung {
  public:
    plattform::Tastenzeichen zeichen(std::uint16_t, std::uint16_t, const plattform::Tastenzustand& zustand) override {
        zustaende.push_back(zustand);
        return {1, u"x"};
    }
    std::vector<plattform::Tastenzustand> zustaende;
};

TEST(Tastatur_haken, AsksTheLayoutWithTheModifiersDownAtThisMoment) {
    const auto welt = Welt::neu();
    welt->fenster_oeffnen({.pid = 7});
    plattform::Arbeitsplatz arbeitsplatz = welt->arbeitsplatz();
    const auto merken = std::make_shared<ZustandMerken>();
    arbeitsplatz.belegung = merken;
    Haken haken(welt, arbeitsplatz);
    welt->druecken(20);
    welt->loslassen(20);
    welt->druecken(161);
    welt->druecken(163);
    welt->druecken(165);
    welt->druecken('K');
    haken.ereignisse();
    ASSERT_EQ(merken->zustaende.size(), 1u);
    plattform::Tastenzustand erwartet{};
    erwartet[16] = erwartet[17] = erwartet[18] = erwartet[163] = erwartet[165] = 0x80;
    erwartet[20] = 1;
    EXPECT_EQ(merken->zustaende[0], erwartet);
}

TEST(Tastatur_beobachten, TriesAgainEveryTwoSecondsAfterAFailedInstallationAndAfterTheLoopEnded) {
    const auto welt = Welt::neu();
    welt->fenster_oeffnen({.pid = 7});
    welt->installation_scheitert(2);
    welt->blockierend(true);
    auto [sender, empfaenger] = Ereigniskanal::anlegen();
    std::jthread faden([sender = std::move(sender), a = welt->arbeitsplatz()](std::stop_token halt) mutable {
        tastatur_beobachten(std::move(sender), std::move(a), halt);
    });
    for (std::size_t versuch = 1; versuch <= 2; ++versuch) {
        ASSERT_TRUE(auf_zeitleiste_warten(*welt, versuch));
        welt->vorruecken(2s);
    }
    ASSERT_TRUE(welt->auf_beobachtung_warten(grenze));
    welt->tippen("a");

    // The desktop ends the loop: observing comes back 2 s later, and typing is seen again.
    welt->beenden();
    ASSERT_TRUE(auf_zeitleiste_warten(*welt, 3));
    welt->tippen("b");
    welt->vorruecken(2s);
    ASSERT_TRUE(welt->auf_beobachtung_warten(grenze));
    welt->tippen("c");

    faden.request_stop();
    faden.join();
    std::vector<std::string> zeilen;
    while (const auto ereignis = empfaenger.empfangen()) zeilen.push_back(zeile(*ereignis));
    EXPECT_EQ(zeilen, (std::vector<std::string>{"Text a", "Text c"}));
    EXPECT_EQ(welt->zeitleiste(),
              (std::vector<std::string>{"0 schlafen 2000", "2000 schlafen 2000", "4000 schlafen 2000"}));
}

TEST(Ereigniskanal, KeepsOrderClosesWithTheLastSenderAndDropsWithoutAReceiver) {
    {
        auto [sender, empfaenger] = Ereigniskanal::anlegen();
        {
            const Ereigniskanal::Sender zweiter = sender;
            sender.senden(ereignis::Text{"a"});
            zweiter.senden(ereignis::Ruecktaste{});
            sender.senden(ereignis::Zuruecksetzen{});
        }
        Ereigniskanal::Sender verschoben = std::move(sender);
        verschoben.senden(ereignis::Text{"b"});
        verschoben = Ereigniskanal::Sender{};
        std::vector<std::string> zeilen;
        while (const auto ereignis = empfaenger.empfangen()) zeilen.push_back(zeile(*ereignis));
        EXPECT_EQ(zeilen, (std::vector<std::string>{"Text a", "Ruecktaste", "Zuruecksetzen", "Text b"}));
    }
    {
        auto [sender, empfaenger] = Ereigniskanal::anlegen();
        { const auto weg = std::move(empfaenger); }
        sender.senden(ereignis::Text{"verloren"});  // dropped without a trace
    }
}

TEST(Ereigniskanal, ManySendersOnTheirThreadsOneReceiver) {
    auto [sender, empfaenger] = Ereigniskanal::anlegen();
    constexpr int faeden = 4, jeder = 2000;
    {
        std::vector<std::jthread> sendende;
        for (int f = 0; f < faeden; ++f) {
            sendende.emplace_back([s = sender, f] {
                for (int i = 0; i < jeder; ++i) s.senden(ereignis::Text{std::to_string(f) + ":" + std::to_string(i)});
            });
        }
        sender = Ereigniskanal::Sender{};
    }
    // Each sender's events arrive in its own order.
    std::vector<int> naechstes(faeden, 0);
    int anzahl = 0;
    while (const auto ereignis = empfaenger.empfangen()) {
        const std::string& text = std::get<ereignis::Text>(*ereignis).zeichen;
        const int f = std::stoi(text.substr(0, text.find(':')));
        EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), naechstes[f]++);
        ++anzahl;
    }
    EXPECT_EQ(anzahl, faeden * jeder);
}

}  // namespace
}  // namespace kerbo::app
