// The account state: what it starts from, saving the sync state (also when the file cannot be written), the
// Lage table, the request senders and the channel behind them, the automatic-sync switch and the change callback.
#include "app/konto/konto/konto.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <sstream>
#include <thread>

#include "app/speicher/programm.hpp"
#include "app/speicher/protokoll.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/konto/ausgabe.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;

class KontoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LOCALAPPDATA", (ordner / "lokal").c_str(), 1);
        protokoll_schalten(true);
    }
    void TearDown() override {
        protokoll_schalten(false);
        ::unsetenv("LOCALAPPDATA");
    }

    std::shared_ptr<Konto> konto_neu(const fs::path& datenordner) const {
        return Konto::konto_neu(datenordner, MerkmalSpeicher(welt->schluesselbund()));
    }
    fs::path daten() const { return ordner / "daten"; }

    // The log's messages, without their time stamps.
    std::vector<std::string> protokoll() const {
        std::vector<std::string> zeilen;
        std::istringstream text(test::datei_inhalt(ordner / "lokal" / "kerbo" / "logs" / "kerbo.log"));
        for (std::string zeile; std::getline(text, zeile);) zeilen.push_back(zeile.substr(zeile.find(' ', 11) + 1));
        return zeilen;
    }

    test::TempOrdner ordner;
    std::shared_ptr<plattform::sim::Welt> welt = plattform::sim::Welt::neu();
};

Ablage mit_folge(std::int64_t folge) {
    Ablage ablage;
    ablage.konto_adresse = "anna@example.org";
    ablage.folge = folge;
    return ablage;
}

TEST_F(KontoTest, StartsFromTheFileAndTheStoredToken) {
    struct Fall {
        std::string name;
        std::optional<std::string> datei;    // content of "abgleich.json"
        std::optional<std::string> merkmal;  // stored before the start
        bool speicher_gestoert;
        bool angemeldet;
        Ablage ablage;
        bool beschaedigt;
    };
    const std::string gueltig = ablage_als_text(mit_folge(7));
    const Fall faelle[] = {
        {"first start", std::nullopt, std::nullopt, false, false, Ablage{}, false},
        {"token stored before the start", std::nullopt, "t-1", false, true, Ablage{}, false},
        {"the store fails: logged out, silently", std::nullopt, "t-1", true, false, Ablage{}, false},
        {"a valid state", gueltig, "t-1", false, true, mit_folge(7), false},
        {"an invalid state is set aside", "{\"folge\":1.5}", std::nullopt, false, false, Ablage{}, true},
        {"a state that is not UTF-8 counts as absent", "{\"konto_adresse\":\"\xC0\"}", std::nullopt, false, false,
         Ablage{}, false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const fs::path datenordner = ordner / fall.name;
        if (fall.datei) ordner.datei(fs::path(fall.name) / "abgleich.json", *fall.datei);
        welt->schluesselbund_stoeren(false);
        if (fall.merkmal)
            welt->schreiben(anwendungskennung, merkmal_benutzer, *fall.merkmal);
        else
            welt->loeschen(anwendungskennung, merkmal_benutzer);
        welt->schluesselbund_stoeren(fall.speicher_gestoert);
        fs::remove_all(ordner / "lokal");

        const auto konto = konto_neu(datenordner);
        EXPECT_EQ(konto->ist_angemeldet(), fall.angemeldet);
        EXPECT_EQ(konto->merkmal(), fall.angemeldet ? fall.merkmal : std::nullopt);
        EXPECT_EQ(konto->ablage_kopieren(), fall.ablage);
        Lage lage;
        lage.stand_beschaedigt = fall.beschaedigt;
        EXPECT_EQ(konto->lage(), lage);
        EXPECT_EQ(konto->anmeldung(), std::nullopt);
        EXPECT_EQ(konto->generation(), 0u);
        EXPECT_TRUE(konto->abgleich_selbst());
        EXPECT_EQ(konto->datenordner(), datenordner);
        EXPECT_EQ(protokoll(), fall.beschaedigt ? std::vector<std::string>{"hinweis konto stand=beschaedigt"}
                                                : std::vector<std::string>{});
        EXPECT_EQ(fs::exists(datenordner / "abgleich.json.beschaedigt"), fall.beschaedigt);
        EXPECT_EQ(fs::exists(datenordner / "abgleich.json"), fall.datei.has_value() && !fall.beschaedigt);
    }
}

TEST_F(KontoTest, AFailedSaveIsLoggedAndTheStateAdoptedAllTheSame) {
    // A data folder below a regular file can never be made.
    ordner.datei("datei", "x");
    const auto ohne_ordner = konto_neu(ordner / "datei" / "daten");
    ohne_ordner->ablage_speichern(mit_folge(1));
    EXPECT_EQ(ohne_ordner->ablage_kopieren(), mit_folge(1));
    EXPECT_EQ(protokoll(), std::vector<std::string>{"hinweis konto stand=nicht_gespeichert"});

    // A file that cannot be replaced keeps the old state, which the next start loads.
    const auto konto = konto_neu(daten());
    konto->ablage_speichern(mit_folge(2));
    EXPECT_EQ(test::datei_inhalt(daten() / "abgleich.json"), ablage_als_text(mit_folge(2)));
    ordner.datei("daten/abgleich.json.neu/inhalt", "x");
    konto->ablage_speichern(mit_folge(3));
    konto->ablage_speichern(mit_folge(4));
    EXPECT_EQ(konto->ablage_kopieren(), mit_folge(4));
    EXPECT_EQ(test::datei_inhalt(daten() / "abgleich.json"), ablage_als_text(mit_folge(2)));
    EXPECT_EQ(protokoll(), std::vector<std::string>(3, "hinweis konto stand=nicht_gespeichert"));
    EXPECT_EQ(konto_neu(daten())->ablage_kopieren(), mit_folge(2));

    // Once the way is clear the next save lands.
    fs::remove_all(daten() / "abgleich.json.neu");
    konto->ablage_speichern(mit_folge(5));
    EXPECT_EQ(konto_neu(daten())->ablage_kopieren(), mit_folge(5));
}

TEST_F(KontoTest, TheLageChangesByItsTable) {
    struct Fall {
        std::string ereignis;
        std::function<void(Konto&)> tun;
        Lage erwartet;
    };
    // Before each event: a run in progress after an earlier success, an error and a held deletion, on a state
    // file that was set aside at the start.
    const Lage vorher{true, 100, "netz", 3, true};
    const Fall faelle[] = {
        {"a run starts", [](Konto& k) { k.lage_lauf_beginnt(); }, vorher},
        {"only the account was looked up", [](Konto& k) { k.lage_beenden(std::nullopt); },
         Lage{false, 100, std::nullopt, 3, true}},
        {"the run succeeds", [](Konto& k) { k.lage_erfolg(200); }, Lage{false, 200, std::nullopt, std::nullopt, true}},
        {"the guard holds 7 deletions", [](Konto& k) { k.lage_loeschen_wartet(7); },
         Lage{false, 100, std::nullopt, 7, true}},
        {"the run fails", [](Konto& k) { k.lage_beenden("nicht_angemeldet"); },
         Lage{false, 100, "nicht_angemeldet", 3, true}},
        {"a device login completes", [](Konto& k) { k.lage_angemeldet(); }, Lage{}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.ereignis);
        const fs::path datenordner = ordner / fall.ereignis;
        ordner.datei(fs::path(fall.ereignis) / "abgleich.json", "kaputt");
        const auto konto = konto_neu(datenordner);
        konto->lage_erfolg(100);
        konto->lage_loeschen_wartet(3);
        konto->lage_beenden("netz");
        konto->lage_lauf_beginnt();
        ASSERT_EQ(konto->lage(), vorher);
        fall.tun(*konto);
        EXPECT_EQ(konto->lage(), fall.erwartet);
    }
}

TEST_F(KontoTest, SendersSendNothingBeforeAWorkerAndNeverWait) {
    const auto konto = konto_neu(daten());
    konto->konto_abgleichen();
    konto->abgleich_anstossen();
    konto->konto_loeschen_bestaetigen();

    auto [sender, empfaenger] = anstosskanal_neu();
    konto->anstoss_sender_setzen(sender);
    EXPECT_EQ(empfaenger.sofort(), std::nullopt);

    // Nothing receives and the run lock is held: the senders still return at once, and every request waits in
    // the channel in order.
    {
        const auto lauf = konto->lauf_nehmen();
        for (int i = 0; i < 1000; ++i) {
            konto->konto_abgleichen();
            konto->abgleich_anstossen();
            konto->konto_loeschen_bestaetigen();
        }
    }
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(empfaenger.sofort(), Anstoss::Jetzt);
        ASSERT_EQ(empfaenger.sofort(), Anstoss::Selbst);
        ASSERT_EQ(empfaenger.sofort(), Anstoss::LoeschenBestaetigt);
    }
    EXPECT_EQ(empfaenger.sofort(), std::nullopt);

    // A new worker's sender replaces the old one, whose channel then closes.
    auto [zweiter_sender, zweiter_empfaenger] = anstosskanal_neu();
    konto->anstoss_sender_setzen(zweiter_sender);
    EXPECT_FALSE(empfaenger.geschlossen());  // the test's own copy of the first sender is still alive
    sender = zweiter_sender;
    EXPECT_TRUE(empfaenger.geschlossen());
    konto->abgleich_anstossen();
    EXPECT_EQ(zweiter_empfaenger.sofort(), Anstoss::Selbst);

    // A worker that has ended leaves the senders harmless.
    { [[maybe_unused]] const AnstossEmpfaenger weg = std::move(zweiter_empfaenger); }
    EXPECT_FALSE(sender.senden(Anstoss::Jetzt));
    konto->konto_abgleichen();
}

TEST(Anstosskanal, WaitsForARequestUntilItsDeadline) {
    auto [sender, empfaenger] = anstosskanal_neu();
    EXPECT_EQ(empfaenger.empfangen_bis(std::chrono::steady_clock::now()), std::nullopt);
    std::jthread faden([s = sender] { s.senden(Anstoss::LoeschenBestaetigt); });
    EXPECT_EQ(empfaenger.empfangen_bis(std::chrono::steady_clock::now() + std::chrono::seconds(30)),
              Anstoss::LoeschenBestaetigt);
    faden.join();
    EXPECT_FALSE(empfaenger.geschlossen());
    { [[maybe_unused]] const AnstossSender weg = std::move(sender); }
    // With no sender left the wait ends at once.
    EXPECT_EQ(empfaenger.empfangen_bis(std::chrono::steady_clock::now() + std::chrono::hours(1)), std::nullopt);
    EXPECT_TRUE(empfaenger.geschlossen());
}

TEST_F(KontoTest, OnlySwitchingAutomaticSyncOnRequestsASync) {
    struct Fall {
        bool vorher;
        bool nachher;
        std::size_t anstoesse;
    };
    const Fall faelle[] = {{false, false, 0}, {true, true, 0}, {true, false, 0}, {false, true, 1}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::to_string(fall.vorher) + " -> " + std::to_string(fall.nachher));
        const auto konto = konto_neu(daten());
        // At setup the switch starts on and no worker runs: copying the setting in never requests anything.
        EXPECT_TRUE(konto->abgleich_selbst_setzen(fall.vorher));
        auto [sender, empfaenger] = anstosskanal_neu();
        konto->anstoss_sender_setzen(sender);

        EXPECT_EQ(konto->abgleich_selbst_setzen(fall.nachher), fall.vorher);
        EXPECT_EQ(konto->abgleich_selbst(), fall.nachher);
        std::size_t anstoesse = 0;
        while (const auto anstoss = empfaenger.sofort()) {
            EXPECT_EQ(*anstoss, Anstoss::Selbst);
            ++anstoesse;
        }
        EXPECT_EQ(anstoesse, fall.anstoesse);
    }
}

TEST_F(KontoTest, TheCallbackRunsOnTheCallersThreadWithNoLockHeld) {
    const auto konto = konto_neu(daten());
    konto->aenderung_melden();  // no callback: nothing happens

    // The callback reads everything of the account and even replaces itself: with any lock of the Konto held
    // across the call, one of these would wait forever.
    std::atomic<int> aufrufe = 0;
    std::thread::id faden_des_rueckrufs;
    auto kennung = std::make_shared<int>(1);
    const std::weak_ptr<int> alte_kennung = kennung;
    konto->konto_rueckruf_setzen([&, kennung = std::move(kennung)] {
        faden_des_rueckrufs = std::this_thread::get_id();
        [[maybe_unused]] const Lage lage = konto->lage();
        [[maybe_unused]] const auto beides = konto->lage_und_anmeldung();
        [[maybe_unused]] const Ablage ablage = konto->ablage_kopieren();
        [[maybe_unused]] const bool angemeldet = konto->ist_angemeldet();
        konto->mit_anmeldung([](std::optional<Anmeldung>& a) { a.reset(); });
        konto->ablage_speichern(konto->ablage_kopieren());
        konto->konto_abgleichen();
        const auto lauf = konto->lauf_nehmen();
        ++aufrufe;
        konto->konto_rueckruf_setzen([&] { aufrufe += 10; });
    });

    std::promise<std::thread::id> fertig;
    std::thread melder([&] {
        konto->aenderung_melden();
        fertig.set_value(std::this_thread::get_id());
    });
    auto ergebnis = fertig.get_future();
    if (ergebnis.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        melder.detach();
        FAIL() << "the callback waited for a lock of the Konto";
    }
    EXPECT_EQ(ergebnis.get(), faden_des_rueckrufs);
    melder.join();
    EXPECT_EQ(aufrufe.load(), 1);
    // The replaced callback was released; the new one is called from now on.
    EXPECT_TRUE(alte_kennung.expired());
    konto->aenderung_melden();
    EXPECT_EQ(aufrufe.load(), 11);
}

TEST_F(KontoTest, ThePendingLoginIsReadWithTheLage) {
    const auto konto = konto_neu(daten());
    EXPECT_EQ(konto->generation_erhoehen(), 1u);
    EXPECT_EQ(konto->generation_erhoehen(), 2u);
    const Anmeldung anmeldung{"ABCD-EFGH", std::nullopt, std::chrono::steady_clock::time_point{}, 2};
    konto->mit_anmeldung([&](std::optional<Anmeldung>& a) { a = anmeldung; });
    konto->lage_lauf_beginnt();
    const auto [lage, gesehen] = konto->lage_und_anmeldung();
    EXPECT_TRUE(lage.laeuft);
    EXPECT_EQ(gesehen, anmeldung);
    EXPECT_EQ(konto->anmeldung(), anmeldung);
}

}  // namespace
}  // namespace kerbo::app
