// Whole engine runs on real folders against the account service's model: two devices of one account meeting
// through the service, a run without changes that only reads the feed, and what a run's result counts and where
// it stops.
#include "app/konto/abgleich/abgleich.hpp"

#include <gtest/gtest.h>

#include "tests/konto/abgleich/abgleichumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using test::Abgleichumgebung;
using test::bid;
using test::gid;
using test::Kontodienst;

const std::string& konto = test::anna;

std::string lauf_text(const std::expected<AbgleichZahlen, AbgleichFehler>& lauf) {
    if (!lauf) {
        std::string text = "fehler " + abgleich_fehler_code(lauf.error());
        if (const auto* n = std::get_if<AbgleichFehler::LoeschenBestaetigen>(&lauf.error().art)) {
            text += " " + std::to_string(n->anzahl);
        }
        return text;
    }
    return "ok geholt=" + std::to_string(lauf->geholt) + " gesendet=" + std::to_string(lauf->gesendet) +
           " lokal_entfernt=" + std::to_string(lauf->lokal_entfernt) +
           " dienst_entfernt=" + std::to_string(lauf->dienst_entfernt) +
           " konflikte=" + std::to_string(lauf->konflikte) + " offen=" + std::to_string(lauf->offen);
}

// A second device of the same account, with its own base folder and sync state.
struct Zweitgeraet {
    explicit Zweitgeraet(Abgleichumgebung& u) : u(u), merkmal(u.konten.geraet_verbinden(konto)) {
        fs::create_directories(basis());
    }
    fs::path basis() const { return ordner / "Basis"; }
    std::expected<AbgleichZahlen, AbgleichFehler> abgleichen() {
        VerbindungsDienst v(DienstVerbindung(merkmal, test::zugang_zu(u.dienst)));
        return app::abgleichen(v, basis(), ablage, papierkorb, false);
    }

    Abgleichumgebung& u;
    std::string merkmal;
    test::TempOrdner ordner;
    test::Papierkorbaufzeichnung papierkorb{ordner / "Papierkorb"};
    Ablage ablage;
};

class AbgleichTest : public ::testing::TestWithParam<Kontodienst::Pruefwert> {};

TEST_P(AbgleichTest, TwoDevicesOfOneAccountMeetThroughTheService) {
    Abgleichumgebung u(GetParam());
    u.schreiben("Notizen/a.md", "Eins");
    u.schreiben("Briefe/b.md", "Zwei");
    fs::create_directories(u.basis() / "Leer");
    EXPECT_EQ(lauf_text(u.abgleichen()),
              "ok geholt=0 gesendet=2 lokal_entfernt=0 dienst_entfernt=0 konflikte=0 offen=0");
    EXPECT_EQ(u.dienstinhalte(), "Briefe/b.md=Zwei | Notizen/a.md=Eins");

    // The device's own changes come back in the feed and change nothing; nothing but the feed is asked for.
    const std::size_t vorher = u.dienst.anfragen().size();
    EXPECT_EQ(lauf_text(u.abgleichen()),
              "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0 konflikte=0 offen=0");
    ASSERT_EQ(u.dienst.anfragen().size(), vorher + 1);
    EXPECT_EQ(u.dienst.anfragen().back().ziel, "/api/app/v1/abgleich?seit=0");
    EXPECT_EQ(u.ablage.folge, u.konten.folge(konto));

    Zweitgeraet b(u);
    EXPECT_EQ(lauf_text(b.abgleichen()),
              "ok geholt=2 gesendet=0 lokal_entfernt=0 dienst_entfernt=0 konflikte=0 offen=0");
    EXPECT_EQ(test::baum(b.basis()), u.dateien());

    // The second device edits one, deletes one and renames a folder; the first one follows.
    b.ordner.datei("Basis/Notizen/a.md", "Eins neu");
    fs::remove(b.basis() / "Briefe/b.md");
    fs::rename(b.basis() / "Leer", b.basis() / "Voll");
    b.ordner.datei("Basis/Voll/c.md", "Drei");
    EXPECT_EQ(lauf_text(b.abgleichen()),
              "ok geholt=0 gesendet=2 lokal_entfernt=0 dienst_entfernt=1 konflikte=0 offen=0");
    EXPECT_EQ(lauf_text(u.abgleichen()),
              "ok geholt=2 gesendet=0 lokal_entfernt=1 dienst_entfernt=0 konflikte=0 offen=0");
    EXPECT_EQ(u.dateien(), "Briefe/ | Notizen/a.md=Eins neu | Voll/c.md=Drei");
    EXPECT_EQ(test::baum(b.basis()), u.dateien());
    EXPECT_EQ(u.papierkorb.genommen(), std::vector<fs::path>{u.basis() / "Briefe/b.md"});

    // Both edit the same snippet: the device that comes second has a conflict and keeps its text.
    b.ordner.datei("Basis/Notizen/a.md", "von B");
    u.schreiben("Notizen/a.md", "von A");
    EXPECT_EQ(lauf_text(b.abgleichen()),
              "ok geholt=0 gesendet=1 lokal_entfernt=0 dienst_entfernt=0 konflikte=0 offen=0");
    EXPECT_EQ(lauf_text(u.abgleichen()),
              "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0 konflikte=1 offen=0");
    EXPECT_EQ(u.lesen("Notizen/a.md"), "von A");
    EXPECT_EQ(u.dienstinhalte(), "Notizen/a.md=von B | Voll/c.md=Drei");
}

TEST_P(AbgleichTest, ARunCountsItsOwnNotesAndStopsWhereThePullStops) {
    struct Fall {
        std::string name;
        std::function<void(Abgleichumgebung&)> vorher;
        std::string ergebnis;
        std::vector<std::string> aenderungen;  // the changes sent to the service
    };
    const Fall faelle[] = {
        {"old notes go, old conflicts stay, the run's notes count",
         [](Abgleichumgebung& u) {
             hinweis_merken(u.ablage, "alt", "name_ungueltig");
             konflikt_eintragen(u.ablage, bid(9), gid(1), "z.md", 4);
             u.schreiben("Notizen/CON.md", "X");
             u.schreiben("Notizen/a.md", "Eins neu");
         },
         "ok geholt=0 gesendet=1 lokal_entfernt=0 dienst_entfernt=0 konflikte=1 offen=1",
         {"PUT bausteine/B1"}},
        {"a failed feed sends nothing",
         [](Abgleichumgebung& u) {
             u.dienst.stoerung({"GET", "/api/app/v1/abgleich", Kontodienst::fehler(503, "wartung")});
             u.schreiben("Notizen/a.md", "Eins neu");
         },
         "fehler dienst_503_wartung",
         {}},
        {"the pull's guard sends nothing",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(3), gid(1), "c.md", "Drei");
             ASSERT_TRUE(u.abgleichen());
             for (int i = 1; i <= 3; ++i) u.konten.baustein_loeschen(konto, bid(i));
             u.schreiben("Notizen/neu.md", "Neu");
         },
         "fehler loeschen_bestaetigen 3",
         {}},
        {"a file error of the pull sends nothing",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(2), "Briefe");
             u.schreiben("Briefe", "kein Ordner");
             u.schreiben("Notizen/a.md", "Eins neu");
         },
         "fehler datei",
         {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Abgleichumgebung u(GetParam());
        test::grundstand(u);
        fall.vorher(u);
        const std::size_t vorher = u.dienst.anfragen().size();
        const std::int64_t folge = u.ablage.folge;
        const auto lauf = u.abgleichen();
        EXPECT_EQ(lauf_text(lauf), fall.ergebnis);
        EXPECT_EQ(u.aenderungsanfragen(vorher), fall.aenderungen);
        // A run that stops keeps the position (the same changes come again) and has no notes of its own.
        if (!lauf) {
            EXPECT_EQ(u.ablage.folge, folge);
        }
        EXPECT_EQ(u.notizen(), lauf ? "Notizen/CON.md:name_ungueltig" : "");
    }
}

KERBO_GEGEN_BEIDE_PRUEFWERTE(AbgleichTest);

}  // namespace
}  // namespace kerbo::app
