// The key classes of the keyboard and mouse observers on the real display: what each key, shortcut and button
// gives the engine through the X11 backends, on the US, German and Swiss layouts.
#include <gtest/gtest.h>

#include "app/motor/erkennung.hpp"
#include "plattform/x11/arbeitsplatz.hpp"
#include "tests/x11/desktop.hpp"

namespace kerbo::x11test {
namespace {

using app::Ereigniskanal;
using app::Tastenereignis;
using Zeilen = std::vector<std::string>;

std::string zeile(const Tastenereignis& e) {
    if (const auto* text = std::get_if<app::ereignis::Text>(&e)) return "Text " + text->zeichen;
    return std::holds_alternative<app::ereignis::Ruecktaste>(e) ? "Ruecktaste" : "Zuruecksetzen";
}

// The observers on their own thread, sending into a channel that a second thread reads.
class Haken {
  public:
    explicit Haken(plattform::Arbeitsplatz platz) : platz_(std::move(platz)) {
        auto [sender, empfaenger] = Ereigniskanal::anlegen();
        beobachter_ = std::jthread([this, sender = std::move(sender)](std::stop_token halt) mutable {
            app::tastatur_beobachten(std::move(sender), platz_, halt);
        });
        leser_ = std::thread([this, empfaenger = std::move(empfaenger)]() mutable {
            while (const auto e = empfaenger.empfangen()) {
                std::lock_guard s(sperre_);
                zeilen_.push_back(zeile(*e));
                wecker_.notify_all();
            }
        });
    }
    ~Haken() {
        beobachter_.request_stop();
        beobachter_.join();
        leser_.join();
    }
    Haken(const Haken&) = delete;
    Haken& operator=(const Haken&) = delete;

    // Types q until it arrives, then forgets everything.
    bool laeuft(Tipper& tipper) {
        for (int versuch = 0; versuch < 200; ++versuch) {
            tipper.tippen("q", {1ms, 1ms});
            if (bis_q(100ms)) return true;
        }
        return false;
    }
    // The events up to the typist's next q, which ends them.
    Zeilen abholen(Tipper& tipper) {
        tipper.tippen("q", {1ms, 1ms});
        bis_q(grenze);
        std::lock_guard s(sperre_);
        Zeilen alle(zeilen_.begin(), zeilen_.end() - (zeilen_.empty() ? 0 : 1));
        zeilen_.clear();
        return alle;
    }

  private:
    bool bis_q(std::chrono::milliseconds bis) {
        std::unique_lock s(sperre_);
        const bool da = wecker_.wait_for(s, bis, [&] { return !zeilen_.empty() && zeilen_.back() == "Text q"; });
        if (da && bis != grenze) zeilen_.clear();
        return da;
    }

    plattform::Arbeitsplatz platz_;
    std::mutex sperre_;
    std::condition_variable wecker_;
    Zeilen zeilen_;
    std::jthread beobachter_;
    std::thread leser_;
};

TEST(X11Haken, KeyClassesAndMouseButtonsGiveTheirEvents) {
    struct Fall {
        const char* layout;
        const char* was;
        std::function<void(Tipper& typist, Tipper& programm, plattform::Tasten& eigene)> handlung;
        Zeilen erwartet;
    };
    const auto tippen = [](const char* text) {
        return [text](Tipper& t, Tipper&, plattform::Tasten&) { ASSERT_TRUE(t.tippen(text, {2ms, 2ms})); };
    };
    const auto tasten = [](std::vector<const char*> namen) {
        return [namen](Tipper& t, Tipper&, plattform::Tasten&) {
            for (const char* n : namen) ASSERT_TRUE(t.druecken(n)) << n;
            for (auto it = namen.rbegin(); it != namen.rend(); ++it) t.loslassen(*it);
        };
    };
    const auto einzeln = [](std::vector<const char*> namen) {
        return [namen](Tipper& t, Tipper&, plattform::Tasten&) {
            for (const char* n : namen) {
                ASSERT_TRUE(t.druecken(n)) << n;
                t.loslassen(n);
            }
        };
    };
    const Fall faelle[] = {
        {"us", "a letter", tippen("a"), {"Text a"}},
        {"de", "a letter, German", tippen("z"), {"Text z"}},
        {"us", "Shift+a gives a capital; Shift alone nothing", tippen("A"), {"Text A"}},
        {"us", "Shift+1", tippen("!"), {"Text !"}},
        {"de", "Shift+2, German", tippen("\""), {"Text \""}},
        {"de", "a blank", tippen(" "), {"Text  "}},
        {"de", "sharp s, German", tippen("ß"), {"Text ß"}},
        {"us",
         "with Caps Lock on a gives A; Caps Lock itself nothing",
         einzeln({"Caps_Lock", "a", "1", "Caps_Lock"}),
         {"Text A", "Text 1"}},
        {"de", "AltGr+E, German, gives the euro", tippen("€"), {"Text €"}},
        {"de", "AltGr+Q, German", tippen("@"), {"Text @"}},
        {"ch", "AltGr+2, Swiss", tippen("@"), {"Text @"}},
        {"us", "Ctrl+Alt+E on the US layout has no character", tasten({"Control_L", "Alt_R", "e"}), {}},
        {"de", "a real Ctrl+Alt+E gives no text where AltGr+E is the euro", tasten({"Control_L", "Alt_L", "e"}), {}},
        {"de",
         "Ctrl+AltGr+Shift+E, German, has none either",
         tasten({"Shift_L", "Control_L", "ISO_Level3_Shift", "e"}),
         {}},
        {"de", "a dead key gives nothing, the next key its own text", tippen("ê"), {"Text e"}},
        {"ch", "a dead key, Swiss", tippen("â"), {"Text a"}},
        {"ch", "AltGr with a dead key, Swiss", tippen("ñ"), {"Text n"}},
        {"de", "a dead key twice gives nothing", einzeln({"dead_circumflex", "dead_circumflex"}), {}},
        {"us", "Ctrl+C", tasten({"Control_L", "c"}), {"Zuruecksetzen"}},
        {"de", "right Ctrl+V", tasten({"Control_R", "v"}), {"Zuruecksetzen"}},
        {"us", "Alt+Tab", tasten({"Alt_L", "Tab"}), {"Zuruecksetzen"}},
        {"us", "Ctrl+Backspace", tasten({"Control_L", "BackSpace"}), {"Zuruecksetzen"}},
        {"de", "AltGr+Backspace is a Backspace", tasten({"ISO_Level3_Shift", "BackSpace"}), {"Ruecktaste"}},
        {"de", "AltGr+Enter resets", tasten({"ISO_Level3_Shift", "Return"}), {"Zuruecksetzen"}},
        {"us", "Win+D", tasten({"Super_L", "d"}), {"Zuruecksetzen"}},
        {"de", "right Win+Backspace", tasten({"Super_R", "BackSpace"}), {"Zuruecksetzen"}},
        {"us", "Win+Shift: a modifier gives nothing also with Win", tasten({"Super_L", "Shift_L"}), {}},
        {"us", "Win alone gives nothing", tasten({"Super_L"}), {}},
        {"de", "Backspace", tasten({"BackSpace"}), {"Ruecktaste"}},
        {"us", "Shift+Backspace", tasten({"Shift_L", "BackSpace"}), {"Ruecktaste"}},
        {"us",
         "modifiers alone give nothing",
         einzeln({"Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R", "Caps_Lock", "Caps_Lock"}),
         {}},
        {"de", "Tab, Enter, Esc, Page Up/Down, End, Home, the arrows and Delete reset",
         einzeln({"Tab", "Return", "KP_Enter", "Escape", "Prior", "Next", "End", "Home", "Left", "Up", "Right", "Down",
                  "Delete"}),
         Zeilen(13, "Zuruecksetzen")},
        {"us", "Shift+Enter resets", tasten({"Shift_L", "Return"}), {"Zuruecksetzen"}},
        {"us", "a key without a character", tasten({"F1"}), {}},
        {"us",
         "a held key repeats its text",
         [](Tipper& t, Tipper&, plattform::Tasten&) { t.halten("x", 900ms); },
         {"Text x", "Text x", "Text x"}},
        {"us",
         "own marked keys give nothing",
         [](Tipper&, Tipper&, plattform::Tasten& eigene) {
             using plattform::eingabemarke;
             const std::vector<plattform::Tastensatz> saetze = {
                 {.taste = 'A', .extra = eingabemarke},
                 {.taste = 'A', .losgelassen = true, .extra = eingabemarke},
                 {.taste = 8, .extra = eingabemarke},
                 {.taste = 8, .losgelassen = true, .extra = eingabemarke},
                 {.taste = 17, .extra = eingabemarke},
                 {.taste = 'V', .extra = eingabemarke},
                 {.taste = 'V', .losgelassen = true, .extra = eingabemarke},
                 {.taste = 17, .losgelassen = true, .extra = eingabemarke}};
             eigene.senden(saetze);
         },
         {}},
        {"us",
         "other programs' simulated keys count as typed",
         [](Tipper&, Tipper& programm, plattform::Tasten&) {
             programm.tippen("a\b", {2ms, 2ms});
         },
         {"Text a", "Ruecktaste"}},
        // In the target window, not on the desktop, whose menus would take the keyboard. The right button opens
        // the text's menu, which Esc closes.
        {"us", "mouse button presses reset; releases and the wheel do not",
         [](Tipper& t, Tipper&, plattform::Tasten&) {
             for (const unsigned int knopf : {1u, 2u, 8u, 9u, 4u, 5u, 6u, 7u, 3u}) t.klicken(knopf);
             t.druecken("Escape");
             t.loslassen("Escape");
         },
         Zeilen(6, "Zuruecksetzen")},
    };
    Zielfenster ziel;
    ASSERT_TRUE(ziel.bereit());
    const auto platz = plattform::x11::x11_arbeitsplatz();
    const auto typist = Tipper::verbinden();
    const auto programm = Tipper::verbinden(Quelle::simulierend);
    ASSERT_NE(typist, nullptr);
    ASSERT_NE(programm, nullptr);
    typist->zeiger_auf(ziel.fenster());
    Haken haken(platz);
    ASSERT_TRUE(haken.laeuft(*typist));
    std::string layout = "us";
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.layout) + ": " + fall.was);
        if (layout != fall.layout) {
            ASSERT_TRUE(layout_setzen(fall.layout));
            layout = fall.layout;
            haken.abholen(*typist);
        }
        fall.handlung(*typist, *programm, *platz.tasten);
        Zeilen gesehen = haken.abholen(*typist);
        if (std::string(fall.was).starts_with("a held key")) gesehen.resize(std::min<std::size_t>(gesehen.size(), 3));
        EXPECT_EQ(gesehen, fall.erwartet);
    }
}

}  // namespace
}  // namespace kerbo::x11test
