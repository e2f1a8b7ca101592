// The first-sync preview against the service on loopback and a base folder on disk: what counts where, which
// local entries the first sync would not take, the order of the collisions, the failures, and its JSON form.
#include "app/konto/abgleich/vorschau.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/konto/abgleich/abgleichumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using test::anna;
using test::bid;
using test::gid;

std::string text(const std::expected<VorschauZahlen, AbgleichFehler>& ergebnis) {
    if (!ergebnis) return "fehler " + abgleich_fehler_code(ergebnis.error());
    return kern::json_kompakt(vorschau_als_json(*ergebnis));
}

struct Fall {
    const char* name;
    std::function<void(test::Abgleichumgebung&)> vorher;
    std::string erwartet;
};

class Vorschau : public ::testing::TestWithParam<Fall> {};

TEST_P(Vorschau, CountsWhatTheFirstSyncWouldDo) {
    test::Abgleichumgebung u;
    GetParam().vorher(u);
    app::VerbindungsDienst verbindung = u.verbindung();
    const std::string vorher = u.dateien();
    EXPECT_EQ(text(vorschau_berechnen(verbindung, u.basis())), GetParam().erwartet);
    // It changes nothing on disk.
    EXPECT_EQ(u.dateien(), vorher);
}

void notizen(test::Abgleichumgebung& u) {
    u.konten.gruppe_setzen(anna, gid(1), "Notizen");
    u.konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Eins");
}

const Fall faelle[] = {
    {"Empty", [](auto&) {}, R"({"vom_server":0,"hochladen":0,"gleich":0,"kollisionen":[]})"},
    {"NoBaseFolder",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         fs::remove_all(u.basis());
     },
     "fehler datei"},
    {"OnlyOnTheService", notizen, R"({"vom_server":1,"hochladen":0,"gleich":0,"kollisionen":[]})"},
    {"CreatedAndDeletedOnTheService",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         u.konten.baustein_loeschen(anna, bid(1));
     },
     R"({"vom_server":0,"hochladen":0,"gleich":0,"kollisionen":[]})"},
    {"EqualUnderAFolderOfOtherCase",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         u.schreiben("NOTIZEN/a.md", "Eins");
     },
     R"({"vom_server":0,"hochladen":0,"gleich":1,"kollisionen":[]})"},
    {"OneMoreLineBreak",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         u.schreiben("Notizen/a.md", "Eins\n");
     },
     R"({"vom_server":0,"hochladen":0,"gleich":0,"kollisionen":["Notizen/a.md"]})"},
    {"OtherFileName",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         u.schreiben("Notizen/b.md", "Eins");
     },
     R"({"vom_server":1,"hochladen":1,"gleich":0,"kollisionen":[]})"},
    {"CollisionsInByteOrder",
     [](test::Abgleichumgebung& u) {
         u.konten.gruppe_setzen(anna, gid(1), "Zett");
         u.konten.gruppe_setzen(anna, gid(2), "Alpha");
         u.konten.baustein_setzen(anna, bid(1), gid(1), "b.md", "S");
         u.konten.baustein_setzen(anna, bid(2), gid(2), "a.md", "S");
         u.schreiben("Zett/b.md", "L");
         u.schreiben("Alpha/a.md", "L");
     },
     R"({"vom_server":0,"hochladen":0,"gleich":0,"kollisionen":["Alpha/a.md","Zett/b.md"]})"},
    // Only what the first sync would upload counts: snippet files in group folders under names the service takes.
    {"EntriesTheFirstSyncLeaves",
     [](test::Abgleichumgebung& u) {
         u.schreiben("Notizen/.md", "x");
         u.schreiben("Notizen/.versteckt.md", "x");
         u.schreiben("Notizen/text.txt", "x");
         u.schreiben("lose.md", "x");
         u.schreiben(".versteckt/a.md", "x");
         u.schreiben("Notizen/steuer\x01.md", "x");
         u.schreiben("\xc4\xb0stanbul/a.md", "x");  // a folder name the service is not sent
         u.ordner.datei("Anderswo/a.md", "x");
         fs::create_symlink(u.ordner / "Anderswo" / "a.md", u.basis() / "Notizen" / "verweis.md");
         fs::create_directory_symlink(u.ordner / "Anderswo", u.basis() / "Verwiesen");
         fs::create_directories(u.basis() / "Notizen" / "ordner.md");
         u.schreiben("Notizen/gilt.md", "x");
     },
     R"({"vom_server":0,"hochladen":1,"gleich":0,"kollisionen":[]})"},
    // A file the sync would not read as a snippet differs from any text.
    {"ALinkWhereTheServerSnippetIs",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         u.ordner.datei("Anderswo/a.md", "Eins");
         fs::create_directories(u.basis() / "Notizen");
         fs::create_symlink(u.ordner / "Anderswo" / "a.md", u.basis() / "Notizen" / "a.md");
     },
     R"({"vom_server":0,"hochladen":0,"gleich":0,"kollisionen":["Notizen/a.md"]})"},
    {"FeedFails",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         u.dienst.stoerung({"GET", "/api/app/v1/abgleich", test::Kontodienst::fehler(500, "kaputt")});
     },
     "fehler dienst_500_kaputt"},
    {"VersionFails",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         u.schreiben("Notizen/a.md", "Eins");
         u.dienst.stoerung({"GET", "/api/app/v1/bausteine/*", test::Kontodienst::fehler(503, "wartung")});
     },
     "fehler dienst_503_wartung"},
    // Gone from the service meanwhile: it counts nowhere, and its local file counts as an upload.
    {"VersionGone",
     [](test::Abgleichumgebung& u) {
         notizen(u);
         u.schreiben("Notizen/a.md", "Eins");
         u.dienst.stoerung({"GET", "/api/app/v1/bausteine/*", test::Kontodienst::fehler(404, "nicht_gefunden")});
     },
     R"({"vom_server":0,"hochladen":1,"gleich":0,"kollisionen":[]})"},
};

INSTANTIATE_TEST_SUITE_P(Vorschau, Vorschau, ::testing::ValuesIn(faelle),
                         [](const auto& info) { return std::string(info.param.name); });

// Its numbers are the first sync's: after confirming, the run fetches, uploads and finds equal what it said.
TEST(VorschauLauf, TheFirstSyncDoesWhatThePreviewSaid) {
    test::Abgleichumgebung u;
    u.konten.gruppe_setzen(anna, gid(1), "Notizen");
    u.konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Eins");
    u.konten.baustein_setzen(anna, bid(2), gid(1), "b.md", "Zwei");
    u.konten.baustein_setzen(anna, bid(3), gid(1), "c.md", "Drei");
    u.schreiben("Notizen/b.md", "Zwei");
    u.schreiben("Notizen/c.md", "Drei lokal");
    u.schreiben("Notizen/d.md", "Vier");
    u.schreiben("Eigenes/e.md", "Fünf");
    app::VerbindungsDienst verbindung = u.verbindung();
    const auto zahlen = vorschau_berechnen(verbindung, u.basis());
    ASSERT_TRUE(zahlen);
    EXPECT_EQ(*zahlen, (VorschauZahlen{1, 2, 1, {"Notizen/c.md"}}));

    const auto lauf = u.abgleichen();
    ASSERT_TRUE(lauf);
    EXPECT_EQ(lauf->geholt, zahlen->vom_server);
    EXPECT_EQ(lauf->gesendet, zahlen->hochladen);
    EXPECT_EQ(lauf->konflikte, zahlen->kollisionen.size());
}

}  // namespace
}  // namespace kerbo::app
