// The hooks: our own simulated keys come back with their marker and flags, another program's keys arrive in order
// and still reach the window in front, button presses and the wheel are reported, and the loop ends on request.
#include "plattform/win32/tasten.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "plattform/win32/tastenlage.hpp"
#include "tests/win32/hilfen.hpp"

namespace kerbo::plattform::win32::test {
namespace {

std::string zeile(const Tastensatz& satz) {
    return std::to_string(satz.taste) + (satz.losgelassen ? "^" : "") + (satz.erweitert ? "e" : "") +
           (satz.scancode != 0 ? " scan" : "") +
           (satz.extra == eingabemarke ? " marke"
            : satz.extra == 0          ? ""
                                       : " extra");
}

std::string zeile(const Maussatz& satz) {
    static constexpr std::string_view namen[] = {"links", "rechts", "mitte", "seite", "rad"};
    return "maus " + std::string(namen[static_cast<int>(satz.taste)]) + (satz.losgelassen ? "^" : "");
}

TEST(WindowsTasten, OwnKeysComeBackAsSentInOneBatch) {
    const auto tasten = windows_tasten();
    Zeilen gesehen;
    Beobachtung beobachtung(tasten, [&](const Tastensatz& satz) { gesehen.schreiben(zeile(satz)); });

    const std::vector<Tastensatz> saetze = {
        druck(17, eingabemarke),
        druck(86, eingabemarke),
        los(86, eingabemarke),
        los(17, eingabemarke),
        {.taste = 37, .erweitert = true, .extra = eingabemarke},
        {.taste = 37, .losgelassen = true, .erweitert = true, .extra = eingabemarke},
        {.taste = 40, .erweitert = true, .extra = 7},
        {.taste = 40, .losgelassen = true, .erweitert = true, .extra = 7},
    };
    tasten->senden(saetze);
    EXPECT_EQ(gesehen.warten(8), (std::vector<std::string>{"17 marke", "86 marke", "86^ marke", "17^ marke",
                                                           "37e marke", "37^e marke", "40e extra", "40^e extra"}));
}

TEST(WindowsTasten, AnotherProgramsKeysArriveInOrderAndReachTheWindowInFront) {
    Gegenstelle fenster(L"fenster");
    Zeilen gesehen;
    Beobachtung beobachtung(windows_tasten(), [&](const Tastensatz& satz) { gesehen.schreiben(zeile(satz)); });

    Gegenstelle typist(L"tasten", {L"d160", L"d72", L"u72", L"u160", L"d73", L"u73", L"d8", L"u8", L"d190", L"u190"});
    EXPECT_EQ(typist.beenden(), 0u);
    EXPECT_EQ(gesehen.warten(10),
              (std::vector<std::string>{"160", "72", "72^", "160^", "73", "73^", "8", "8^", "190", "190^"}));
    // The hooks passed every key on: the window in front typed them, Backspace included.
    const HWND vorn = GetForegroundWindow();
    wchar_t titel[64] = {};
    EXPECT_TRUE(warten_bis(
        [&] {
            GetWindowTextW(vorn, titel, 63);
            return std::wstring(titel) == L"Hi\b.";
        },
        grenze))
        << "the window's title is " << std::wstring_view(titel).size() << " units long";
}

TEST(WindowsTasten, TheUsersModifiersStayHeldThroughOurReleasesAndAltGrGoesDownAgainAsTheRightAltAlone) {
    struct Fall {
        std::string_view name;
        std::uint16_t strg_scancode;      // 0x21D: the left Ctrl the system adds to AltGr
        bool zwischendurch_losgelassen;   // the user lets go while the keys are released on the user's behalf
        std::vector<std::string> wieder;  // what our presses of left Ctrl and right Alt gave
    };
    const Fall faelle[] = {
        {"AltGr held through", 0x21D, false, {"165e scan marke"}},
        {"left Ctrl and right Alt held through", 0x1D, false, {"162 scan marke", "165e scan marke"}},
        {"AltGr let go of in between", 0x21D, true, {"162 scan marke", "165e scan marke"}},
    };
    const auto tasten = windows_tasten();
    const auto lage = windows_tastenlage();
    Zeilen gesehen;
    Beobachtung beobachtung(tasten, [&](const Tastensatz& satz) { gesehen.schreiben(zeile(satz)); });
    // Each batch ends with F23 from another program; what came before it since the last one came of the batch.
    std::size_t gelesen = 0;
    const auto senden = [&](std::vector<Tastensatz> saetze) {
        saetze.push_back(druck(0x86, 1));
        saetze.push_back(los(0x86, 1));
        tasten->senden(saetze);
        std::vector<std::string> alle;
        const auto ab = [&] { return alle.begin() + static_cast<std::ptrdiff_t>(gelesen); };
        EXPECT_TRUE(warten_bis(
            [&] {
                alle = gesehen.lesen();
                return std::find(ab(), alle.end(), "134^ extra") != alle.end();
            },
            grenze));
        const auto ende = std::find(ab(), alle.end(), "134 extra");
        std::vector<std::string> batch(ab(), ende);
        gelesen = static_cast<std::size_t>(ende - alle.begin()) + 2;
        return batch;
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name));
        const auto satz = [&](std::uint16_t vk, bool losgelassen, std::uint64_t extra) {
            return vk == 162 ? Tastensatz{.taste = 162,
                                          .scancode = fall.strg_scancode,
                                          .losgelassen = losgelassen,
                                          .extra = extra}
                             : Tastensatz{.taste = 165,
                                          .scancode = 0x38,
                                          .losgelassen = losgelassen,
                                          .erweitert = true,
                                          .extra = extra};
        };
        // The user presses them; we let go of them on the user's behalf.
        senden({satz(162, false, 0), satz(165, false, 0)});
        EXPECT_TRUE(lage->gehalten(162) && lage->gehalten(165) && lage->gehalten(17) && lage->gehalten(18));
        senden({satz(162, true, eingabemarke), satz(165, true, eingabemarke)});
        EXPECT_FALSE(lage->gedrueckt(162) || lage->gedrueckt(165));
        EXPECT_TRUE(lage->gehalten(162) && lage->gehalten(165));
        if (fall.zwischendurch_losgelassen) {
            senden({satz(165, true, 0), satz(162, true, 0)});
            EXPECT_FALSE(lage->gehalten(162) || lage->gehalten(165) || lage->gehalten(18));
        }
        EXPECT_EQ(senden({satz(162, false, eingabemarke), satz(165, false, eingabemarke)}), fall.wieder);
        EXPECT_EQ(lage->gehalten(165), !fall.zwischendurch_losgelassen);
        senden({satz(165, true, eingabemarke), satz(162, true, eingabemarke)});
        if (!fall.zwischendurch_losgelassen) senden({satz(165, true, 0), satz(162, true, 0)});
        EXPECT_FALSE(lage->gehalten(162) || lage->gehalten(165));
    }
}

TEST(WindowsTasten, ButtonPressesReleasesAndTheWheelAreReported) {
    Zeilen gesehen;
    Beobachtung beobachtung(
        windows_tasten(), [](const Tastensatz&) {}, [&](const Maussatz& satz) { gesehen.schreiben(zeile(satz)); });
    const DWORD flags[] = {MOUSEEVENTF_LEFTDOWN,   MOUSEEVENTF_LEFTUP,   MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP,
                           MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, MOUSEEVENTF_XDOWN,     MOUSEEVENTF_XUP,
                           MOUSEEVENTF_WHEEL,      MOUSEEVENTF_MOVE};
    std::vector<INPUT> eingaben;
    for (const DWORD f : flags) {
        INPUT eingabe{};
        eingabe.type = INPUT_MOUSE;
        eingabe.mi.dwFlags = f;
        eingabe.mi.mouseData = f == MOUSEEVENTF_WHEEL                        ? WHEEL_DELTA
                               : (f & (MOUSEEVENTF_XDOWN | MOUSEEVENTF_XUP)) ? 1
                                                                             : 0;
        eingabe.mi.dx = f == MOUSEEVENTF_MOVE ? 5 : 0;
        eingaben.push_back(eingabe);
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(eingaben.size()), eingaben.data(), sizeof(INPUT)), eingaben.size());
    // The move is not reported.
    EXPECT_EQ(gesehen.warten(9),
              (std::vector<std::string>{"maus links", "maus links^", "maus rechts", "maus rechts^", "maus mitte",
                                        "maus mitte^", "maus seite", "maus seite^", "maus rad"}));
}

TEST(WindowsTasten, TheLoopEndsOnRequestAndTheHooksAreGone) {
    const auto tasten = windows_tasten();
    std::atomic<int> nachher = 0;
    std::atomic<bool> beendet = false;
    Beobachtung beobachtung(tasten, [&](const Tastensatz&) {
        if (beendet) ++nachher;
    });
    EXPECT_EQ(beobachtung.beenden(), Beobachtungsende::schleife_beendet);
    beendet = true;
    // A second loop sees keys again; the first one's observer does not.
    Zeilen gesehen;
    Beobachtung zweite(tasten, [&](const Tastensatz& satz) { gesehen.schreiben(zeile(satz)); });
    const Tastensatz a[] = {druck('A'), los('A')};
    tasten->senden(a);
    EXPECT_EQ(gesehen.warten(2), (std::vector<std::string>{"65", "65^"}));
    EXPECT_EQ(nachher, 0);
}

}  // namespace
}  // namespace kerbo::plattform::win32::test
