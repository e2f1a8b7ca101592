// Sync runs against the account service on loopback with the simulated clock: how each outcome of the account
// look-up and of the engine shows in the Lage, the log, the saved state and the change callback; the base folder
// a run is confirmed for; and the worker's merging of requests, its one further run for requests during a run,
// its hourly wake-up and its silence while logged out.
#include "app/konto/konto/lauf.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/konto/konto/anmeldung.hpp"
#include "tests/konto/konto/laufumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::anna;
using test::bid;
using test::gid;

constexpr std::int64_t jetzt_unix = 1'700'000'000;

std::string text(const Lage& lage) {
    auto feld = [](const auto& wert) { return wert ? std::to_string(*wert) : std::string("-"); };
    return std::string("laeuft=") + (lage.laeuft ? "ja" : "nein") + " letzter=" + feld(lage.letzter_abgleich) +
           " fehler=" + lage.fehler.value_or("-") + " wartet=" + feld(lage.loeschen_wartet);
}

// The records of a state: "G1=Notizen", then "B1:G1/a.md#1", each kind sorted, ids made by the engine as "neu".
std::string stand(const Ablage& ablage) {
    std::vector<std::string> teile;
    for (const auto& [id, name] : ablage.gruppen) teile.push_back(test::kurz(id) + "=" + name);
    std::ranges::sort(teile);
    std::vector<std::string> bausteine;
    for (const auto& [id, s] : ablage.bausteine) {
        bausteine.push_back(test::kurz(id) + ":" + test::kurz(s.gruppe_id) + "/" + s.dateiname + "#" +
                            std::to_string(s.nummer));
    }
    std::ranges::sort(bausteine);
    teile.insert(teile.end(), bausteine.begin(), bausteine.end());
    std::string ergebnis;
    for (const std::string& teil : teile) ergebnis += (ergebnis.empty() ? "" : " ") + teil;
    return ergebnis;
}

class LaufTest : public test::Laufumgebung {
  public:
    void SetUp() override {
        Laufumgebung::SetUp();
        welt->systemzeit_setzen(std::chrono::system_clock::time_point(std::chrono::seconds(jetzt_unix)));
    }
    void lauf(bool loeschen_bestaetigt = false) { abgleich_lauf(*konto, basis(), loeschen_bestaetigt); }
    // The service holds Notizen (G1) with a.md (B1, "Eins").
    void dienst_mit_notizen() {
        konten.gruppe_setzen(anna, gid(1), "Notizen");
        konten.baustein_setzen(anna, bid(1), gid(1), "a.md", "Eins");
    }
    // What is in memory is what the file holds.
    void gespeichert_wie_im_speicher() const { EXPECT_EQ(ablage_laden(daten()).ablage, konto->ablage_kopieren()); }
};

// One case of a table, with a fixture of its own.
struct Einzelfall final : LaufTest {
    void TestBody() override {}
};

struct Ausgang {
    const char* name;
    std::function<void(LaufTest&)> vorher;  // service, disk and faults before the run; the state is confirmed
    std::string lage;
    std::vector<std::string> protokoll;
    bool angemeldet;
    std::string dateien;
    std::string stand;  // the records saved
};

TEST(Lauf, EachOutcomeShowsInLageLogStateAndCallback) {
    const std::string fertig = "laeuft=nein letzter=" + std::to_string(jetzt_unix) + " fehler=- wartet=-";
    const Ausgang faelle[] = {
        {"success",
         [](LaufTest& t) { t.dienst_mit_notizen(); },
         fertig,
         {"konto abgleich=fertig geholt=1 gesendet=0 lokal_entfernt=0 dienst_entfernt=0 konflikte=0 offen=0"},
         true,
         "Notizen/a.md=Eins",
         "G1=Notizen B1:G1/a.md#1"},
        {"the account look-up fails",
         [](LaufTest& t) {
             t.dienst_mit_notizen();
             t.dienst.stoerung({"GET", "/api/app/v1/ich", test::Kontodienst::fehler(500, "kaputt")});
         },
         "laeuft=nein letzter=- fehler=dienst_500_kaputt wartet=-",
         {"konto abgleich=abbruch grund=dienst_500_kaputt"},
         true,
         "",
         ""},
        {"the token is refused at the look-up",
         [](LaufTest& t) {
             t.dienst.stoerung({"GET", "/api/app/v1/ich", test::Kontodienst::fehler(401, "nicht_angemeldet")});
         },
         "laeuft=nein letzter=- fehler=nicht_angemeldet wartet=-",
         {"konto abmeldung grund=widerrufen"},
         false,
         "",
         ""},
        // The pull has written a.md when the upload of the local x.md fails: what was done stays recorded.
        {"the engine fails after writing a file",
         [](LaufTest& t) {
             t.dienst_mit_notizen();
             t.ordner.datei("Basis/Eigenes/x.md", "Hallo");
             t.dienst.stoerung({"PUT", "/api/app/v1/bausteine/*", test::Kontodienst::fehler(500, "kaputt")});
         },
         "laeuft=nein letzter=- fehler=dienst_500_kaputt wartet=-",
         {"konto abgleich=abbruch grund=dienst_500_kaputt"},
         true,
         "Eigenes/x.md=Hallo | Notizen/a.md=Eins",
         "G1=Notizen neu=Eigenes B1:G1/a.md#1"},
        // The same with the token refused: the device is logged out, and the records of the written file are
        // kept so that the next login does not take it for a local edit.
        {"the token is refused in mid-run",
         [](LaufTest& t) {
             t.dienst_mit_notizen();
             t.ordner.datei("Basis/Eigenes/x.md", "Hallo");
             t.dienst.stoerung({"PUT", "/api/app/v1/bausteine/*", test::Kontodienst::fehler(401, "nicht_angemeldet")});
         },
         "laeuft=nein letzter=- fehler=nicht_angemeldet wartet=-",
         {"konto abmeldung grund=widerrufen"},
         false,
         "Eigenes/x.md=Hallo | Notizen/a.md=Eins",
         "G1=Notizen neu=Eigenes B1:G1/a.md#1"},
    };
    for (const Ausgang& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Einzelfall t;
        t.SetUp();
        t.bestaetigt_speichern(basisordner_kanonisch(t.basis()));
        t.konto_neu();
        fall.vorher(t);
        t.lauf();
        EXPECT_EQ(text(t.konto->lage()), fall.lage);
        EXPECT_EQ(t.protokoll(), fall.protokoll);
        EXPECT_EQ(t.konto->ist_angemeldet(), fall.angemeldet);
        EXPECT_EQ(t.dateien(), fall.dateien);
        EXPECT_EQ(stand(t.konto->ablage_kopieren()), fall.stand);
        EXPECT_EQ(t.konto->ablage_kopieren().konto_adresse, anna);
        t.gespeichert_wie_im_speicher();
        EXPECT_EQ(t.meldungen(), 1);
        t.TearDown();
    }
}

TEST_F(LaufTest, WithoutATokenNothingHappens) {
    konto_neu(false);
    const Lage vorher = konto->lage();
    lauf();
    EXPECT_EQ(konto->lage(), vorher);
    EXPECT_TRUE(dienst.anfragen().empty());
    EXPECT_EQ(meldungen(), 0);
    EXPECT_TRUE(protokoll().empty());
    EXPECT_FALSE(fs::exists(daten() / "abgleich.json"));
}

// A relative base folder would name a folder below wherever the program was started: the run ends at once as one
// whose base folder failed, without asking the service or writing anything there.
TEST_F(LaufTest, ARelativeBaseFolderEndsTheRunBeforeAnythingIsFetched) {
    dienst_mit_notizen();
    bestaetigt_speichern();
    konto_neu();
    const test::TempOrdner arbeit;
    const test::Arbeitsordner hier(arbeit.pfad());
    abgleich_lauf(*konto, "Basis", false);
    EXPECT_EQ(text(konto->lage()), "laeuft=nein letzter=- fehler=datei wartet=-");
    EXPECT_EQ(protokoll(), (std::vector<std::string>{"konto abgleich=abbruch grund=datei"}));
    EXPECT_TRUE(dienst.anfragen().empty());
    EXPECT_TRUE(fs::is_empty(arbeit.pfad()));
    EXPECT_EQ(meldungen(), 1);
}

TEST_F(LaufTest, UntilTheFirstSyncIsConfirmedARunOnlyLooksUpTheAccount) {
    dienst_mit_notizen();
    ordner.datei("Basis/Eigenes/x.md", "Hallo");
    konto_neu();
    lauf();
    EXPECT_EQ(anfragen(), (std::vector<std::string>{"GET ich"}));
    EXPECT_EQ(text(konto->lage()), "laeuft=nein letzter=- fehler=- wartet=-");
    const Ablage ablage = konto->ablage_kopieren();
    EXPECT_EQ(ablage.konto_adresse, anna);
    EXPECT_FALSE(ablage.bestaetigt);
    EXPECT_EQ(dateien(), "Eigenes/x.md=Hallo");
    gespeichert_wie_im_speicher();
    EXPECT_EQ(meldungen(), 1);
}

TEST_F(LaufTest, AnotherAccountBehindTheTokenStartsFromAFreshState) {
    Ablage alt;
    alt.konto_adresse = "bert@example.org";
    alt.bestaetigt = true;
    alt.folge = 7;
    alt.gruppen[gid(5)] = "Alt";
    alt.offen.push_back({"Alt/x.md", "name_belegt"});
    ASSERT_TRUE(ablage_schreiben(daten(), alt));
    konto_neu();
    lauf();
    Ablage erwartet;
    erwartet.konto_adresse = anna;
    erwartet.basisordner = basisordner_kanonisch(basis());
    EXPECT_EQ(konto->ablage_kopieren(), erwartet);
    EXPECT_EQ(anfragen(), (std::vector<std::string>{"GET ich"}));
    gespeichert_wie_im_speicher();
}

// A run goes on only in the folder the first sync was confirmed for; elsewhere every recorded snippet would look
// deleted. A state from before folders were recorded takes the current one.
TEST(Lauf, ARunSyncsOnlyTheBaseFolderItWasConfirmedFor) {
    struct Fall {
        const char* name;
        std::function<std::optional<std::string>(LaufTest&)> aufgezeichnet;
        std::function<fs::path(LaufTest&)> laufordner;
        bool synchronisiert;
    };
    const Fall faelle[] = {
        {"none recorded", [](LaufTest&) { return std::nullopt; }, [](LaufTest& t) { return t.basis(); }, true},
        {"the same folder", [](LaufTest& t) { return std::optional(basisordner_kanonisch(t.basis())); },
         [](LaufTest& t) { return t.basis(); }, true},
        {"the same folder through a link and a trailing separator",
         [](LaufTest& t) { return std::optional(basisordner_kanonisch(t.basis())); },
         [](LaufTest& t) {
             fs::create_directory_symlink(t.basis(), t.ordner / "Verweis");
             return t.ordner / "Verweis" / "";
         },
         true},
        {"another folder", [](LaufTest& t) { return std::optional(basisordner_kanonisch(t.ordner / "Frueher")); },
         [](LaufTest& t) { return t.basis(); }, false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Einzelfall t;
        t.SetUp();
        const std::optional<std::string> aufgezeichnet = fall.aufgezeichnet(t);
        Ablage ablage;
        ablage.konto_adresse = anna;
        ablage.bestaetigt = true;
        ablage.basisordner = aufgezeichnet;
        ablage.gruppen[gid(1)] = "Notizen";
        ASSERT_TRUE(ablage_schreiben(t.daten(), ablage));
        t.dienst_mit_notizen();
        t.konto_neu();
        abgleich_lauf(*t.konto, fall.laufordner(t), false);

        const Ablage nachher = t.konto->ablage_kopieren();
        EXPECT_EQ(nachher.bestaetigt, fall.synchronisiert);
        EXPECT_EQ(nachher.basisordner, aufgezeichnet.value_or(basisordner_kanonisch(t.basis())));
        EXPECT_EQ(nachher.gruppen.size(), 1u);  // kept for a return to the confirmed folder
        EXPECT_EQ(t.dateien(), fall.synchronisiert ? "Notizen/a.md=Eins" : "");
        EXPECT_EQ(text(t.konto->lage()),
                  fall.synchronisiert ? "laeuft=nein letzter=" + std::to_string(jetzt_unix) + " fehler=- wartet=-"
                                      : "laeuft=nein letzter=- fehler=- wartet=-");
        t.gespeichert_wie_im_speicher();
        t.TearDown();
    }
}

// Held while sending, the run has already uploaded: the record of the upload is kept, so the confirmed run that
// follows sends it no second time.
TEST_F(LaufTest, ARunHeldByTheGuardWhileSendingKeepsItsUploadsAndTheConfirmationLetsTheDeletionsThrough) {
    konten.gruppe_setzen(anna, gid(1), "Notizen");
    for (int n = 1; n <= 3; ++n) konten.baustein_setzen(anna, bid(n), gid(1), std::to_string(n) + ".md", "T");
    bestaetigt_speichern(basisordner_kanonisch(basis()));
    konto_neu();
    lauf();
    ASSERT_EQ(dateien(), "Notizen/1.md=T | Notizen/2.md=T | Notizen/3.md=T");
    for (int n = 1; n <= 3; ++n) fs::remove(basis() / "Notizen" / (std::to_string(n) + ".md"));
    ordner.datei("Basis/Notizen/neu.md", "Neu");

    lauf();
    EXPECT_EQ(text(konto->lage()), "laeuft=nein letzter=" + std::to_string(jetzt_unix) + " fehler=- wartet=3");
    EXPECT_EQ(protokoll().back(), "konto abgleich=wartet loeschungen=3");
    EXPECT_EQ(stand(konto->ablage_kopieren()), "G1=Notizen B1:G1/1.md#1 B2:G1/2.md#1 B3:G1/3.md#1 neu:G1/neu.md#1");
    gespeichert_wie_im_speicher();
    EXPECT_EQ(konten.inhalte(anna).size(), 4u);

    const std::size_t bisher = dienst.anfragen().size();
    welt->systemzeit_setzen(std::chrono::system_clock::time_point(std::chrono::seconds(jetzt_unix + 60)));
    lauf(true);
    EXPECT_EQ(protokoll().back(),
              "konto abgleich=fertig geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=3 konflikte=0 offen=0");
    EXPECT_EQ(text(konto->lage()), "laeuft=nein letzter=" + std::to_string(jetzt_unix + 60) + " fehler=- wartet=-");
    EXPECT_EQ(konten.inhalte(anna), (std::map<std::string, std::string>{{"Notizen/neu.md", "Neu"}}));
    for (const std::string& anfrage : anfragen(bisher)) EXPECT_NE(anfrage, "PUT bausteine");
    EXPECT_EQ(meldungen(), 3);
}

// The worker, driven by the simulated clock: the fixture keeps a sender of its own to see when the worker has
// dealt with everything sent so far.
class ArbeiterTest : public LaufTest {
  public:
    void starten() {
        auto kanal = anstosskanal_neu();
        beobachter.emplace(kanal.first);
        abgleich_starten_mit(
            konto, [this] { return basis(); }, std::move(kanal));
    }
    void TearDown() override {
        beobachter.reset();
        LaufTest::TearDown();
    }
    // Waits until the worker sleeps its 2 s for the n-th time, then lets them pass.
    void zwei_sekunden(std::size_t n) {
        const auto grenze = std::chrono::steady_clock::now() + 30s;
        while (zweier() < n && std::chrono::steady_clock::now() < grenze) std::this_thread::yield();
        ASSERT_EQ(zweier(), n);
        welt->vorruecken(2s);
    }
    std::size_t zweier() const {
        return std::ranges::count_if(welt->zeitleiste(),
                                     [](const std::string& z) { return z.ends_with(" schlafen 2000"); });
    }
    void ruhig() { ASSERT_TRUE(beobachter->auf_ruhe_warten(30s)); }
    void senden(std::initializer_list<Anstoss> anstoesse) {
        for (Anstoss a : anstoesse) ASSERT_TRUE(beobachter->senden(a));
    }
    std::size_t laeufe() const { return std::ranges::count(anfragen(), std::string("GET ich")); }

    std::optional<AnstossSender> beobachter;
};

// Every run here meets the guard unless the deletion is confirmed, so the log tells which runs had it.
TEST_F(ArbeiterTest, MergedRequestsRunOnceAndOnlyWhenOneOfThemAsksForIt) {
    konten.gruppe_setzen(anna, gid(1), "Notizen");
    for (int n = 1; n <= 3; ++n) konten.baustein_setzen(anna, bid(n), gid(1), std::to_string(n) + ".md", "T");
    bestaetigt_speichern(basisordner_kanonisch(basis()));
    konto_neu();
    lauf();
    for (int n = 1; n <= 3; ++n) fs::remove(basis() / "Notizen" / (std::to_string(n) + ".md"));
    konto->abgleich_selbst_setzen(false);
    const std::size_t zeilen = protokoll().size();

    starten();  // its own Selbst request: automatic sync is off
    zwei_sekunden(1);
    ruhig();
    EXPECT_EQ(laeufe(), 1u);

    senden({Anstoss::Selbst, Anstoss::Selbst, Anstoss::Selbst});
    zwei_sekunden(2);
    ruhig();
    EXPECT_EQ(laeufe(), 1u);

    senden({Anstoss::Selbst, Anstoss::Jetzt});
    zwei_sekunden(3);
    ruhig();
    EXPECT_EQ(laeufe(), 2u);
    EXPECT_EQ(protokoll().back(), "konto abgleich=wartet loeschungen=3");

    senden({Anstoss::Selbst, Anstoss::LoeschenBestaetigt, Anstoss::Jetzt});
    zwei_sekunden(4);
    ruhig();
    EXPECT_EQ(laeufe(), 3u);
    EXPECT_EQ(protokoll().back(),
              "konto abgleich=fertig geholt=0 gesendet=0 lokal_entfernt=0 dienst_entfernt=3 konflikte=0 offen=0");
    EXPECT_EQ(protokoll().size(), zeilen + 2);

    // Automatic sync off: the hour passes with nothing to do.
    welt->vorruecken(1h);
    zwei_sekunden(5);
    ruhig();
    EXPECT_EQ(laeufe(), 3u);
}

TEST_F(ArbeiterTest, RequestsDuringARunLeadToOneMoreRunAndTheHourToTheNext) {
    konto_neu();
    dienst.stoerung({"GET", "/api/app/v1/ich", test::Verzoegerung{}});
    starten();
    zwei_sekunden(1);
    ASSERT_TRUE(dienst.auf_gehaltene_warten(1));
    senden({Anstoss::Jetzt, Anstoss::Selbst, Anstoss::Jetzt});
    dienst.freigeben();
    ASSERT_TRUE(meldungen_warten(1));

    // The next run waits its 2 s after the end of this one.
    zwei_sekunden(2);
    ruhig();
    EXPECT_EQ(laeufe(), 2u);
    EXPECT_EQ(meldungen(), 2);

    // Automatic sync on: an hour later without a request.
    welt->vorruecken(1h - 1ms);
    welt->vorruecken(1ms);
    zwei_sekunden(3);
    ruhig();
    EXPECT_EQ(laeufe(), 3u);
}

TEST_F(ArbeiterTest, WhileLoggedOutRequestsAreTakenAndNothingRuns) {
    konto_neu(false);
    starten();
    zwei_sekunden(1);
    ruhig();
    senden({Anstoss::Jetzt, Anstoss::LoeschenBestaetigt});
    zwei_sekunden(2);
    ruhig();
    EXPECT_TRUE(dienst.anfragen().empty());
    EXPECT_EQ(meldungen(), 0);
    EXPECT_EQ(konto->lage(), Lage{});
}

}  // namespace
}  // namespace kerbo::app
