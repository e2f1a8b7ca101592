// The account view and the operations behind the account commands, on a real account state with the service on
// loopback: the view's fields and JSON, confirming the first sync for a base folder, and the preview that leaves
// the sync state alone.
#include "app/konto/konto/kontosicht.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/konto/konto/lauf.hpp"
#include "tests/konto/konto/laufumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::anna;
using test::bid;
using test::gid;

class KontoSichtTest : public test::Laufumgebung {
  public:
    void kanal() {
        auto [sender, empfaenger] = anstosskanal_neu();
        konto->anstoss_sender_setzen(std::move(sender));
        anstoesse.emplace(std::move(empfaenger));
    }
    std::optional<AnstossEmpfaenger> anstoesse;
};

TEST_F(KontoSichtTest, TheViewShowsTheStateTheLageAndThePendingLoginInItsFixedOrder) {
    Ablage ablage;
    ablage.konto_adresse = anna;
    ablage.bestaetigt = true;
    ablage.gruppen[gid(1)] = "Notizen";
    ablage.konflikte = {{bid(1), gid(1), "a.md", 2}, {bid(2), gid(9), "weg.md", 1}, {bid(3), gid(1), "<b>.md", 4}};
    ablage.offen = {{"Notizen/x.md", "name_belegt"}};
    ASSERT_TRUE(ablage_schreiben(daten(), ablage));
    konto_neu();
    konto->lage_lauf_beginnt();
    konto->lage_beenden("netz");
    konto->lage_loeschen_wartet(12);
    konto->mit_anmeldung([&](std::optional<Anmeldung>& a) {
        a = Anmeldung{"WXYZ-1234", std::nullopt, welt->jetzt() + 90s, 1};
    });
    konto->abgleich_selbst_setzen(false);

    const KontoSicht sicht = konto_sicht(*konto);
    EXPECT_EQ(kern::json_kompakt(kontosicht_serialisieren(sicht)),
              R"({"angemeldet":true,"konto_adresse":"anna@example.org","bestaetigt":true,)"
              R"("konflikte":["Notizen/a.md","Notizen/<b>.md"],"offen":[{"pfad":"Notizen/x.md","code":"name_belegt"}],)"
              R"("lage":{"laeuft":false,"letzter_abgleich":null,"fehler":null,"loeschen_wartet":12,)"
              R"("stand_beschaedigt":false},"anmeldung":{"benutzercode":"WXYZ-1234","rest_sek":90,"ausgang":null},)"
              R"("vorschau_bau":false,"seite_geraet":")" +
                  dienst.basis() + R"(/geraet","abgleich_selbst":false})");

    konto->lage_erfolg(1'700'000'000);
    EXPECT_EQ(kern::json_kompakt(lage_serialisieren(konto->lage())),
              R"({"laeuft":false,"letzter_abgleich":1700000000,"fehler":null,"loeschen_wartet":null,)"
              R"("stand_beschaedigt":false})");
    EXPECT_EQ(meldungen(), 0);
}

TEST_F(KontoSichtTest, ALoggedOutAccountWithNothingRecorded) {
    konto_neu(false);
    const KontoSicht sicht = konto_sicht(*konto);
    EXPECT_EQ(sicht, (KontoSicht{.angemeldet = false,
                                 .konto_adresse = std::nullopt,
                                 .bestaetigt = false,
                                 .konflikte = {},
                                 .offen = {},
                                 .lage = Lage{},
                                 .anmeldung = std::nullopt,
                                 .vorschau_bau = false,
                                 .seite_geraet = dienst.basis() + "/geraet",
                                 .abgleich_selbst = true}));
}

// Confirming records the base folder of that moment. Confirmed before for another folder, the records of that one
// are dropped: the first sync here starts from nothing, as its preview did.
TEST_F(KontoSichtTest, ConfirmingRecordsTheBaseFolderAndRequestsARun) {
    struct Fall {
        const char* name;
        std::optional<std::string> aufgezeichnet;
        bool behalten;  // the records stay
    };
    const std::string hier = basisordner_kanonisch(basis());
    const Fall faelle[] = {
        {"nothing recorded", std::nullopt, true},
        {"this folder", hier, true},
        {"another folder", basisordner_kanonisch(ordner / "Frueher"), false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Ablage ablage;
        ablage.konto_adresse = anna;
        ablage.folge = 40;
        ablage.basisordner = fall.aufgezeichnet;
        ablage.gruppen[gid(1)] = "Notizen";
        ablage.bausteine[bid(1)] = {gid(1), "a.md", 1, "p", "h"};
        ablage.konflikte = {{bid(1), gid(1), "a.md", 2}};
        ASSERT_TRUE(ablage_schreiben(daten(), ablage));
        konto_neu(false);
        kanal();
        konto_bestaetigen(*konto, basis());

        Ablage erwartet;
        if (fall.behalten) erwartet = ablage;
        erwartet.konto_adresse = anna;
        erwartet.bestaetigt = true;
        erwartet.basisordner = hier;
        EXPECT_EQ(konto->ablage_kopieren(), erwartet);
        EXPECT_EQ(ablage_laden(daten()).ablage, erwartet);
        EXPECT_EQ(anstoesse->sofort(), Anstoss::Jetzt);
        EXPECT_EQ(anstoesse->sofort(), std::nullopt);
        EXPECT_EQ(meldungen(), 0);  // the run that follows tells the pages
    }
}

TEST_F(KontoSichtTest, ConfirmingDuringARunConfirmsTheStateTheRunStored) {
    konto_neu(false);
    kanal();
    std::unique_lock lauf = konto->lauf_nehmen();
    std::thread bestaetigung([&] { konto_bestaetigen(*konto, basis()); });
    Ablage vom_lauf;
    vom_lauf.konto_adresse = anna;
    vom_lauf.gruppen[gid(1)] = "Notizen";
    konto->ablage_speichern(vom_lauf);
    lauf.unlock();
    bestaetigung.join();
    const Ablage nachher = konto->ablage_kopieren();
    EXPECT_TRUE(nachher.bestaetigt);
    EXPECT_EQ(nachher.gruppen, vom_lauf.gruppen);
    EXPECT_EQ(anstoesse->sofort(), Anstoss::Jetzt);
}

// The preview reads the service and the base folder only: a state far along changes nothing, and it writes none.
TEST_F(KontoSichtTest, ThePreviewLeavesTheSyncStateAlone) {
    konten.gruppe_setzen(anna, gid(1), "Notizen");
    konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Eins");
    ordner.datei("Basis/Notizen/a.md", "Eins");
    ordner.datei("Basis/Notizen/b.md", "Zwei");
    const std::string erwartet = R"({"vom_server":0,"hochladen":1,"gleich":1,"kollisionen":[]})";

    konto_neu();
    auto zahlen = vorschau_holen(*konto, basis());
    ASSERT_TRUE(zahlen) << zahlen.error();
    EXPECT_EQ(kern::json_kompakt(vorschau_als_json(*zahlen)), erwartet);
    EXPECT_FALSE(fs::exists(daten() / "abgleich.json"));

    Ablage weit;
    weit.konto_adresse = anna;
    weit.folge = 99;
    weit.bausteine[bid(1)] = {gid(1), "anders.md", 1, "p", "h"};
    konto->ablage_speichern(weit);
    const std::string datei = test::datei_inhalt(daten() / "abgleich.json");
    zahlen = vorschau_holen(*konto, basis());
    ASSERT_TRUE(zahlen) << zahlen.error();
    EXPECT_EQ(kern::json_kompakt(vorschau_als_json(*zahlen)), erwartet);
    EXPECT_EQ(test::datei_inhalt(daten() / "abgleich.json"), datei);
    EXPECT_EQ(konto->ablage_kopieren(), weit);

    EXPECT_EQ(vorschau_holen(*konto, ordner / "fehlt").error(), "datei");
    EXPECT_EQ(meldungen(), 0);
}

}  // namespace
}  // namespace kerbo::app
