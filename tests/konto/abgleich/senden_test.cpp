// The sending phase on real folders against the account service's model, under both kinds of check value: one
// table of local changes against what the service holds (the service's snippets, records, notes, conflicts,
// counters and the changes sent), then the guard, errors that end the phase, and the upload of one file.
#include "app/konto/abgleich/senden.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/konto/abgleich/abgleichdateien.hpp"
#include "tests/konto/abgleich/abgleichumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using test::Abgleichumgebung;
using test::Antwort;
using test::bid;
using test::gid;
using test::Kontodienst;

using test::grundstand;
const std::string& konto = test::anna;

void umbenennen(Abgleichumgebung& u, const std::string& von, const std::string& nach) {
    fs::create_directories((u.basis() / nach).parent_path());
    fs::rename(u.basis() / von, u.basis() / nach);
}

using Liste = std::vector<std::string>;

class SendenTest : public ::testing::TestWithParam<Kontodienst::Pruefwert> {};

TEST_P(SendenTest, LocalChangesMeetTheService) {
    const std::string grund = "Notizen/a.md=Eins | Notizen/b.md=Zwei";
    const std::string grundstand_text = "G1=Notizen B1:G1/a.md#1 B2:G1/b.md#1";
    const std::string nichts = "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0";
    const std::string eins_gesendet = "ok geholt=0 gesendet=1 lokal_entfernt=0 dienst_entfernt=0";
    struct Fall {
        std::string name;
        std::function<void(Abgleichumgebung&)> vorher;  // the local change and the service's state
        std::string dienst;                             // the live snippets on the service afterwards
        std::string stand;
        std::string notizen;
        std::string konflikte;
        std::string zahlen;
        Liste anfragen;  // the changes sent
    };
    const Fall faelle[] = {
        {"nothing changed sends nothing", [](Abgleichumgebung&) {}, grund, grundstand_text, "", "", nichts, {}},
        {"a changed file is sent on its version",
         [](Abgleichumgebung& u) { u.schreiben("Notizen/a.md", "Eins neu"); },
         "Notizen/a.md=Eins neu | Notizen/b.md=Zwei",
         "G1=Notizen B1:G1/a.md#2 B2:G1/b.md#1",
         "",
         "",
         eins_gesendet,
         {"PUT bausteine/B1"}},
        {"a new file gets a new id",
         [](Abgleichumgebung& u) { u.schreiben("Notizen/c.md", "Drei"); },
         grund + " | Notizen/c.md=Drei",
         grundstand_text + " neu:G1/c.md#1",
         "",
         "",
         eins_gesendet,
         {"PUT bausteine/neu"}},
        {"new folders become groups, an empty one too",
         [](Abgleichumgebung& u) {
             u.schreiben("Briefe/x.md", "X");
             fs::create_directories(u.basis() / "Leer");
         },
         "Briefe/x.md=X | " + grund,
         "G1=Notizen neu=Briefe neu=Leer B1:G1/a.md#1 B2:G1/b.md#1 neu:neu/x.md#1",
         "",
         "",
         eins_gesendet,
         {"PUT gruppen/neu", "PUT gruppen/neu", "PUT bausteine/neu"}},
        {"a renamed file is sent as moved",
         [](Abgleichumgebung& u) { umbenennen(u, "Notizen/a.md", "Notizen/x.md"); },
         "Notizen/b.md=Zwei | Notizen/x.md=Eins",
         "G1=Notizen B1:G1/x.md#2 B2:G1/b.md#1",
         "",
         "",
         eins_gesendet,
         {"PUT bausteine/B1"}},
        {"a file moved to a new folder", [](Abgleichumgebung& u) { umbenennen(u, "Notizen/a.md", "Briefe/a.md"); },
         "Briefe/a.md=Eins | Notizen/b.md=Zwei", "G1=Notizen neu=Briefe B1:neu/a.md#2 B2:G1/b.md#1", "", "",
         eins_gesendet, Liste{"PUT gruppen/neu", "PUT bausteine/B1"}},
        {"renamed and changed: deleted, and sent as new",
         [](Abgleichumgebung& u) {
             umbenennen(u, "Notizen/a.md", "Notizen/x.md");
             u.schreiben("Notizen/x.md", "Anders");
         },
         "Notizen/b.md=Zwei | Notizen/x.md=Anders", "G1=Notizen B2:G1/b.md#1 neu:G1/x.md#1", "", "",
         "ok geholt=0 gesendet=1 lokal_entfernt=0 dienst_entfernt=1",
         Liste{"PUT bausteine/neu", "DELETE bausteine/B1"}},
        {"a deleted file deletes its snippet",
         [](Abgleichumgebung& u) { fs::remove(u.basis() / "Notizen/a.md"); },
         "Notizen/b.md=Zwei",
         "G1=Notizen B2:G1/b.md#1",
         "",
         "",
         "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=1",
         {"DELETE bausteine/B1"}},
        {"two missing snippets with one text: the smaller id moves, the other goes",
         [](Abgleichumgebung& u) {
             u.ablage.bausteine[bid(2)].hash = text_hash("Eins");
             umbenennen(u, "Notizen/a.md", "Notizen/c.md");
             fs::remove(u.basis() / "Notizen/b.md");
         },
         "Notizen/c.md=Eins", "G1=Notizen B1:G1/c.md#2", "", "",
         "ok geholt=0 gesendet=1 lokal_entfernt=0 dienst_entfernt=1", Liste{"PUT bausteine/B1", "DELETE bausteine/B2"}},
        {"a renamed folder: a new group, its snippets moved, the old group deleted",
         [](Abgleichumgebung& u) { umbenennen(u, "Notizen", "Archiv"); }, "Archiv/a.md=Eins | Archiv/b.md=Zwei",
         "neu=Archiv B1:neu/a.md#2 B2:neu/b.md#2", "", "", "ok geholt=0 gesendet=2 lokal_entfernt=0 dienst_entfernt=0",
         Liste{"PUT gruppen/neu", "PUT bausteine/B1", "PUT bausteine/B2", "DELETE gruppen/G1"}},
        {"an upload the service already holds, made before its answer was lost, is taken as stored",
         [](Abgleichumgebung& u) {
             u.schreiben("Notizen/a.md", "Eins neu");
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
         },
         "Notizen/a.md=Eins neu | Notizen/b.md=Zwei", "G1=Notizen B1:G1/a.md#2 B2:G1/b.md#1", "", "", eins_gesendet,
         Liste{"PUT bausteine/B1"}},
        {"a folder the service refuses keeps its files present",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(5), "briefe");
             umbenennen(u, "Notizen", "Briefe");
         },
         grund,
         grundstand_text,
         "Briefe:name_belegt Briefe/a.md:name_belegt Briefe/b.md:name_belegt",
         "",
         nichts,
         {"PUT gruppen/neu"}},
        {"a folder renamed in case only renames its group, which keeps its snippets",
         [](Abgleichumgebung& u) { umbenennen(u, "Notizen", "notizen"); }, "notizen/a.md=Eins | notizen/b.md=Zwei",
         "G1=notizen B1:G1/a.md#1 B2:G1/b.md#1", "", "", nichts, Liste{"PUT gruppen/G1"}},
        {"a new folder with a refused name",
         [](Abgleichumgebung& u) { u.schreiben("CON/x.md", "X"); },
         grund,
         grundstand_text,
         "CON:name_ungueltig",
         "",
         nichts,
         {}},
        {"a file moved into a refused folder is neither moved nor deleted",
         [](Abgleichumgebung& u) { umbenennen(u, "Notizen/a.md", "CON/a.md"); },
         grund,
         grundstand_text,
         "CON:name_ungueltig CON/a.md:name_ungueltig",
         "",
         nichts,
         {}},
        {"a file name that is not UTF-8 is never sent",
         [](Abgleichumgebung& u) {
             umbenennen(u, "Notizen/a.md", "Notizen/\xFF.md");
             u.schreiben("\xFE/c.md", "Drei");
         },
         grund,
         grundstand_text,
         "\uFFFD:name_ungueltig Notizen/\uFFFD.md:name_ungueltig",
         "",
         nichts,
         {}},
        {"a new file with a refused name",
         [](Abgleichumgebung& u) { u.schreiben("Notizen/CON.md", "X"); },
         grund,
         grundstand_text,
         "Notizen/CON.md:name_ungueltig",
         "",
         nichts,
         {}},
        {"a file renamed to a refused name is neither moved nor deleted",
         [](Abgleichumgebung& u) { umbenennen(u, "Notizen/a.md", "Notizen/CON.md"); },
         grund,
         grundstand_text,
         "Notizen/CON.md:name_ungueltig",
         "",
         nichts,
         {}},
        {"a file that is not text",
         [](Abgleichumgebung& u) { u.schreiben("Notizen/a.md", "Eins\xFF"); },
         grund,
         grundstand_text,
         "Notizen/a.md:kein_text",
         "",
         nichts,
         {}},
        {"pipes, links, folders and other names are no snippet files",
         [](Abgleichumgebung& u) {
             ASSERT_EQ(::mkfifo((u.basis() / "Notizen/rohr.md").c_str(), 0600), 0);
             fs::create_symlink(u.basis() / "Notizen/a.md", u.basis() / "Notizen/link.md");
             fs::create_directories(u.basis() / "Notizen/ordner.md");
             u.schreiben("Notizen/gross.MD", "X");
             u.schreiben("Notizen/.versteckt.md", "X");
             u.schreiben("Notizen/unter/tief.md", "X");
             u.schreiben("lose.md", "X");
         },
         grund,
         grundstand_text,
         "",
         "",
         nichts,
         {}},
        {"a linked folder is no group",
         [](Abgleichumgebung& u) {
             u.ordner.datei("draussen/x.md", "X");
             fs::create_directory_symlink(u.ordner / "draussen", u.basis() / "Verknuepft");
         },
         grund,
         grundstand_text,
         "",
         "",
         nichts,
         {}},
        {"a hidden folder is no group: its snippets count as missing",
         [](Abgleichumgebung& u) { umbenennen(u, "Notizen", ".Notizen"); }, "", "", "", "",
         "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=2",
         Liste{"DELETE bausteine/B1", "DELETE bausteine/B2", "DELETE gruppen/G1"}},
        {"a file in conflict is not sent",
         [](Abgleichumgebung& u) {
             konflikt_eintragen(u.ablage, bid(1), gid(1), "a.md", 1);
             u.schreiben("Notizen/a.md", "Lokal");
         },
         grund,
         grundstand_text,
         "",
         "B1:G1/a.md#1",
         nichts,
         {}},
        {"a new file at a conflict's place is not sent",
         [](Abgleichumgebung& u) {
             konflikt_eintragen(u.ablage, bid(9), gid(1), "c.md", 4);
             u.schreiben("Notizen/c.md", "Drei");
         },
         grund,
         grundstand_text,
         "",
         "B9:G1/c.md#4",
         nichts,
         {}},
        {"an upload too large for the service",
         [](Abgleichumgebung& u) {
             u.konten.inhaltsgrenze(4);
             u.schreiben("Notizen/a.md", "Eins neu");
         },
         grund,
         grundstand_text,
         "Notizen/a.md:zu_gross",
         "",
         nichts,
         {"PUT bausteine/B1"}},
        {"a changed file whose snippet changed on the service too: a conflict",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Dienst");
             u.schreiben("Notizen/a.md", "Lokal");
         },
         "Notizen/a.md=Dienst | Notizen/b.md=Zwei",
         grundstand_text,
         "",
         "B1:G1/a.md#2",
         nichts,
         {"PUT bausteine/B1"}},
        {"a new file refused with the conflict code",
         [](Abgleichumgebung& u) {
             u.dienst.stoerung({"PUT", "/api/app/v1/bausteine/*", Kontodienst::fehler(409, "konflikt")});
             u.schreiben("Notizen/c.md", "Drei");
         },
         grund,
         grundstand_text,
         "Notizen/c.md:konflikt",
         "",
         nichts,
         {"PUT bausteine/neu"}},
        {"a changed file whose snippet the service no longer has loses its record",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(1));
             u.schreiben("Notizen/a.md", "Lokal");
         },
         "Notizen/b.md=Zwei",
         "G1=Notizen B2:G1/b.md#1",
         "",
         "",
         nichts,
         {"PUT bausteine/B1"}},
        {"a new file whose name the service has in another case",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(3), gid(1), "C.md", "Dienst");
             u.schreiben("Notizen/c.md", "Drei");
         },
         "Notizen/C.md=Dienst | " + grund,
         grundstand_text,
         "Notizen/c.md:name_belegt",
         "",
         nichts,
         {"PUT bausteine/neu"}},
        {"a deleted file whose snippet changed on the service comes back",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Dienst");
             fs::remove(u.basis() / "Notizen/a.md");
         },
         "Notizen/a.md=Dienst | Notizen/b.md=Zwei",
         "G1=Notizen B1:G1/a.md#2 B2:G1/b.md#1",
         "",
         "",
         "ok geholt=1 gesendet=0 lokal_entfernt=0 dienst_entfernt=0",
         {"DELETE bausteine/B1"}},
        {"a snippet to come back whose place is taken",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "x.md", "Dienst");
             fs::remove(u.basis() / "Notizen/a.md");
             u.schreiben("Notizen/x.md", "Fremd");
         },
         "Notizen/b.md=Zwei | Notizen/x.md=Dienst", grundstand_text, "Notizen/x.md:name_belegt x.md:ziel_belegt", "",
         nichts, Liste{"PUT bausteine/neu", "DELETE bausteine/B1"}},
        {"a snippet whose group left the map is fetched into its group on the service, never deleted there",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(2));
             u.ablage.bausteine.erase(bid(2));
             fs::remove(u.basis() / "Notizen/b.md");
             u.konten.gruppe_setzen(konto, gid(2), "Briefe");
             u.konten.baustein_setzen(konto, bid(1), gid(2), "a.md", "Dienst");
             u.konten.gruppe_loeschen(konto, gid(1));
             u.ablage.gruppen = {{gid(2), "Briefe"}};
             fs::create_directories(u.basis() / "Briefe");
             u.schreiben("Notizen/a.md", "Lokal");
         },
         "Briefe/a.md=Dienst | Notizen/a.md=Lokal", "G2=Briefe neu=Notizen B1:G2/a.md#2 neu:neu/a.md#1", "", "",
         "ok geholt=1 gesendet=1 lokal_entfernt=0 dienst_entfernt=0", Liste{"PUT gruppen/neu", "PUT bausteine/neu"}},
        {"a deleted file whose snippet the service deleted already",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(1));
             fs::remove(u.basis() / "Notizen/a.md");
         },
         "Notizen/b.md=Zwei",
         "G1=Notizen B2:G1/b.md#1",
         "",
         "",
         "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=1",
         {"DELETE bausteine/B1"}},
        {"a group the service keeps gets its folder back",
         [](Abgleichumgebung& u) {
             u.dienst.stoerung({"DELETE", "/api/app/v1/gruppen/*", Kontodienst::fehler(409, "behalten")});
             fs::remove_all(u.basis() / "Notizen");
         },
         "", "G1=Notizen", "", "", "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=2",
         Liste{"DELETE bausteine/B1", "DELETE bausteine/B2", "DELETE gruppen/G1"}},
        {"a group deletion refused otherwise is noted",
         [](Abgleichumgebung& u) {
             u.dienst.stoerung({"DELETE", "/api/app/v1/gruppen/*", Kontodienst::fehler(422, "gesperrt")});
             fs::remove_all(u.basis() / "Notizen");
         },
         "", "G1=Notizen", "Notizen:gesperrt", "", "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=2",
         Liste{"DELETE bausteine/B1", "DELETE bausteine/B2", "DELETE gruppen/G1"}},
        {"a snippet deletion refused is noted with the file name",
         [](Abgleichumgebung& u) {
             u.dienst.stoerung({"DELETE", "/api/app/v1/bausteine/*", Kontodienst::fehler(409, "gesperrt")});
             fs::remove(u.basis() / "Notizen/a.md");
         },
         grund,
         grundstand_text,
         "a.md:gesperrt",
         "",
         nichts,
         {"DELETE bausteine/B1"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Abgleichumgebung u(GetParam());
        grundstand(u);
        fall.vorher(u);
        const std::size_t vorher = u.dienst.anfragen().size();
        const test::Phasenergebnis ergebnis = u.senden();
        EXPECT_EQ(ergebnis.text(), fall.zahlen);
        EXPECT_EQ(u.dienstinhalte(), fall.dienst);
        EXPECT_EQ(u.stand(), fall.stand);
        EXPECT_EQ(u.notizen(), fall.notizen);
        EXPECT_EQ(u.konflikte(), fall.konflikte);
        EXPECT_EQ(u.aenderungsanfragen(vorher), fall.anfragen);
    }
}

TEST_P(SendenTest, AFolderRenamedWithItsFilesIsMatchedInOnePass) {
    Abgleichumgebung u(GetParam());
    u.konten.gruppe_setzen(konto, gid(1), "Alt");
    for (int i = 1; i <= 40; ++i) {
        u.konten.baustein_setzen(konto, bid(i), gid(1), std::to_string(i) + ".md", "Text " + std::to_string(i));
    }
    ASSERT_TRUE(u.holen().ergebnis);
    umbenennen(u, "Alt", "Neu");
    const std::size_t vorher = u.dienst.anfragen().size();
    ASSERT_EQ(u.senden().text(), "ok geholt=0 gesendet=40 lokal_entfernt=0 dienst_entfernt=0");
    // Every snippet finds its own file in the new folder.
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(u.ablage.bausteine.at(bid(i)).dateiname, std::to_string(i) + ".md");
    }
    // Nothing but the uploads, the new group and the old group's deletion is sent, and no text is fetched.
    EXPECT_EQ(u.dienst.anfragen().size() - vorher, 42u);
    EXPECT_EQ(u.konten.gruppen(konto).at(gid(1)).geloescht, true);
}

TEST_P(SendenTest, TheGuardHoldsAfterTheUploads) {
    struct Fall {
        int bestand;
        int loeschungen;
        bool haelt;
    };
    const Fall faelle[] = {{20, 11, true}, {20, 10, false}, {4, 3, true}, {6, 3, false}, {3, 2, false}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::to_string(fall.loeschungen) + " of " + std::to_string(fall.bestand));
        Abgleichumgebung u(GetParam());
        u.konten.gruppe_setzen(konto, gid(1), "G");
        // One record fewer than the stand: the new file below is counted with the records.
        for (int i = 1; i < fall.bestand; ++i) {
            u.konten.baustein_setzen(konto, bid(i), gid(1), std::to_string(i) + ".md", std::to_string(i));
        }
        ASSERT_TRUE(u.holen().ergebnis);
        for (int i = 1; i <= fall.loeschungen; ++i) fs::remove(u.basis() / "G" / (std::to_string(i) + ".md"));
        u.schreiben("G/neu.md", "neu");
        const test::Phasenergebnis ergebnis = u.senden();
        if (fall.haelt) {
            EXPECT_EQ(ergebnis.text(), "fehler loeschen_bestaetigen " + std::to_string(fall.loeschungen) +
                                           " geholt=0 gesendet=1 lokal_entfernt=0 dienst_entfernt=0");
            // The upload stays recorded; nothing was deleted.
            EXPECT_EQ(u.ablage.bausteine.size(), static_cast<std::size_t>(fall.bestand));
            EXPECT_EQ(u.konten.inhalte(konto).size(), static_cast<std::size_t>(fall.bestand));
            EXPECT_EQ(u.senden(true).dienst_entfernt, static_cast<std::uint64_t>(fall.loeschungen));
        } else {
            EXPECT_EQ(ergebnis.dienst_entfernt, static_cast<std::uint64_t>(fall.loeschungen));
        }
        EXPECT_EQ(u.konten.inhalte(konto).size(), static_cast<std::size_t>(fall.bestand - fall.loeschungen));
    }
}

TEST_P(SendenTest, AnEndingErrorKeepsWhatWasSent) {
    struct Fall {
        std::string name;
        test::Stoerung stoerung;
        std::string code;
    };
    const Fall faelle[] = {
        // Twice: a request that a reused connection dropped unanswered is tried once more on a new one.
        {"the connection breaks", {"PUT", "/api/app/v1/bausteine/*", test::Schliessen::vor_aenderung, 2, 2}, "netz"},
        {"too many requests", {"PUT", "/api/app/v1/bausteine/*", Kontodienst::fehler(429, "langsam"), 2}, "zu_viele"},
        {"signed out",
         {"PUT", "/api/app/v1/bausteine/*", Kontodienst::fehler(401, "nicht_angemeldet"), 2},
         "nicht_angemeldet"},
        {"a service fault",
         {"PUT", "/api/app/v1/bausteine/*", Kontodienst::fehler(503, "wartung"), 2},
         "dienst_503_wartung"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Abgleichumgebung u(GetParam());
        grundstand(u);
        u.schreiben("Notizen/a.md", "Eins neu");
        u.schreiben("Notizen/b.md", "Zwei neu");
        u.schreiben("Notizen/c.md", "Drei");
        u.dienst.stoerung(fall.stoerung);
        EXPECT_EQ(u.senden().text(), "fehler " + fall.code + " geholt=0 gesendet=1 lokal_entfernt=0 dienst_entfernt=0");
        EXPECT_EQ(u.stand(), "G1=Notizen B1:G1/a.md#2 B2:G1/b.md#1");
        // The next run does not send the first upload again.
        const std::size_t vorher = u.dienst.anfragen().size();
        EXPECT_EQ(u.senden().text(), "ok geholt=0 gesendet=2 lokal_entfernt=0 dienst_entfernt=0");
        EXPECT_EQ(u.aenderungsanfragen(vorher), (Liste{"PUT bausteine/B2", "PUT bausteine/neu"}));
        EXPECT_EQ(u.dienstinhalte(), "Notizen/a.md=Eins neu | Notizen/b.md=Zwei neu | Notizen/c.md=Drei");
    }
}

TEST_P(SendenTest, AMissingBaseFolderSendsNothing) {
    Abgleichumgebung u(GetParam());
    grundstand(u);
    fs::rename(u.basis(), u.ordner / "weg");
    const std::size_t vorher = u.dienst.anfragen().size();
    EXPECT_EQ(u.senden().text(), "fehler datei geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
    EXPECT_EQ(u.dienst.anfragen().size(), vorher);
    EXPECT_EQ(u.stand(), "G1=Notizen B1:G1/a.md#1 B2:G1/b.md#1");
}

KERBO_GEGEN_BEIDE_PRUEFWERTE(SendenTest);

}  // namespace
}  // namespace kerbo::app
