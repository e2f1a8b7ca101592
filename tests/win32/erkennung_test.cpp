// Key observation on the Windows hooks: the hook thread of the engine with the real key states and layout. Our
// own keys give no event; another program's keys give their events in order; button presses forget the buffer,
// the wheel does not.
#include "app/motor/erkennung.hpp"

#include <gtest/gtest.h>

#include "plattform/win32/arbeitsplatz.hpp"
#include "plattform/win32/tasten.hpp"
#include "tests/win32/hilfen.hpp"

namespace kerbo::app {
namespace {

using plattform::win32::test::Gegenstelle;
using plattform::win32::test::grenze;
using plattform::win32::test::probemarke;
using plattform::win32::test::probetaste;
using plattform::win32::test::warten_bis;
using plattform::win32::test::Zeilen;

std::string zeile(const Tastenereignis& ereignis) {
    if (const auto* text = std::get_if<ereignis::Text>(&ereignis)) return "Text " + text->zeichen;
    if (std::holds_alternative<ereignis::Ruecktaste>(ereignis)) return "Ruecktaste";
    return "Zuruecksetzen";
}

// The real hooks, telling the test when a probe key came through and keeping it from the engine.
class Probetasten final : public plattform::Tasten {
  public:
    plattform::Beobachtungsende beobachten(plattform::Tastenmelder tasten, plattform::Mausmelder maus) override {
        return echt_->beobachten(
            [this, tasten](const plattform::Tastensatz& satz) {
                if (satz.extra == probemarke)
                    probe_ = true;
                else
                    tasten(satz);
            },
            std::move(maus));
    }
    void beenden() override { echt_->beenden(); }
    void senden(std::span<const plattform::Tastensatz> saetze) override { echt_->senden(saetze); }

    // Sends probes until one comes through: the hooks are in place.
    bool warten_auf_haken() {
        return warten_bis(
            [this] {
                const plattform::Tastensatz probe[] = {{.taste = probetaste, .extra = probemarke},
                                                       {.taste = probetaste, .losgelassen = true, .extra = probemarke}};
                echt_->senden(probe);
                return probe_.load();
            },
            grenze);
    }

  private:
    std::shared_ptr<plattform::Tasten> echt_ = plattform::win32::windows_tasten();
    std::atomic<bool> probe_ = false;
};

// The hook thread on the Windows desktop, and a reader of its channel.
class Hakenfaden {
  public:
    Hakenfaden() {
        auto [sender, empfaenger] = Ereigniskanal::anlegen();
        arbeitsplatz_ = plattform::win32::windows_arbeitsplatz();
        arbeitsplatz_.tasten = tasten_;
        leser_ = std::jthread([this, empfaenger = std::move(empfaenger)]() mutable {
            while (const auto ereignis = empfaenger.empfangen()) ereignisse_.schreiben(zeile(*ereignis));
        });
        faden_ = std::jthread([sender = std::move(sender), arbeitsplatz = arbeitsplatz_](std::stop_token halt) {
            tastatur_beobachten(sender, arbeitsplatz, halt);
        });
        EXPECT_TRUE(tasten_->warten_auf_haken());
    }
    ~Hakenfaden() {
        faden_.request_stop();
        faden_.join();
        // The hook thread held the last sender: the reader ends once the channel is empty.
        leser_.join();
    }
    Hakenfaden(const Hakenfaden&) = delete;
    Hakenfaden& operator=(const Hakenfaden&) = delete;

    Zeilen& ereignisse() { return ereignisse_; }
    plattform::Tasten& tasten() { return *tasten_; }

  private:
    std::shared_ptr<Probetasten> tasten_ = std::make_shared<Probetasten>();
    plattform::Arbeitsplatz arbeitsplatz_;
    Zeilen ereignisse_;
    std::jthread leser_;
    std::jthread faden_;
};

TEST(WindowsErkennung, OwnKeysGiveNoEventAnotherProgramsKeysTheirTextInOrder) {
    Hakenfaden haken;
    // Our own Ctrl+V and Backspace, as an insertion sends them.
    const std::vector<plattform::Tastensatz> eigene = {
        {.taste = 17, .extra = plattform::eingabemarke},
        {.taste = 86, .extra = plattform::eingabemarke},
        {.taste = 86, .losgelassen = true, .extra = plattform::eingabemarke},
        {.taste = 17, .losgelassen = true, .extra = plattform::eingabemarke},
        {.taste = 8, .extra = plattform::eingabemarke},
        {.taste = 8, .losgelassen = true, .extra = plattform::eingabemarke},
    };
    haken.tasten().senden(eigene);

    Gegenstelle typist(L"tasten", {L"d160", L"d72",  L"u72",  L"u160", L"d73", L"u73",  L"d8",  L"u8",
                                   L"d190", L"u190", L"d162", L"d67",  L"u67", L"u162", L"d13", L"u13",
                                   L"d20",  L"u20",  L"d65",  L"u65",  L"d20", L"u20",  L"d49", L"u49"});
    EXPECT_EQ(typist.beenden(), 0u);
    EXPECT_EQ(haken.ereignisse().warten(8),
              (std::vector<std::string>{"Text H", "Text i", "Ruecktaste", "Text .", "Zuruecksetzen", "Zuruecksetzen",
                                        "Text A", "Text 1"}));
}

TEST(WindowsErkennung, ButtonPressesForgetTheBufferTheWheelDoesNot) {
    Hakenfaden haken;
    std::vector<INPUT> eingaben;
    for (const DWORD f : {MOUSEEVENTF_WHEEL, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_WHEEL,
                          MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}) {
        INPUT eingabe{};
        eingabe.type = INPUT_MOUSE;
        eingabe.mi.dwFlags = f;
        eingabe.mi.mouseData = f == MOUSEEVENTF_WHEEL ? WHEEL_DELTA : 0;
        eingaben.push_back(eingabe);
    }
    ASSERT_EQ(SendInput(static_cast<UINT>(eingaben.size()), eingaben.data(), sizeof(INPUT)), eingaben.size());
    // A key after the clicks shows that nothing else is on its way.
    Gegenstelle typist(L"tasten", {L"d75", L"u75"});
    EXPECT_EQ(typist.beenden(), 0u);
    EXPECT_EQ(haken.ereignisse().warten(3), (std::vector<std::string>{"Zuruecksetzen", "Zuruecksetzen", "Text k"}));
}

}  // namespace
}  // namespace kerbo::app
