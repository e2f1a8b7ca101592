// Device login and logout against the account service's model on loopback, with the simulated clock: the poller's
// pace and deadline, every outcome, superseded and cancelled logins, the completion and its sync state, logout and
// the local logout. Pollers run on threads the fixture joins.
#include "app/konto/konto/anmeldung.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <sstream>
#include <thread>

#include "app/konto/dienst/endpunkte.hpp"
#include "app/speicher/programm.hpp"
#include "app/speicher/protokoll.hpp"
#include "plattform/sim/welt.hpp"
#include "tests/gemeinsam/kontodienst.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"
#include "tests/konto/ausgabe.hpp"
#include "tests/konto/dienst/dienstumgebung.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Antwort;

constexpr const char* anna = "anna@example.org";
constexpr const char* abholen = "/api/app/v1/geraet/abholen";

// The simulated credential store, with a hook that runs while a token is being stored: the moment a cancel or
// a newer login can slip in.
class Spion final : public plattform::Schluesselbund {
  public:
    explicit Spion(std::shared_ptr<plattform::Schluesselbund> innen) : innen_(std::move(innen)) {}
    std::expected<std::string, plattform::Schluesselfehler> lesen(std::string_view d, std::string_view b) override {
        return innen_->lesen(d, b);
    }
    std::expected<void, plattform::Schluesselfehler> schreiben(std::string_view d, std::string_view b,
                                                               std::string_view g) override {
        auto ergebnis = innen_->schreiben(d, b, g);
        if (beim_schreiben) beim_schreiben();
        return ergebnis;
    }
    std::expected<void, plattform::Schluesselfehler> loeschen(std::string_view d, std::string_view b) override {
        return innen_->loeschen(d, b);
    }
    std::function<void()> beim_schreiben;

  private:
    std::shared_ptr<plattform::Schluesselbund> innen_;
};

class AnmeldungTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("LOCALAPPDATA", (ordner / "lokal").c_str(), 1);
        protokoll_schalten(true);
        test::proxies_leeren();
        welt->blockierend(true);
    }
    void TearDown() override {
        faeden_beenden();
        protokoll_schalten(false);
        ::unsetenv("LOCALAPPDATA");
    }

    std::shared_ptr<Konto> konto_neu(const fs::path& datenordner) {
        Kontoumgebung umgebung;
        umgebung.dienst = test::zugang_zu(dienst);
        umgebung.uhr = welt;
        umgebung.faden_starten = [this](std::function<void()> koerper) {
            std::lock_guard sperre(faeden_sperre);
            faeden.emplace_back([this, koerper = std::move(koerper)] {
                koerper();
                std::lock_guard ende(faeden_sperre);
                ++beendet;
                faeden_signal.notify_all();
            });
        };
        auto konto = Konto::konto_neu(datenordner, MerkmalSpeicher(spion), std::move(umgebung));
        konto->konto_rueckruf_setzen([this] { ++meldungen; });
        kontos.push_back(konto);
        return konto;
    }
    std::shared_ptr<Konto> konto_neu() { return konto_neu(ordner / "daten"); }

    // Waits until that many pollers have ended by themselves.
    bool beendet_warten(std::size_t anzahl) {
        std::unique_lock sperre(faeden_sperre);
        return faeden_signal.wait_for(sperre, 20s, [&] { return beendet >= anzahl; });
    }
    // Ends every poller: their logins go, time runs on by itself, and each thread is joined.
    void faeden_beenden() {
        for (const auto& konto : kontos) konto_anmeldung_abbrechen(*konto);
        welt->blockierend(false);
        welt->vorruecken(24h);
        std::vector<std::thread> alle;
        {
            std::lock_guard sperre(faeden_sperre);
            alle.swap(faeden);
        }
        for (std::thread& faden : alle) faden.join();
        welt->blockierend(true);
    }
    std::size_t gestartet() {
        std::lock_guard sperre(faeden_sperre);
        return faeden.size();
    }
    void schlafend(std::size_t anzahl = 1) { ASSERT_TRUE(welt->auf_schlaefer_warten(anzahl, 20s)); }

    std::vector<test::Anfrage> anfragen_an(const std::string& pfad) const {
        std::vector<test::Anfrage> treffer;
        for (test::Anfrage& anfrage : dienst.anfragen()) {
            if (anfrage.pfad == pfad) treffer.push_back(std::move(anfrage));
        }
        return treffer;
    }
    // The sleeps of the clock since the entry `ab`, in milliseconds.
    std::vector<long> schlafzeiten(std::size_t ab = 0) const {
        std::vector<long> zeiten;
        const auto zeilen = welt->zeitleiste();
        for (std::size_t i = ab; i < zeilen.size(); ++i) {
            const auto stelle = zeilen[i].find(" schlafen ");
            if (stelle != std::string::npos) zeiten.push_back(std::stol(zeilen[i].substr(stelle + 10)));
        }
        return zeiten;
    }
    std::vector<std::string> protokoll() const {
        std::vector<std::string> zeilen;
        std::istringstream text(protokolltext());
        for (std::string zeile; std::getline(text, zeile);) zeilen.push_back(zeile.substr(zeile.find(' ', 11) + 1));
        return zeilen;
    }
    std::string protokolltext() const {
        const fs::path datei = ordner / "lokal" / "kerbo" / "logs" / "kerbo.log";
        return fs::exists(datei) ? test::datei_inhalt(datei) : "";
    }
    void protokoll_leeren() const { fs::remove_all(ordner / "lokal"); }
    std::optional<std::string> gespeichert() const {
        auto merkmal = welt->lesen(anwendungskennung, merkmal_benutzer);
        return merkmal ? std::optional(*merkmal) : std::nullopt;
    }
    std::string benutzercode() const { return konten.letzter_benutzercode().value_or("?"); }

    test::TempOrdner ordner;
    std::shared_ptr<plattform::sim::Welt> welt = plattform::sim::Welt::neu();
    std::shared_ptr<Spion> spion = std::make_shared<Spion>(welt->schluesselbund());
    test::Testdienst dienst;
    test::Kontodienst konten{dienst, [w = welt] { return w->jetzt(); }};
    std::atomic<int> meldungen{0};

    std::mutex faeden_sperre;
    std::condition_variable faeden_signal;
    std::vector<std::thread> faeden;
    std::size_t beendet = 0;
    std::vector<std::shared_ptr<Konto>> kontos;
};

TEST_F(AnmeldungTest, ALoginByCodeFromTheStartToTheToken) {
    const auto konto = konto_neu();
    auto [sender, empfaenger] = anstosskanal_neu();
    konto->anstoss_sender_setzen(sender);

    const auto sicht = anmeldung_starten(konto, "kerbo");
    ASSERT_TRUE(sicht) << sicht.error();
    EXPECT_EQ(*sicht, (AnmeldungSicht{benutzercode(), 600, std::nullopt}));
    EXPECT_EQ(anmeldung_sicht(*konto), *sicht);
    const auto starts = anfragen_an("/api/app/v1/geraet/start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].koerper, "{\n  \"name\": \"kerbo\",\n  \"plattform\": \"windows\"\n}");
    EXPECT_EQ(starts[0].geraet, std::nullopt);

    // The first poll comes one interval after the start.
    schlafend();
    EXPECT_TRUE(anfragen_an(abholen).empty());
    welt->vorruecken(5s);
    ASSERT_TRUE(dienst.auf_anfragen_warten(2));
    schlafend();
    EXPECT_EQ(meldungen, 0);
    EXPECT_EQ(anmeldung_sicht(*konto), (AnmeldungSicht{benutzercode(), 595, std::nullopt}));

    ASSERT_TRUE(konten.bestaetigen(benutzercode(), anna));
    welt->vorruecken(5s);
    ASSERT_TRUE(beendet_warten(1));

    const auto merkmale = konten.merkmale(anna);
    ASSERT_EQ(merkmale.size(), 1u);
    EXPECT_EQ(konto->merkmal(), merkmale[0]);
    EXPECT_EQ(gespeichert(), merkmale[0]);
    EXPECT_EQ(konto->anmeldung(), std::nullopt);
    EXPECT_EQ(konto->ablage_kopieren().konto_adresse, anna);
    EXPECT_EQ(Konto::konto_neu(ordner / "daten", MerkmalSpeicher(spion))->ablage_kopieren().konto_adresse, anna);
    EXPECT_EQ(konto->lage(), Lage{});
    EXPECT_EQ(meldungen, 1);
    EXPECT_EQ(empfaenger.sofort(), Anstoss::Jetzt);
    EXPECT_EQ(empfaenger.sofort(), std::nullopt);
    EXPECT_EQ(schlafzeiten(), (std::vector<long>{5000, 5000}));
    for (const test::Anfrage& abfrage : anfragen_an(abholen)) {
        EXPECT_TRUE(abfrage.koerper.starts_with("{\n  \"geraetecode\": \"")) << abfrage.koerper;
        EXPECT_EQ(abfrage.geraet, std::nullopt);
    }
    EXPECT_EQ(protokoll(), (std::vector<std::string>{"konto anmeldung=begonnen", "konto anmeldung=verbunden"}));
    const auto geraetecode = kern::json_lesen(anfragen_an(abholen)[0].koerper)->at("geraetecode").get<std::string>();
    for (const std::string& geheim : {merkmale[0], geraetecode, benutzercode()}) {
        EXPECT_EQ(protokolltext().find(geheim), std::string::npos) << geheim;
    }

    // The linked device now speaks for the account.
    DienstVerbindung verbindung = konto->dienst_fuer_konto();
    const auto konto_ich = ich(verbindung);
    ASSERT_TRUE(konto_ich);
    EXPECT_EQ(konto_ich->konto_adresse, anna);
    EXPECT_EQ(dienst.anfragen().back().geraet, merkmale[0]);
}

TEST_F(AnmeldungTest, IntervalAndLifetimeAreKeptWithinBounds) {
    struct Fall {
        std::uint64_t intervall;
        std::uint64_t ablauf;
        long schlaf_ms;
        std::uint64_t rest_sek;
    };
    const Fall faelle[] = {
        {0, 10, 5000, 60},     {4, 59, 5000, 60},     {5, 60, 5000, 60},        {7, 100, 7000, 100},
        {60, 600, 60000, 600}, {61, 601, 60000, 600}, {1000, 3600, 60000, 600},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::to_string(fall.intervall) + " " + std::to_string(fall.ablauf));
        konten.start_vorgeben(fall.intervall, fall.ablauf);
        const auto konto = konto_neu(ordner / std::to_string(fall.intervall));
        const auto sicht = anmeldung_starten(konto, "kerbo");
        ASSERT_TRUE(sicht);
        EXPECT_EQ(sicht->rest_sek, fall.rest_sek);
        schlafend();
        EXPECT_EQ(schlafzeiten().back(), fall.schlaf_ms);
        faeden_beenden();
    }
}

TEST_F(AnmeldungTest, TheRestCountsWholeSecondsDown) {
    konten.start_vorgeben(60, 600);
    const auto konto = konto_neu();
    ASSERT_TRUE(anmeldung_starten(konto, "kerbo"));
    schlafend();
    welt->vorruecken(1500ms);
    EXPECT_EQ(anmeldung_sicht(*konto)->rest_sek, 598u);
    welt->vorruecken(58000ms);
    EXPECT_EQ(anmeldung_sicht(*konto)->rest_sek, 540u);
}

TEST_F(AnmeldungTest, TheDeadlineIsReachedAtItsInstant) {
    konten.start_vorgeben(60, 60);
    const auto konto = konto_neu();
    ASSERT_TRUE(anmeldung_starten(konto, "kerbo"));
    const std::string erster_code = benutzercode();
    schlafend();
    welt->vorruecken(60s);
    ASSERT_TRUE(beendet_warten(1));
    EXPECT_TRUE(anfragen_an(abholen).empty());
    EXPECT_EQ(anmeldung_sicht(*konto), (AnmeldungSicht{erster_code, 0, "abgelaufen"}));
    EXPECT_EQ(protokoll(),
              (std::vector<std::string>{"konto anmeldung=begonnen", "konto anmeldung=beendet grund=abgelaufen"}));
    EXPECT_EQ(meldungen, 1);

    // An ended login stays visible until a new one replaces it.
    const auto neu = anmeldung_starten(konto, "kerbo");
    ASSERT_TRUE(neu);
    EXPECT_NE(neu->benutzercode, erster_code);
    EXPECT_EQ(anmeldung_sicht(*konto)->ausgang, std::nullopt);
}

TEST_F(AnmeldungTest, EveryPollOutcomeEndsTheLoginWithItsReason) {
    struct Fall {
        std::string name;
        std::function<void(const std::string& benutzercode)> dienst_tut;
        std::string ausgang;
    };
    const auto antwort = [this](Antwort a) {
        return [this, a](const std::string&) { dienst.stoerung({"POST", abholen, a}); };
    };
    const auto mit_merkmal = [this](std::string merkmal) {
        return [this, merkmal](const std::string& code) { konten.bestaetigen(code, anna, merkmal); };
    };
    const Fall faelle[] = {
        {"the user refuses", [this](const std::string& code) { konten.ablehnen(code); }, "abgelehnt"},
        {"the code expires", [this](const std::string& code) { konten.ablaufen_lassen(code); }, "abgelaufen"},
        {"another 400 code", antwort(Antwort::json(400, R"({"fehler":"seltsam"})")), "abgelaufen"},
        {"a 400 without code", antwort(Antwort::json(400, "")), "abgelaufen"},
        {"410", antwort(Antwort::json(410, R"({"fehler":"weg"})")), "dienst_410_weg"},
        {"500", antwort(Antwort::json(500, "")), "dienst_500_unbekannt"},
        {"404", antwort(Antwort::json(404, "")), "nicht_gefunden"},
        {"401", antwort(Antwort::json(401, R"({"fehler":"nicht_angemeldet"})")), "nicht_angemeldet"},
        {"a redirect", antwort(Antwort::weiterleitung(302, "/anderswo")), "dienst_302_weiterleitung"},
        {"an unreadable answer", antwort(Antwort::json(200, "{}")), "dienst_200_antwort"},
        {"a token with a blank", mit_merkmal("a b"), "dienst_200_antwort"},
        {"an empty token", mit_merkmal(""), "dienst_200_antwort"},
        {"a token with a line break", mit_merkmal("a\r\nKerbo-Geraet: b"), "dienst_200_antwort"},
    };
    std::size_t ende = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        protokoll_leeren();
        meldungen = 0;
        const auto konto = konto_neu(ordner / fall.name);
        ASSERT_TRUE(anmeldung_starten(konto, "kerbo"));
        schlafend();
        fall.dienst_tut(benutzercode());
        welt->vorruecken(5s);
        ASSERT_TRUE(beendet_warten(++ende));
        EXPECT_EQ(anmeldung_sicht(*konto), (AnmeldungSicht{benutzercode(), 595, fall.ausgang}));
        EXPECT_EQ(protokoll(), (std::vector<std::string>{"konto anmeldung=begonnen",
                                                         "konto anmeldung=beendet grund=" + fall.ausgang}));
        EXPECT_EQ(meldungen, 1);
        EXPECT_FALSE(konto->ist_angemeldet());
        EXPECT_EQ(gespeichert(), std::nullopt);
    }
}

TEST_F(AnmeldungTest, AnUnreachableOrBusyServiceIsPolledUntilTheDeadline) {
    struct Fall {
        std::string name;
        test::Stoerung::Art stoerung;
    };
    const Fall faelle[] = {
        {"connections close", test::Schliessen::vor_aenderung},
        {"too many requests", Antwort::json(429, R"({"fehler":"langsamer"})")},
    };
    konten.start_vorgeben(5, 60);
    std::size_t ende = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        protokoll_leeren();
        dienst.stoerung({"POST", abholen, fall.stoerung, 1, 0});
        const std::size_t vorher = anfragen_an(abholen).size();
        const std::size_t zeitleiste = welt->zeitleiste().size();
        const auto konto = konto_neu(ordner / fall.name);
        welt->blockierend(false);
        ASSERT_TRUE(anmeldung_starten(konto, "kerbo"));
        ASSERT_TRUE(beendet_warten(++ende));
        welt->blockierend(true);
        EXPECT_EQ(anfragen_an(abholen).size() - vorher, 11u);
        EXPECT_EQ(schlafzeiten(zeitleiste), std::vector<long>(12, 5000));
        EXPECT_EQ(anmeldung_sicht(*konto)->ausgang, "abgelaufen");
        EXPECT_EQ(protokoll().back(), "konto anmeldung=beendet grund=abgelaufen");
    }
}

TEST_F(AnmeldungTest, SlowerDoublesTheIntervalUpTo60Seconds) {
    struct Fall {
        std::uint64_t intervall;
        std::chrono::seconds abstand;  // the service wants at least this much between two polls
        std::vector<long> schlaf_ms;
    };
    const Fall faelle[] = {
        {5, 21s, {5000, 10000, 20000, 40000, 40000}},
        {40, 50s, {40000, 60000, 60000}},
        {60, 61s, {60000, 60000, 60000}},
    };
    std::size_t ende = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.intervall);
        konten.start_vorgeben(fall.intervall, 600);
        konten.langsamer_ab(fall.abstand);
        const std::size_t zeitleiste = welt->zeitleiste().size();
        const auto konto = konto_neu(ordner / std::to_string(fall.intervall));
        welt->blockierend(false);
        ASSERT_TRUE(anmeldung_starten(konto, "kerbo"));
        ASSERT_TRUE(beendet_warten(++ende));
        welt->blockierend(true);
        const auto zeiten = schlafzeiten(zeitleiste);
        ASSERT_GE(zeiten.size(), fall.schlaf_ms.size());
        EXPECT_EQ(std::vector<long>(zeiten.begin(), zeiten.begin() + static_cast<long>(fall.schlaf_ms.size())),
                  fall.schlaf_ms);
        EXPECT_EQ(anmeldung_sicht(*konto)->ausgang, "abgelaufen");
    }
}

TEST_F(AnmeldungTest, ASecondLoginReplacesTheFirstWhosePollerEndsSilently) {
    const auto konto = konto_neu();
    ASSERT_TRUE(anmeldung_starten(konto, "kerbo"));
    schlafend(1);
    const auto zweite = anmeldung_starten(konto, "kerbo");
    ASSERT_TRUE(zweite);
    schlafend(2);
    EXPECT_EQ(anmeldung_sicht(*konto), *zweite);

    welt->vorruecken(5s);
    ASSERT_TRUE(beendet_warten(1));
    ASSERT_TRUE(dienst.auf_anfragen_warten(3));
    schlafend(1);
    EXPECT_EQ(anfragen_an(abholen).size(), 1u);
    EXPECT_EQ(meldungen, 0);
    EXPECT_EQ(protokoll(), std::vector<std::string>(2, "konto anmeldung=begonnen"));

    ASSERT_TRUE(konten.bestaetigen(zweite->benutzercode, anna));
    welt->vorruecken(5s);
    ASSERT_TRUE(beendet_warten(2));
    EXPECT_TRUE(konto->ist_angemeldet());
}

TEST_F(AnmeldungTest, ATokenForALoginThatIsGoneIsRevoked) {
    struct Fall {
        std::string name;
        bool neue_anmeldung;  // replaced by a newer login instead of cancelled
    };
    const Fall faelle[] = {{"cancelled", false}, {"replaced", true}};
    std::size_t ende = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        meldungen = 0;
        const auto konto = konto_neu(ordner / fall.name);
        ASSERT_TRUE(anmeldung_starten(konto, "kerbo"));
        schlafend();
        ASSERT_TRUE(konten.bestaetigen(benutzercode(), anna));
        // The service is handing out the token while the user cancels or starts anew.
        dienst.stoerung({"POST", abholen, test::Verzoegerung{}});
        const std::size_t gehalten = dienst.anfragen().size();
        welt->vorruecken(5s);
        ASSERT_TRUE(dienst.auf_anfragen_warten(gehalten + 1));
        ASSERT_TRUE(dienst.auf_gehaltene_warten(1));
        std::optional<AnmeldungSicht> neu;
        if (fall.neue_anmeldung) {
            auto gestartet = anmeldung_starten(konto, "kerbo");
            ASSERT_TRUE(gestartet);
            neu = *gestartet;
        } else {
            konto_anmeldung_abbrechen(*konto);
        }
        dienst.freigeben();
        ASSERT_TRUE(beendet_warten(++ende));

        const auto widerrufen = konten.widerrufene();
        ASSERT_FALSE(widerrufen.empty());
        EXPECT_EQ(anfragen_an("/api/app/v1/abmelden").back().geraet, widerrufen.back());
        EXPECT_TRUE(konten.merkmale(anna).empty());
        EXPECT_FALSE(konto->ist_angemeldet());
        EXPECT_EQ(gespeichert(), std::nullopt);
        EXPECT_EQ(anmeldung_sicht(*konto), neu);
        EXPECT_EQ(meldungen, 1);
        faeden_beenden();
        ende = 0;
        {
            std::lock_guard sperre(faeden_sperre);
            beendet = 0;
        }
    }
}

TEST_F(AnmeldungTest, ATokenTheStoreRefusesIsRevokedAndEndsTheLogin) {
    const auto konto = konto_neu();
    ASSERT_TRUE(anmeldung_starten(konto, "kerbo"));
    schlafend();
    ASSERT_TRUE(konten.bestaetigen(benutzercode(), anna));
    welt->schluesselbund_stoeren(true);
    welt->vorruecken(5s);
    ASSERT_TRUE(beendet_warten(1));
    EXPECT_EQ(anmeldung_sicht(*konto), (AnmeldungSicht{benutzercode(), 595, "schluesselbund"}));
    EXPECT_EQ(konten.widerrufene().size(), 1u);
    EXPECT_TRUE(konten.merkmale(anna).empty());
    EXPECT_FALSE(konto->ist_angemeldet());
    EXPECT_EQ(meldungen, 1);
    EXPECT_EQ(protokoll(), std::vector<std::string>{"konto anmeldung=begonnen"});
}

TEST_F(AnmeldungTest, ALoginGoneWhileItsTokenIsStoredLeavesNothingStored) {
    struct Fall {
        std::string name;
        bool neue_anmeldung;
    };
    const Fall faelle[] = {{"cancelled", false}, {"replaced", true}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        meldungen = 0;
        const auto konto = konto_neu(ordner / fall.name);
        const std::uint64_t generation = konto->generation_erhoehen();
        konto->mit_anmeldung([&](std::optional<Anmeldung>& a) { a = Anmeldung{"ALT", std::nullopt, {}, generation}; });
        const Anmeldung neuere{"NEU", std::nullopt, {}, generation + 1};
        spion->beim_schreiben = [&] {
            konto->mit_anmeldung([&](std::optional<Anmeldung>& a) {
                if (fall.neue_anmeldung)
                    a = neuere;
                else
                    a.reset();
            });
        };
        const std::string merkmal = konten.geraet_verbinden(anna);
        anmeldung_abschliessen(*konto, generation, merkmal, anna);
        spion->beim_schreiben = nullptr;

        EXPECT_FALSE(konto->ist_angemeldet());
        EXPECT_EQ(gespeichert(), std::nullopt);
        EXPECT_EQ(konten.konto_von(merkmal), std::nullopt);
        EXPECT_EQ(konto->anmeldung(), fall.neue_anmeldung ? std::optional(neuere) : std::nullopt);
        EXPECT_EQ(konto->ablage_kopieren(), Ablage{});
        EXPECT_EQ(meldungen, 1);
    }
}

TEST_F(AnmeldungTest, CompletionBindsTheSyncStateToTheAccount) {
    Ablage bei_anna;
    bei_anna.konto_adresse = anna;
    bei_anna.bestaetigt = true;
    bei_anna.folge = 7;
    bei_anna.gruppen = {{"g1", "Briefe"}};
    bei_anna.offen = {Offen{"Briefe/a.md", "kein_text"}};
    Ablage ohne_konto;
    ohne_konto.folge = 3;
    const auto frisch = [](const std::string& adresse) {
        Ablage ablage;
        ablage.konto_adresse = adresse;
        return ablage;
    };
    struct Fall {
        std::string name;
        Ablage vorher;
        std::string adresse;
        Ablage nachher;
    };
    const Fall faelle[] = {
        {"the same account keeps everything", bei_anna, anna, bei_anna},
        {"another account starts afresh", bei_anna, "bert@example.org", frisch("bert@example.org")},
        {"a state without account starts afresh", ohne_konto, anna, frisch(anna)},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        protokoll_leeren();
        meldungen = 0;
        // A state file set aside at the start, and a Lage full of the last runs.
        ordner.datei(fs::path(fall.name) / "abgleich.json", "kaputt");
        const auto konto = konto_neu(ordner / fall.name);
        auto [sender, empfaenger] = anstosskanal_neu();
        konto->anstoss_sender_setzen(sender);
        konto->ablage_speichern(fall.vorher);
        konto->lage_erfolg(100);
        konto->lage_loeschen_wartet(3);
        konto->lage_beenden("netz");
        ASSERT_TRUE(konto->lage().stand_beschaedigt);
        const std::uint64_t generation = konto->generation_erhoehen();
        konto->mit_anmeldung([&](std::optional<Anmeldung>& a) { a = Anmeldung{"C", std::nullopt, {}, generation}; });
        protokoll_leeren();

        anmeldung_abschliessen(*konto, generation, "t-1", fall.adresse);
        EXPECT_EQ(konto->merkmal(), "t-1");
        EXPECT_EQ(gespeichert(), "t-1");
        EXPECT_EQ(konto->ablage_kopieren(), fall.nachher);
        EXPECT_EQ(Konto::konto_neu(ordner / fall.name, MerkmalSpeicher(spion))->ablage_kopieren(), fall.nachher);
        EXPECT_EQ(konto->lage(), Lage{});
        EXPECT_EQ(konto->anmeldung(), std::nullopt);
        EXPECT_EQ(protokoll(), std::vector<std::string>{"konto anmeldung=verbunden"});
        EXPECT_EQ(meldungen, 1);
        EXPECT_EQ(empfaenger.sofort(), Anstoss::Jetzt);
        EXPECT_TRUE(dienst.anfragen().empty());
        welt->loeschen(anwendungskennung, merkmal_benutzer);
    }
}

TEST_F(AnmeldungTest, ALinkedDeviceStartsNoLogin) {
    welt->schreiben(anwendungskennung, merkmal_benutzer, "t-1");
    const auto konto = konto_neu();
    EXPECT_EQ(anmeldung_starten(konto, "kerbo"), std::unexpected(std::string("schon_angemeldet")));
    EXPECT_TRUE(dienst.anfragen().empty());
    EXPECT_EQ(konto->anmeldung(), std::nullopt);
    EXPECT_EQ(konto->generation(), 0u);
    EXPECT_EQ(gestartet(), 0u);
    EXPECT_EQ(protokoll(), std::vector<std::string>{});
}

TEST_F(AnmeldungTest, AFailedStartChangesNothing) {
    struct Fall {
        std::string name;
        test::Stoerung::Art stoerung;
        std::string code;
    };
    const Fall faelle[] = {
        {"a service error", Antwort::json(500, R"({"fehler":"wartung"})"), "dienst_500_wartung"},
        {"no answer", test::Schliessen::vor_aenderung, "netz"},
        {"an unreadable answer", Antwort::json(200, R"({"geraetecode":"g"})"), "dienst_200_antwort"},
        {"too many", Antwort::json(429, ""), "zu_viele"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        dienst.stoerung({"POST", "/api/app/v1/geraet/start", fall.stoerung});
        const auto konto = konto_neu(ordner / fall.name);
        EXPECT_EQ(anmeldung_starten(konto, "kerbo"), std::unexpected(fall.code));
        EXPECT_EQ(konto->anmeldung(), std::nullopt);
        EXPECT_EQ(konto->generation(), 0u);
        EXPECT_EQ(gestartet(), 0u);
        EXPECT_EQ(protokoll(), std::vector<std::string>{});
    }
}

TEST_F(AnmeldungTest, TheDeviceNameIsCleanedAndNeverEmpty) {
    struct Fall {
        std::string name;
        std::string gesendet;
    };
    const std::string a63(63, 'a');
    std::string ae70;
    for (int i = 0; i < 70; ++i) ae70 += "\xC3\xA4";
    const Fall faelle[] = {
        {"kerbo", "kerbo"},
        {std::string(70, 'x'), std::string(64, 'x')},
        {ae70, ae70.substr(0, 128)},
        {"", std::string(geraetename_ersatz)},
        {" \t\x01\x7F\xC2\x85 ", std::string(geraetename_ersatz)},
        {"\x01"
         "a\x7F"
         "b\xC2\x85"
         "c\xC2\x9F",
         "abc"},
        {"  Annas Laptop \xE3\x80\x80", "Annas Laptop"},
        {a63 + " b", a63},
        {a63 + "\x01\x02" + "bc", a63 + "b"},
    };
    EXPECT_EQ(geraetename_ersatz, "Linux");
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto konto = konto_neu(ordner / "geraet");
        ASSERT_TRUE(anmeldung_starten(konto, fall.name));
        const auto start = kern::json_lesen(anfragen_an("/api/app/v1/geraet/start").back().koerper);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->at("name").get<std::string>(), fall.gesendet);
        EXPECT_EQ(start->at("plattform").get<std::string>(), "windows");
        faeden_beenden();
    }
}

class AbmeldungTest : public AnmeldungTest {
  protected:
    // A device linked to Anna's account, with its token stored before the start.
    std::shared_ptr<Konto> angemeldet() {
        merkmal = konten.geraet_verbinden(anna);
        welt->schreiben(anwendungskennung, merkmal_benutzer, merkmal);
        auto konto = konto_neu();
        EXPECT_TRUE(konto->ist_angemeldet());
        return konto;
    }
    std::string merkmal;
};

TEST_F(AbmeldungTest, LogoutRemovesTheTokenLocallyAndRevokesIt) {
    struct Fall {
        std::string name;
        std::optional<test::Stoerung::Art> stoerung;
        bool speicher_gestoert;
        std::optional<std::string> fehler;
        bool abgemeldet;
        bool widerrufen;
    };
    const Fall faelle[] = {
        {"the service revokes", std::nullopt, false, std::nullopt, true, true},
        {"the service no longer knows the token", Antwort::json(401, R"({"fehler":"nicht_angemeldet"})"), false,
         std::nullopt, true, false},
        {"the service finds nothing", Antwort::json(404, ""), false, std::nullopt, true, false},
        {"the service is out of reach", test::Schliessen::vor_aenderung, false, "abmelden_offen", true, false},
        {"the service fails", Antwort::json(500, ""), false, "abmelden_offen", true, false},
        {"another 401", Antwort::json(401, R"({"fehler":"gesperrt"})"), false, "abmelden_offen", true, false},
        {"the credential store fails", std::nullopt, true, "schluesselbund_abmelden", false, false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        protokoll_leeren();
        meldungen = 0;
        const auto konto = angemeldet();
        const std::size_t vorher = anfragen_an("/api/app/v1/abmelden").size();
        if (fall.stoerung) dienst.stoerung({"POST", "/api/app/v1/abmelden", *fall.stoerung});
        welt->schluesselbund_stoeren(fall.speicher_gestoert);

        const auto ergebnis = abmeldung_ausfuehren(*konto);
        welt->schluesselbund_stoeren(false);
        EXPECT_EQ(ergebnis.has_value() ? std::nullopt : std::optional(ergebnis.error()), fall.fehler);
        EXPECT_EQ(konto->ist_angemeldet(), !fall.abgemeldet);
        EXPECT_EQ(gespeichert(), fall.abgemeldet ? std::nullopt : std::optional(merkmal));
        EXPECT_EQ(konten.konto_von(merkmal).has_value(), !fall.widerrufen);
        const auto abmeldungen = anfragen_an("/api/app/v1/abmelden");
        EXPECT_EQ(abmeldungen.size() - vorher, fall.abgemeldet ? 1u : 0u);
        if (fall.abgemeldet) {
            EXPECT_EQ(abmeldungen.back().geraet, merkmal);
            EXPECT_EQ(protokoll(), std::vector<std::string>{"konto abmeldung grund=abgemeldet"});
            EXPECT_EQ(meldungen, 1);
        } else {
            EXPECT_EQ(protokoll(), std::vector<std::string>{});
            EXPECT_EQ(meldungen, 0);
        }
        EXPECT_EQ(protokolltext().find(merkmal), std::string::npos);
    }
}

TEST_F(AbmeldungTest, TheTokenIsGoneLocallyBeforeTheServiceHearsOfIt) {
    const auto konto = angemeldet();
    dienst.stoerung({"POST", "/api/app/v1/abmelden", test::Verzoegerung{}});
    auto abmeldung = std::async(std::launch::async, [&] { return abmeldung_ausfuehren(*konto); });
    ASSERT_TRUE(dienst.auf_gehaltene_warten(1));
    EXPECT_FALSE(konto->ist_angemeldet());
    EXPECT_EQ(gespeichert(), std::nullopt);
    EXPECT_EQ(meldungen, 1);
    dienst.freigeben();
    EXPECT_TRUE(abmeldung.get());
    EXPECT_EQ(konten.konto_von(merkmal), std::nullopt);
}

TEST_F(AbmeldungTest, TheLocalLogoutKeepsEverythingButTheToken) {
    struct Fall {
        std::string name;
        bool speicher_gestoert;
        std::vector<std::string> protokoll;
    };
    const Fall faelle[] = {
        {"the store deletes", false, {"konto abmeldung grund=widerrufen"}},
        {"the store fails", true, {"konto abmeldung schluesselbund=fehler", "konto abmeldung grund=widerrufen"}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        protokoll_leeren();
        meldungen = 0;
        const auto konto = angemeldet();
        Ablage ablage;
        ablage.konto_adresse = anna;
        ablage.folge = 4;
        konto->ablage_speichern(ablage);
        konto->lage_beenden("nicht_angemeldet");
        const Anmeldung anmeldung{"C", "abgelaufen", {}, 3};
        konto->mit_anmeldung([&](std::optional<Anmeldung>& a) { a = anmeldung; });
        protokoll_leeren();
        welt->schluesselbund_stoeren(fall.speicher_gestoert);

        lokal_abmelden(*konto, "widerrufen");
        welt->schluesselbund_stoeren(false);
        EXPECT_FALSE(konto->ist_angemeldet());
        EXPECT_EQ(gespeichert(), fall.speicher_gestoert ? std::optional(merkmal) : std::nullopt);
        EXPECT_EQ(konto->ablage_kopieren(), ablage);
        EXPECT_EQ(konto->lage().fehler, "nicht_angemeldet");
        EXPECT_EQ(konto->anmeldung(), anmeldung);
        EXPECT_EQ(protokoll(), fall.protokoll);
        EXPECT_EQ(meldungen, 1);
        EXPECT_TRUE(anfragen_an("/api/app/v1/abmelden").empty());
    }
}

TEST(AnmeldungJson, TheViewAsThePagesReadIt) {
    EXPECT_EQ(kern::json_kompakt(anmeldung_als_json({"BCDF-GHJK", 598, std::nullopt})),
              R"({"benutzercode":"BCDF-GHJK","rest_sek":598,"ausgang":null})");
    EXPECT_EQ(kern::json_kompakt(anmeldung_als_json({"X", 0, "abgelehnt"})),
              R"({"benutzercode":"X","rest_sek":0,"ausgang":"abgelehnt"})");
}

}  // namespace
}  // namespace kerbo::app
