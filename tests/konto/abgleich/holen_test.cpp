// The pull on real folders against the account service's model, under both kinds of check value: one table of
// service changes against local states (files, records, notes, conflicts, counters), then the guard, the feed's
// pages, errors that end the pull, and an edit made while a text is fetched.
#include "app/konto/abgleich/holen.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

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

class HolenTest : public ::testing::TestWithParam<Kontodienst::Pruefwert> {
  protected:
    bool nach_nummer() const { return GetParam() == Kontodienst::Pruefwert::nummer; }
};

TEST_P(HolenTest, ServiceChangesMeetLocalStates) {
    const std::string grund = "Notizen/a.md=Eins | Notizen/b.md=Zwei";
    const std::string grundstand_text = "G1=Notizen B1:G1/a.md#1 B2:G1/b.md#1";
    const std::string nichts = "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0";
    const std::string eins_geholt = "ok geholt=1 gesendet=0 lokal_entfernt=0 dienst_entfernt=0";
    struct Fall {
        std::string name;
        std::function<void(Abgleichumgebung&)> vorher;  // the service's change and the local state
        std::string dateien;
        std::string stand;
        std::string notizen;
        std::string konflikte;
        std::string zahlen;
        std::optional<std::string> zahlen_nach_nummer = std::nullopt;  // where check values from numbers differ
        std::optional<std::string> stand_nach_nummer = std::nullopt;
        std::optional<std::string> notizen_nach_nummer = std::nullopt;
    };
    // The service renamed a.md to x.md and has a new snippet B3 at a.md; a run here moved the edited file to x.md,
    // wrote B3's text to a.md, perhaps sent the edit, and ended before its state was saved.
    const auto abgebrochen_nach_umzug = [](bool gesendet) {
        return [gesendet](Abgleichumgebung& u) {
            u.konten.baustein_setzen(konto, bid(1), gid(1), "x.md", "Eins");
            if (gesendet) u.konten.baustein_setzen(konto, bid(1), gid(1), "x.md", "Eins lokal");
            u.konten.baustein_setzen(konto, bid(3), gid(1), "a.md", "Neu");
            fs::rename(u.basis() / "Notizen/a.md", u.basis() / "Notizen/x.md");
            u.schreiben("Notizen/x.md", "Eins lokal");
            u.schreiben("Notizen/a.md", "Neu");
        };
    };
    const Fall faelle[] = {
        // Groups.
        {"a new group gets its folder", [](Abgleichumgebung& u) { u.konten.gruppe_setzen(konto, gid(2), "Briefe"); },
         "Briefe/ | " + grund, "G1=Notizen G2=Briefe B1:G1/a.md#1 B2:G1/b.md#1", "", "", nichts},
        {"a new group adopts a folder of its name",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(2), "Briefe");
             u.schreiben("Briefe/x.md", "X");
         },
         "Briefe/x.md=X | " + grund, "G1=Notizen G2=Briefe B1:G1/a.md#1 B2:G1/b.md#1", "", "", nichts},
        {"a new group adopts a folder that differs in case and gives it the service's name",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(2), "Briefe");
             u.schreiben("briefe/x.md", "X");
         },
         "Briefe/x.md=X | " + grund, "G1=Notizen G2=Briefe B1:G1/a.md#1 B2:G1/b.md#1", "", "", nichts},
        {"a deleted snippet makes room for a new one of a smaller id at its place",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(2));
             u.konten.baustein_setzen(konto, bid(0), gid(1), "b.md", "Neu");
         },
         "Notizen/a.md=Eins | Notizen/b.md=Neu", "G1=Notizen B0:G1/b.md#1 B1:G1/a.md#1", "", "",
         "ok geholt=1 gesendet=0 lokal_entfernt=1 dienst_entfernt=0"},
        {"a group renamed in case only", [](Abgleichumgebung& u) { u.konten.gruppe_setzen(konto, gid(1), "notizen"); },
         "notizen/a.md=Eins | notizen/b.md=Zwei", "G1=notizen B1:G1/a.md#1 B2:G1/b.md#1", "", "", nichts},
        {"a group renamed onto another folder",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(1), "Archiv");
             fs::create_directories(u.basis() / "Archiv");
         },
         "Archiv/ | " + grund, grundstand_text, "Archiv:name_belegt", "", nichts},
        {"a rename in case only onto another folder of that name replaces nothing",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(1), "notizen");
             fs::create_directories(u.basis() / "notizen");
         },
         grund + " | notizen/", grundstand_text, "notizen:name_belegt", "", nichts},
        {"a group name the system refuses", [](Abgleichumgebung& u) { u.konten.gruppe_setzen(konto, gid(2), "CON"); },
         grund, grundstand_text, ":name_ungueltig", "", nichts},
        {"a group named .. never leaves the base folder",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(2), "..");
             u.konten.gruppe_setzen(konto, gid(3), "a/b");
         },
         grund, grundstand_text, ":name_ungueltig :name_ungueltig", "", nichts},
        {"a folder name from the state file that the system refuses counts as none",
         [](Abgleichumgebung& u) {
             u.ablage.gruppen[gid(1)] = "..";
             u.konten.gruppe_setzen(konto, gid(1), "Neu");
         },
         "Neu/ | " + grund, "G1=Neu B1:G1/a.md#1 B2:G1/b.md#1", "", "", nichts},
        {"a group deleted with its snippets leaves no empty folder",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(1));
             u.konten.baustein_loeschen(konto, bid(2));
             u.konten.gruppe_loeschen(konto, gid(1));
         },
         "", "", "", "", "ok geholt=0 gesendet=0 lokal_entfernt=2 dienst_entfernt=0"},
        {"a deleted group's folder without snippet files goes to the recycle bin whole",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(1));
             u.konten.baustein_loeschen(konto, bid(2));
             u.konten.gruppe_loeschen(konto, gid(1));
             u.schreiben("Notizen/liesmich.txt", "L");
         },
         "", "", "", "", "ok geholt=0 gesendet=0 lokal_entfernt=2 dienst_entfernt=0"},
        {"a deleted group's folder with a snippet file stays",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(1));
             u.konten.baustein_loeschen(konto, bid(2));
             u.konten.gruppe_loeschen(konto, gid(1));
             u.schreiben("Notizen/neu.md", "N");
         },
         "Notizen/neu.md=N", "", "", "", "ok geholt=0 gesendet=0 lokal_entfernt=2 dienst_entfernt=0"},
        {"a deleted group whose snippets are still recorded keeps its folder",
         [](Abgleichumgebung& u) { u.konten.gruppe_loeschen(konto, gid(1)); }, grund, "B1:G1/a.md#1 B2:G1/b.md#1", "",
         "", nichts},

        // New snippets.
        {"a new snippet is written",
         [](Abgleichumgebung& u) { u.konten.baustein_setzen(konto, bid(3), gid(1), "c.md", "Drei"); },
         grund + " | Notizen/c.md=Drei", grundstand_text + " B3:G1/c.md#1", "", "", eins_geholt},
        {"a new snippet adopts a file with its text",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(3), gid(1), "c.md", "Drei");
             u.schreiben("Notizen/c.md", "Drei");
         },
         grund + " | Notizen/c.md=Drei", grundstand_text + " B3:G1/c.md#1", "", "", nichts},
        {"a new snippet adopts a file with its text under another case and renames it",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(3), gid(1), "c.md", "Drei");
             u.schreiben("Notizen/C.md", "Drei");
         },
         grund + " | Notizen/c.md=Drei", grundstand_text + " B3:G1/c.md#1", "", "", nichts},
        {"a new snippet meets a file with another text: a conflict",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(3), gid(1), "c.md", "Drei");
             u.schreiben("Notizen/C.md", "Lokal");
         },
         "Notizen/C.md=Lokal | " + grund, grundstand_text, "", "B3:G1/C.md#1", nichts},
        {"a new snippet never adopts the file of another one",
         [](Abgleichumgebung& u) { u.konten.baustein_setzen(konto, bid(3), gid(1), "A.md", "Eins"); },
         "Notizen/A.md=Eins | " + grund, grundstand_text + " B3:G1/A.md#1", "", "", eins_geholt},
        {"a new snippet whose exact name another one holds",
         [](Abgleichumgebung& u) { u.konten.baustein_setzen(konto, bid(3), gid(1), "a.md", "Drei"); }, grund,
         grundstand_text, "a.md:ziel_belegt", "", nichts},
        {"a new snippet of an unknown group",
         [](Abgleichumgebung& u) { u.konten.baustein_setzen(konto, bid(3), gid(9), "c.md", "Drei"); }, grund,
         grundstand_text, "c.md:gruppe_unbekannt", "", nichts},
        {"new snippets with names the system refuses",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(3), gid(1), "c", "Drei");
             u.konten.baustein_setzen(konto, bid(4), gid(1), "../c.md", "Vier");
             u.konten.baustein_setzen(konto, bid(5), gid(1), ".md", "Fuenf");
         },
         grund, grundstand_text, ":name_ungueltig :name_ungueltig :name_ungueltig", "", nichts},

        // Known snippets.
        {"a changed text replaces an unchanged file",
         [](Abgleichumgebung& u) { u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu"); },
         "Notizen/a.md=Eins neu | Notizen/b.md=Zwei", "G1=Notizen B1:G1/a.md#2 B2:G1/b.md#1", "", "", eins_geholt},
        {"a changed text meets a changed file: a conflict",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
             u.schreiben("Notizen/a.md", "Lokal");
         },
         "Notizen/a.md=Lokal | Notizen/b.md=Zwei", grundstand_text, "", "B1:G1/a.md#2", nichts},
        {"the same edit on both sides",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Gleich");
             u.schreiben("Notizen/a.md", "Gleich");
         },
         "Notizen/a.md=Gleich | Notizen/b.md=Zwei", "G1=Notizen B1:G1/a.md#2 B2:G1/b.md#1", "", "", nichts},
        {"a renamed snippet moves its file",
         [](Abgleichumgebung& u) { u.konten.baustein_setzen(konto, bid(1), gid(1), "x.md", "Eins"); },
         "Notizen/b.md=Zwei | Notizen/x.md=Eins", "G1=Notizen B1:G1/x.md#2 B2:G1/b.md#1", "", "", nichts, eins_geholt},
        {"a snippet moved to a new group",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(2), "Briefe");
             u.konten.baustein_setzen(konto, bid(1), gid(2), "a.md", "Eins");
         },
         "Briefe/a.md=Eins | Notizen/b.md=Zwei", "G1=Notizen G2=Briefe B1:G2/a.md#2 B2:G1/b.md#1", "", "", nichts,
         eins_geholt},
        {"a snippet renamed to the name of another one",
         [](Abgleichumgebung& u) { u.konten.baustein_setzen(konto, bid(1), gid(1), "b.md", "Eins"); }, grund,
         grundstand_text, "b.md:ziel_belegt", "", nichts},
        {"a changed text lands in the renamed folder",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(1), "Archiv");
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
         },
         "Archiv/a.md=Eins neu | Archiv/b.md=Zwei", "G1=Archiv B1:G1/a.md#2 B2:G1/b.md#1", "", "", eins_geholt},
        {"a file deleted here comes back with a changed text",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
             fs::remove(u.basis() / "Notizen/a.md");
         },
         "Notizen/a.md=Eins neu | Notizen/b.md=Zwei", "G1=Notizen B1:G1/a.md#2 B2:G1/b.md#1", "", "", eins_geholt},
        {"a run that ended before saving finds its moved file and adopts it",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "x.md", "Eins");
             fs::rename(u.basis() / "Notizen/a.md", u.basis() / "Notizen/x.md");
         },
         "Notizen/b.md=Zwei | Notizen/x.md=Eins", "G1=Notizen B1:G1/x.md#2 B2:G1/b.md#1", "", "", nichts},
        // With check values from the content the service's text did not change, so the file at the new place is
        // the snippet, carried there by a run cut short with the edit it took along (which the push sends); with
        // check values from the number the service's text counts as changed, and the file is not its text.
        {"another file at the new place of a snippet whose file is gone",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "x.md", "Eins");
             fs::remove(u.basis() / "Notizen/a.md");
             u.schreiben("Notizen/x.md", "Fremd");
         },
         "Notizen/b.md=Zwei | Notizen/x.md=Fremd", "G1=Notizen B1:G1/x.md#2 B2:G1/b.md#1", "", "", nichts, nichts,
         grundstand_text, "x.md:ziel_belegt"},
        {"an edited file carried to the new place, and a new snippet's text written at the old one",
         abgebrochen_nach_umzug(false), "Notizen/a.md=Neu | Notizen/b.md=Zwei | Notizen/x.md=Eins lokal",
         "G1=Notizen B1:G1/x.md#2 B2:G1/b.md#1 B3:G1/a.md#1", "", "", nichts, nichts, grundstand_text,
         "x.md:ziel_belegt a.md:ziel_belegt"},
        {"an edit carried to the new place and sent, and a new snippet's text written at the old one",
         abgebrochen_nach_umzug(true), "Notizen/a.md=Neu | Notizen/b.md=Zwei | Notizen/x.md=Eins lokal",
         "G1=Notizen B1:G1/x.md#3 B2:G1/b.md#1 B3:G1/a.md#1", "", "", nichts},
        {"a new snippet takes the place that a renamed one leaves, whatever their ids",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "x.md", "Eins");
             u.konten.baustein_setzen(konto, bid(0), gid(1), "a.md", "Neu");
         },
         "Notizen/a.md=Neu | Notizen/b.md=Zwei | Notizen/x.md=Eins",
         "G1=Notizen B0:G1/a.md#1 B1:G1/x.md#2 B2:G1/b.md#1", "", "", eins_geholt,
         "ok geholt=2 gesendet=0 lokal_entfernt=0 dienst_entfernt=0"},
        {"a pipe where the file was is left alone",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
             fs::remove(u.basis() / "Notizen/a.md");
             ASSERT_EQ(::mkfifo((u.basis() / "Notizen/a.md").c_str(), 0600), 0);
         },
         "Notizen/a.md@anders | Notizen/b.md=Zwei", grundstand_text, "a.md:ziel_belegt", "", nichts},
        {"a link where the file was is not followed",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
             u.ordner.datei("draussen.md", "Eins");
             fs::remove(u.basis() / "Notizen/a.md");
             fs::create_symlink(u.ordner / "draussen.md", u.basis() / "Notizen/a.md");
         },
         "Notizen/a.md@link | Notizen/b.md=Zwei", grundstand_text, "a.md:ziel_belegt", "", nichts},
        {"a group folder that became a link is not written through",
         [](Abgleichumgebung& u) {
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
             fs::rename(u.basis() / "Notizen", u.ordner / "draussen");
             fs::create_directory_symlink(u.ordner / "draussen", u.basis() / "Notizen");
         },
         "Notizen@link", grundstand_text, "a.md:gruppe_unbekannt", "", nichts},

        // Deleted snippets and conflicts.
        {"a snippet deleted on the service goes to the recycle bin",
         [](Abgleichumgebung& u) { u.konten.baustein_loeschen(konto, bid(1)); }, "Notizen/b.md=Zwei",
         "G1=Notizen B2:G1/b.md#1", "", "", "ok geholt=0 gesendet=0 lokal_entfernt=1 dienst_entfernt=0"},
        {"a deleted snippet's edited file stays without a record",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(1));
             u.schreiben("Notizen/a.md", "Lokal");
         },
         "Notizen/a.md=Lokal | Notizen/b.md=Zwei", "G1=Notizen B2:G1/b.md#1", "", "", nichts},
        {"a deleted snippet whose file is gone",
         [](Abgleichumgebung& u) {
             u.konten.baustein_loeschen(konto, bid(1));
             fs::remove(u.basis() / "Notizen/a.md");
         },
         "Notizen/b.md=Zwei", "G1=Notizen B2:G1/b.md#1", "", "", nichts},
        {"a snippet in conflict only gets the newer number",
         [](Abgleichumgebung& u) {
             konflikt_eintragen(u.ablage, bid(1), gid(1), "a.md", 1);
             u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
         },
         grund, grundstand_text, "", "B1:G1/a.md#2", nichts},
        {"a deletion ends a conflict",
         [](Abgleichumgebung& u) {
             konflikt_eintragen(u.ablage, bid(1), gid(1), "a.md", 1);
             u.konten.baustein_loeschen(konto, bid(1));
         },
         "Notizen/b.md=Zwei", "G1=Notizen B2:G1/b.md#1", "", "",
         "ok geholt=0 gesendet=0 lokal_entfernt=1 dienst_entfernt=0"},

        // A group that the service deletes.
        {"an edited snippet moved out of a group that goes: the service's text at its new place, the edit beside",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(2), "Briefe");
             u.konten.baustein_setzen(konto, bid(1), gid(2), "a.md", "Eins neu");
             u.konten.baustein_setzen(konto, bid(2), gid(2), "b.md", "Zwei");
             u.konten.gruppe_loeschen(konto, gid(1));
             u.schreiben("Notizen/a.md", "Lokal");
         },
         "Briefe/a.md=Eins neu | Briefe/b.md=Zwei | Notizen/a.md=Lokal", "G2=Briefe B1:G2/a.md#2 B2:G2/b.md#2", "", "",
         eins_geholt, "ok geholt=2 gesendet=0 lokal_entfernt=0 dienst_entfernt=0"},
        {"a conflict in a group that goes is dropped",
         [](Abgleichumgebung& u) {
             u.konten.gruppe_setzen(konto, gid(2), "Briefe");
             u.konten.baustein_setzen(konto, bid(1), gid(2), "a.md", "Eins neu");
             u.schreiben("Notizen/a.md", "Lokal");
             ASSERT_EQ(u.holen().text(), "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
             ASSERT_EQ(u.konflikte(), "B1:G1/a.md#2");
             u.konten.baustein_loeschen(konto, bid(2));
             u.konten.gruppe_loeschen(konto, gid(1));
         },
         "Briefe/ | Notizen/a.md=Lokal", "G2=Briefe B1:G1/a.md#1", "", "",
         "ok geholt=0 gesendet=0 lokal_entfernt=1 dienst_entfernt=0"},
        {"a conflict left without its group by an earlier run is dropped",
         [](Abgleichumgebung& u) { konflikt_eintragen(u.ablage, bid(1), gid(9), "a.md", 1); }, grund, grundstand_text,
         "", "", nichts},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Abgleichumgebung u(GetParam());
        grundstand(u);
        fall.vorher(u);
        if (::testing::Test::HasFatalFailure()) return;
        const test::Phasenergebnis ergebnis = u.holen();
        EXPECT_EQ(ergebnis.text(), nach_nummer() ? fall.zahlen_nach_nummer.value_or(fall.zahlen) : fall.zahlen);
        EXPECT_EQ(u.dateien(), fall.dateien);
        EXPECT_EQ(u.stand(), nach_nummer() ? fall.stand_nach_nummer.value_or(fall.stand) : fall.stand);
        EXPECT_EQ(u.notizen(), nach_nummer() ? fall.notizen_nach_nummer.value_or(fall.notizen) : fall.notizen);
        EXPECT_EQ(u.konflikte(), fall.konflikte);
        EXPECT_EQ(u.ablage.folge, u.konten.folge(konto));
        EXPECT_TRUE(fs::exists(u.ordner / "Basis"));
    }
}

TEST_P(HolenTest, ThePapierkorbGetsFilesAndWholeFoldersOnly) {
    Abgleichumgebung u(GetParam());
    grundstand(u);
    u.konten.baustein_loeschen(konto, bid(1));
    u.konten.baustein_loeschen(konto, bid(2));
    u.konten.gruppe_loeschen(konto, gid(1));
    u.schreiben("Notizen/liesmich.txt", "L");
    ASSERT_EQ(u.holen().text(), "ok geholt=0 gesendet=0 lokal_entfernt=2 dienst_entfernt=0");
    EXPECT_EQ(u.papierkorb.genommen(),
              (std::vector<fs::path>{u.basis() / "Notizen/a.md", u.basis() / "Notizen/b.md", u.basis() / "Notizen"}));
    EXPECT_EQ(test::datei_inhalt(u.papierkorb.ordner() / "3-Notizen" / "liesmich.txt"), "L");
}

TEST_P(HolenTest, TheGuardHoldsBeforeAnythingChanges) {
    struct Fall {
        int bestand;
        int loeschungen;
        bool haelt;
    };
    const Fall faelle[] = {{20, 11, true}, {30, 10, false}, {5, 3, true}, {6, 3, false}, {2, 2, false}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::to_string(fall.loeschungen) + " of " + std::to_string(fall.bestand));
        Abgleichumgebung u(GetParam());
        u.konten.gruppe_setzen(konto, gid(1), "G");
        for (int i = 1; i <= fall.bestand; ++i) {
            u.konten.baustein_setzen(konto, bid(i), gid(1), std::to_string(i) + ".md", std::to_string(i));
        }
        ASSERT_TRUE(u.holen().ergebnis);
        const Ablage vorher = u.ablage;
        const std::string dateien = u.dateien();
        for (int i = 1; i <= fall.loeschungen; ++i) u.konten.baustein_loeschen(konto, bid(i));
        // Deletions of snippets that were never recorded do not count.
        u.konten.baustein_setzen(konto, bid(100), gid(1), "x.md", "x");
        u.konten.baustein_loeschen(konto, bid(100));
        u.konten.gruppe_setzen(konto, gid(2), "Neu");

        const test::Phasenergebnis ergebnis = u.holen();
        if (fall.haelt) {
            EXPECT_EQ(ergebnis.text(), "fehler loeschen_bestaetigen " + std::to_string(fall.loeschungen) +
                                           " geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
            EXPECT_EQ(u.ablage, vorher);
            EXPECT_EQ(u.dateien(), dateien);
            const test::Phasenergebnis bestaetigt = u.holen(true);
            EXPECT_EQ(bestaetigt.lokal_entfernt, static_cast<std::uint64_t>(fall.loeschungen));
        } else {
            EXPECT_EQ(ergebnis.lokal_entfernt, static_cast<std::uint64_t>(fall.loeschungen));
        }
        EXPECT_EQ(u.ablage.bausteine.size(), static_cast<std::size_t>(fall.bestand - fall.loeschungen));
        EXPECT_EQ(u.ablage.folge, u.konten.folge(konto));
    }
}

TEST_P(HolenTest, TheFeedIsReadPageByPageAndTheLaterChangeWins) {
    Abgleichumgebung u(GetParam());
    u.konten.seitengroesse(2);
    u.konten.gruppe_setzen(konto, gid(1), "G");
    u.konten.baustein_setzen(konto, bid(2), gid(1), "b.md", "alt");
    u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "A");
    u.konten.baustein_setzen(konto, bid(2), gid(1), "b.md", "neu");
    u.konten.gruppe_setzen(konto, gid(1), "Gruppe");
    ASSERT_EQ(u.holen().text(), "ok geholt=2 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
    EXPECT_EQ(u.dateien(), "Gruppe/a.md=A | Gruppe/b.md=neu");
    EXPECT_EQ(u.ablage.folge, 5);
    std::vector<std::string> gelesen;
    for (const test::Anfrage& a : u.dienst.anfragen()) gelesen.push_back(a.ziel);
    // Three pages, then the texts in the ids' byte order: once per snippet.
    EXPECT_EQ(gelesen, (std::vector<std::string>{"/api/app/v1/abgleich?seit=0", "/api/app/v1/abgleich?seit=2",
                                                 "/api/app/v1/abgleich?seit=4", "/api/app/v1/bausteine/" + bid(1),
                                                 "/api/app/v1/bausteine/" + bid(2)}));
}

TEST_P(HolenTest, PagesThatDoNotAdvanceEndTheReadingAndThePositionNeverGoesBack) {
    struct Fall {
        std::string name;
        std::int64_t folge;
        std::vector<std::string> seiten;
        std::int64_t erwartet;
        std::size_t anfragen;
    };
    const Fall faelle[] = {
        {"an empty feed moves to its position", 0, {R"({"eintraege":[],"naechste_folge":7,"mehr":false})"}, 7, 1},
        {"a page behind the stored position", 9, {R"({"eintraege":[],"naechste_folge":4,"mehr":true})"}, 9, 1},
        {"more, but not further",
         3,
         {R"({"eintraege":[],"naechste_folge":5,"mehr":true})", R"({"eintraege":[],"naechste_folge":5,"mehr":true})"},
         5,
         2},
        {"a change without a check value is skipped without a note",
         0,
         {R"({"eintraege":[{"folge":1,"objekt":"gruppe","id":")" + gid(1) +
          R"(","geloescht":false,"ordnername":"G"},{"folge":2,"objekt":"baustein","id":")" + bid(1) +
          R"(","geloescht":false,"gruppe_id":")" + gid(1) + R"(","dateiname":"a.md","nummer":1}],)" +
          R"("naechste_folge":2,"mehr":false})"},
         2,
         1},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Abgleichumgebung u(GetParam());
        u.ablage.folge = fall.folge;
        std::vector<Antwort> seiten;
        for (const std::string& seite : fall.seiten) seiten.push_back(Antwort::json(200, seite));
        u.konten.seiten_vorgeben(std::move(seiten));
        EXPECT_EQ(u.holen().text(), "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
        EXPECT_EQ(u.ablage.folge, fall.erwartet);
        EXPECT_EQ(u.dienst.anfragen().size(), fall.anfragen);
        EXPECT_TRUE(u.ablage.offen.empty());
    }
}

TEST_P(HolenTest, AnEndingErrorKeepsWhatWasApplied) {
    struct Fall {
        std::string name;
        test::Stoerung stoerung;
        std::string zahlen;
        std::string dateien;
        std::string danach;  // after the next run
    };
    const Fall faelle[] = {
        {"the feed fails",
         {"GET", "/api/app/v1/abgleich", Antwort::json(500, "")},
         "fehler dienst_500_unbekannt geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0",
         "",
         "G/a.md=A | G/b.md=B | G/c.md=C"},
        {"the second text fails",
         {"GET", "/api/app/v1/bausteine/*", Kontodienst::fehler(429, "langsam"), 2},
         "fehler zu_viele geholt=1 gesendet=0 lokal_entfernt=0 dienst_entfernt=0",
         "G/a.md=A",
         "G/a.md=A | G/b.md=B | G/c.md=C"},
        {"the signed-out device",
         {"GET", "/api/app/v1/bausteine/*", Kontodienst::fehler(401, "nicht_angemeldet"), 2},
         "fehler nicht_angemeldet geholt=1 gesendet=0 lokal_entfernt=0 dienst_entfernt=0",
         "G/a.md=A",
         "G/a.md=A | G/b.md=B | G/c.md=C"},
        {"a text the service no longer has is skipped",
         {"GET", "/api/app/v1/bausteine/*", Kontodienst::fehler(404, "weg"), 2},
         "ok geholt=2 gesendet=0 lokal_entfernt=0 dienst_entfernt=0",
         "G/a.md=A | G/c.md=C",
         // A skipped change is not tried again: the feed has moved past it.
         "G/a.md=A | G/c.md=C"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Abgleichumgebung u(GetParam());
        u.konten.gruppe_setzen(konto, gid(1), "G");
        u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "A");
        u.konten.baustein_setzen(konto, bid(2), gid(1), "b.md", "B");
        u.konten.baustein_setzen(konto, bid(3), gid(1), "c.md", "C");
        u.dienst.stoerung(fall.stoerung);
        const test::Phasenergebnis ergebnis = u.holen();
        EXPECT_EQ(ergebnis.text(), fall.zahlen);
        EXPECT_EQ(u.dateien(), fall.dateien);
        EXPECT_EQ(u.ablage.folge, ergebnis.ergebnis ? 4 : 0);
        // After an error the next run reads the same changes again and completes what is left.
        ASSERT_TRUE(u.holen().ergebnis);
        EXPECT_EQ(u.dateien(), fall.danach);
        EXPECT_EQ(u.ablage.folge, 4);
    }
}

TEST_P(HolenTest, AFileErrorEndsThePull) {
    Abgleichumgebung u(GetParam());
    grundstand(u);
    u.konten.baustein_loeschen(konto, bid(1));
    u.papierkorb.verweigern(true);
    EXPECT_EQ(u.holen().text(), "fehler datei geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
    EXPECT_EQ(u.ablage.folge, 3);
    EXPECT_EQ(u.dateien(), "Notizen/a.md=Eins | Notizen/b.md=Zwei");
    // The file stays, and so does its record: the next run tries again instead of taking it for a new file.
    EXPECT_EQ(u.stand(), "G1=Notizen B1:G1/a.md#1 B2:G1/b.md#1");

    // A regular file where a new group's folder must go.
    u.papierkorb.verweigern(false);
    u.konten.gruppe_setzen(konto, gid(2), "Briefe");
    u.schreiben("Briefe", "kein Ordner");
    EXPECT_EQ(u.holen().text(), "fehler datei geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
}

// The service's text is fetched while the user edits the file: the edit is not overwritten, the snippet is in
// conflict.
TEST_P(HolenTest, AnEditMadeWhileTheTextIsFetchedIsKept) {
    Abgleichumgebung u(GetParam());
    grundstand(u);
    u.konten.baustein_setzen(konto, bid(1), gid(1), "a.md", "Eins neu");
    u.dienst.stoerung({"GET", "/api/app/v1/bausteine/*", test::Verzoegerung{}});
    auto lauf = std::async(std::launch::async, [&u] { return u.holen(); });
    ASSERT_TRUE(u.dienst.auf_gehaltene_warten(1));
    u.schreiben("Notizen/a.md", "Lokal waehrenddessen");
    u.dienst.freigeben();
    EXPECT_EQ(lauf.get().text(), "ok geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=0");
    EXPECT_EQ(u.lesen("Notizen/a.md"), "Lokal waehrenddessen");
    EXPECT_EQ(u.konflikte(), "B1:G1/a.md#2");
}

KERBO_GEGEN_BEIDE_PRUEFWERTE(HolenTest);

}  // namespace
}  // namespace kerbo::app
