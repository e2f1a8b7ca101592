// Settling a recorded conflict through the account operation, against the service on loopback: each choice on the
// files, the service and the saved state, the copy name of "beide", the failures and what they leave, the log line,
// the notification and the run it requests.
#include "app/konto/abgleich/konflikt.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/konto/abgleich/abgleichdateien.hpp"
#include "app/konto/konto/kontosicht.hpp"
#include "tests/konto/konto/laufumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using test::anna;
using test::bid;
using test::gid;

// The service holds Notizen (G1) with a.md (B1) at version 2, "Server"; the device synced version 1 ("Alt") and
// has since edited its file to "Lokal": the conflict is recorded against version 2.
class KonfliktTest : public test::Laufumgebung {
  public:
    void SetUp() override {
        Laufumgebung::SetUp();
        konten.gruppe_setzen(anna, gid(1), "Notizen");
        konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Alt");
        konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Server");
        ordner.datei("Basis/Notizen/a.md", "Lokal");
        ablage.konto_adresse = anna;
        ablage.bestaetigt = true;
        ablage.gruppen[gid(1)] = "Notizen";
        ablage.bausteine[bid(1)] = {gid(1), "a.md", 1, "p", text_hash("Alt")};
        ablage.konflikte.push_back({bid(1), gid(1), "a.md", 2});
    }
    // The Konto on the state set up, with a channel to see the requested runs.
    void bereit() {
        ASSERT_TRUE(ablage_schreiben(daten(), ablage));
        konto_neu();
        auto [sender, empfaenger] = anstosskanal_neu();
        konto->anstoss_sender_setzen(std::move(sender));
        anstoesse.emplace(std::move(empfaenger));
    }
    std::string entscheiden(std::string_view pfad, Wahl wahl) {
        const auto ergebnis = konflikt_entscheiden(*konto, basis(), pfad, wahl);
        return ergebnis ? "ok" : ergebnis.error();
    }
    std::string konflikte() const {
        std::string text;
        for (const Konflikt& k : konto->ablage_kopieren().konflikte) {
            text += (text.empty() ? "" : " ") + test::kurz(k.id) + "#" + std::to_string(k.nummer);
        }
        return text;
    }
    std::string dienst_text() const {
        std::string text;
        for (const auto& [pfad, inhalt] : konten.inhalte(anna))
            text += (text.empty() ? "" : " | ") + pfad + "=" + inhalt;
        return text;
    }

    Ablage ablage;
    std::optional<AnstossEmpfaenger> anstoesse;
};

struct Wahlfall {
    const char* name;
    Wahl wahl;
    std::function<void(KonfliktTest&)> vorher;
    std::string antwort;
    std::string dateien;
    std::string dienst;
    std::string konflikte;  // left recorded
    std::string stand;      // the record of B1: "G1/a.md#n" and whether its hash is the file's
    std::vector<std::string> papierkorb;
};

class Wahlen : public KonfliktTest, public ::testing::WithParamInterface<Wahlfall> {};

TEST_P(Wahlen, EachChoiceOnFilesServiceAndState) {
    const Wahlfall& fall = GetParam();
    if (fall.vorher) fall.vorher(*this);
    bereit();
    EXPECT_EQ(entscheiden("Notizen/a.md", fall.wahl), fall.antwort);
    EXPECT_EQ(dateien(), fall.dateien);
    EXPECT_EQ(dienst_text(), fall.dienst);
    EXPECT_EQ(konflikte(), fall.konflikte);
    const Ablage nachher = konto->ablage_kopieren();
    const BausteinStand& s = nachher.bausteine.at(bid(1));
    EXPECT_EQ(test::kurz(s.gruppe_id) + "/" + s.dateiname + "#" + std::to_string(s.nummer), fall.stand);
    if (fall.antwort == "ok") {
        // The record describes the text now both in the file and on the service.
        EXPECT_EQ(s.hash, bausteindatei_hash(basis() / "Notizen" / s.dateiname));
        EXPECT_EQ(s.pruefwert, konten.bausteine(anna).at(bid(1)).pruefwert);
    }
    std::vector<std::string> genommen;
    for (const fs::path& pfad : papierkorb->genommen()) genommen.push_back(pfad.lexically_relative(basis()).string());
    EXPECT_EQ(genommen, fall.papierkorb);
    // Saved, logged, told and followed by a run, whatever the outcome.
    EXPECT_EQ(ablage_laden(daten()).ablage, nachher);
    EXPECT_EQ(protokoll().back(), std::string("konto konflikt wahl=") + std::string(wahl_name(fall.wahl)) +
                                      " erfolg=" + (fall.antwort == "ok" ? "true" : "false"));
    EXPECT_EQ(meldungen(), 1);
    EXPECT_EQ(anstoesse->sofort(), Anstoss::Jetzt);
}

const Wahlfall wahlfaelle[] = {
    {"Meine", Wahl::meine, {}, "ok", "Notizen/a.md=Lokal", "Notizen/a.md=Lokal", "", "G1/a.md#3", {}},
    // The service moved on after the conflict was recorded: it stays, against the newer version.
    {"MeineAgainstANewerVersion",
     Wahl::meine,
     [](KonfliktTest& t) { t.konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Neuer"); },
     "konflikt",
     "Notizen/a.md=Lokal",
     "Notizen/a.md=Neuer",
     "B1#3",
     "G1/a.md#1",
     {}},
    // A link is not read as the snippet's text.
    {"MeineThroughALink",
     Wahl::meine,
     [](KonfliktTest& t) {
         fs::remove(t.basis() / "Notizen" / "a.md");
         t.ordner.datei("Anderswo/geheim.md", "Geheim");
         fs::create_symlink(t.ordner / "Anderswo" / "geheim.md", t.basis() / "Notizen" / "a.md");
     },
     "datei",
     "Notizen/a.md@link",
     "Notizen/a.md=Server",
     "B1#2",
     "G1/a.md#1",
     {}},
    {"Server", Wahl::server, {}, "ok", "Notizen/a.md=Server", "Notizen/a.md=Server", "", "G1/a.md#2", {"Notizen/a.md"}},
    {"ServerAfterTheLocalFileWasDeleted",
     Wahl::server,
     [](KonfliktTest& t) { fs::remove(t.basis() / "Notizen" / "a.md"); },
     "ok",
     "Notizen/a.md=Server",
     "Notizen/a.md=Server",
     "",
     "G1/a.md#2",
     {}},
    // Renamed on the service to a name another local file has: nothing changes.
    {"ServerOntoAnOccupiedName",
     Wahl::server,
     [](KonfliktTest& t) {
         t.konten.baustein_setzen(anna, bid(1), gid(1), "b.md", "Server");
         t.ordner.datei("Basis/Notizen/b.md", "Anderes");
     },
     "ziel_belegt",
     "Notizen/a.md=Lokal | Notizen/b.md=Anderes",
     "Notizen/b.md=Server",
     "B1#2",
     "G1/a.md#1",
     {}},
    {"ServerSnippetGone",
     Wahl::server,
     [](KonfliktTest& t) { t.konten.baustein_loeschen(anna, bid(1)); },
     "nicht_gefunden",
     "Notizen/a.md=Lokal",
     "",
     "B1#2",
     "G1/a.md#1",
     {}},
    {"Beide",
     Wahl::beide,
     {},
     "ok",
     "Notizen/a (lokal).md=Lokal | Notizen/a.md=Server",
     "Notizen/a.md=Server",
     "",
     "G1/a.md#2",
     {}},
    {"BeideWithTheCopyNameTaken",
     Wahl::beide,
     [](KonfliktTest& t) { t.ordner.datei("Basis/Notizen/a (lokal).md", "Frueher"); },
     "ok",
     "Notizen/a (lokal)-2.md=Lokal | Notizen/a (lokal).md=Frueher | Notizen/a.md=Server",
     "Notizen/a.md=Server",
     "",
     "G1/a.md#2",
     {}},
    {"BeideRenamedOnTheService",
     Wahl::beide,
     [](KonfliktTest& t) { t.konten.baustein_setzen(anna, bid(1), gid(1), "neu.md", "Server"); },
     "ok",
     "Notizen/a (lokal).md=Lokal | Notizen/neu.md=Server",
     "Notizen/neu.md=Server",
     "",
     "G1/neu.md#3",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Konflikt, Wahlen, ::testing::ValuesIn(wahlfaelle),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KonfliktTest, ASecondMeineSendsAgainstTheNewerVersion) {
    konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Neuer");
    bereit();
    ASSERT_EQ(entscheiden("Notizen/a.md", Wahl::meine), "konflikt");
    EXPECT_EQ(entscheiden("Notizen/a.md", Wahl::meine), "ok");
    EXPECT_EQ(dienst_text(), "Notizen/a.md=Lokal");
    EXPECT_EQ(konflikte(), "");
}

TEST_F(KonfliktTest, APathThatNamesNoConflictChangesNothing) {
    ablage.konflikte.push_back({bid(2), gid(9), "x.md", 1});  // its group has gone: it has no path
    bereit();
    const std::size_t anfragen_vorher = dienst.anfragen().size();
    for (const std::string_view pfad : {"Notizen/b.md", "notizen/a.md", "Notizen/a.md/", "/x.md", ""}) {
        SCOPED_TRACE(pfad);
        EXPECT_EQ(entscheiden(pfad, Wahl::server), "nicht_gefunden");
        const auto ansicht = konflikt_ansicht_bauen(*konto, basis(), pfad);
        ASSERT_FALSE(ansicht);
        EXPECT_EQ(ansicht.error(), "nicht_gefunden");
    }
    EXPECT_EQ(dienst.anfragen().size(), anfragen_vorher);
    EXPECT_EQ(konto->ablage_kopieren(), ablage);
    EXPECT_TRUE(protokoll().empty());
    EXPECT_EQ(meldungen(), 0);
    EXPECT_EQ(anstoesse->sofort(), std::nullopt);
    EXPECT_EQ(konflikt_pfade(ablage), (std::vector<std::string>{"Notizen/a.md"}));
}

TEST_F(KonfliktTest, AConflictWhoseGroupHasGoneIsDroppedWithoutTouchingAnything) {
    ablage.gruppen.clear();
    VerbindungsDienst verbindung(DienstVerbindung(std::nullopt, test::zugang_zu(dienst)));
    ASSERT_TRUE(konflikt_loesen(verbindung, basis(), ablage, *papierkorb, bid(1), Wahl::server));
    EXPECT_TRUE(ablage.konflikte.empty());
    EXPECT_EQ(dateien(), "Notizen/a.md=Lokal");
    EXPECT_TRUE(dienst.anfragen().empty());
}

TEST_F(KonfliktTest, TwoConflictsWithOnePathActOnTheFirst) {
    ablage.konflikte.insert(ablage.konflikte.begin(), {bid(3), gid(1), "a.md", 5});
    konten.baustein_setzen(anna, bid(3), gid(1), "a.md", "Dritter");
    bereit();
    EXPECT_EQ(konto_sicht(*konto).konflikte, (std::vector<std::string>{"Notizen/a.md", "Notizen/a.md"}));
    const auto ansicht = konflikt_ansicht_bauen(*konto, basis(), "Notizen/a.md");
    ASSERT_TRUE(ansicht) << ansicht.error();
    EXPECT_EQ(*ansicht, (KonfliktAnsicht{"Lokal", "Dritter"}));
    EXPECT_EQ(entscheiden("Notizen/a.md", Wahl::beide), "ok");
    EXPECT_EQ(konflikte(), "B1#2");
}

TEST_F(KonfliktTest, TheConflictViewShowsBothTextsAsTheyAre) {
    struct Fall {
        const char* name;
        std::function<void(KonfliktTest&)> vorher;
        std::string lokal;
    };
    const Fall faelle[] = {
        {"the local file", {}, "Lokal"},
        {"deleted locally", [](KonfliktTest& t) { fs::remove(t.basis() / "Notizen" / "a.md"); }, ""},
        {"not UTF-8", [](KonfliktTest& t) { t.ordner.datei("Basis/Notizen/a.md", "\xff\xfe"); }, ""},
        {"markup stays text", [](KonfliktTest& t) { t.ordner.datei("Basis/Notizen/a.md", "<b>&amp;</b>"); },
         "<b>&amp;</b>"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        if (fall.vorher) fall.vorher(*this);
        if (!konto) bereit();
        const auto ansicht = konflikt_ansicht_bauen(*konto, basis(), "Notizen/a.md");
        ASSERT_TRUE(ansicht) << ansicht.error();
        EXPECT_EQ(*ansicht, (KonfliktAnsicht{fall.lokal, "Server"}));
        EXPECT_EQ(kern::json_kompakt(konfliktansicht_serialisieren(*ansicht)),
                  kern::json_kompakt(kern::Json{{"lokal", fall.lokal}, {"server", "Server"}}));
    }
    dienst.stoerung({"GET", "/api/app/v1/bausteine/*", test::Kontodienst::fehler(500, "kaputt")});
    EXPECT_EQ(konflikt_ansicht_bauen(*konto, basis(), "Notizen/a.md").error(), "dienst_500_kaputt");
    EXPECT_EQ(meldungen(), 0);
    EXPECT_EQ(konto->ablage_kopieren(), ablage);
}

TEST(Konfliktkopie, TheStemLosesEveryTrailingMd) {
    EXPECT_EQ(kopie_stamm("a.md"), "a (lokal)");
    EXPECT_EQ(kopie_stamm("a.md.md"), "a (lokal)");
    EXPECT_EQ(kopie_stamm("a.mdx.md"), "a.mdx (lokal)");
    EXPECT_EQ(kopie_stamm("Gruß.md"), "Gruß (lokal)");
}

}  // namespace
}  // namespace kerbo::app
