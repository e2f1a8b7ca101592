// The scheduler: the due rule, what one pass does, its waits and its start.
#include "app/aktualisierung/planer.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <stop_token>

#include "app/aktualisierung/stand.hpp"
#include "tests/aktualisierung/testgriff.hpp"

namespace kerbo::app {
namespace {

constexpr std::int64_t kleinste = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t groesste = std::numeric_limits<std::int64_t>::max();

TEST(Planer, Faelligkeit) {
    struct Fall {
        std::string_view einstellung;
        std::optional<std::int64_t> letzte;
        std::int64_t jetzt;
        bool faellig;
    };
    const std::int64_t t = 1'700'000'000;
    const Fall faelle[] = {
        {"taeglich", std::nullopt, t, true},
        {"taeglich", t - 86400, t, true},
        {"taeglich", t - 86399, t, false},
        {"woechentlich", t - 604800, t, true},
        {"woechentlich", t - 604799, t, false},
        {"woechentlich", t - 86400, t, false},
        {"taeglich", t + 1, t, true},  // the clock went back
        {"taeglich", t, t, false},
        {"taeglich", kleinste, groesste, true},  // the difference does not fit in 64 bits
        {"taeglich", kleinste, 0, true},
        {"woechentlich", groesste, groesste, false},
        {"manuell", std::nullopt, t, false},
        {"manuell", kleinste, t, false},
        {"Taeglich", std::nullopt, t, false},
        {"taeglich ", std::nullopt, t, false},
        {"", std::nullopt, t, false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.einstellung) + " " + (fall.letzte ? std::to_string(*fall.letzte) : "-") + " " +
                     std::to_string(fall.jetzt));
        EXPECT_EQ(pruefung_faellig(fall.letzte, fall.jetzt, fall.einstellung), fall.faellig);
    }
}

// A pass against a service that cannot be reached: whether it searched shows in the log.
class Durchgang : public ::testing::Test {
  protected:
    Anwendungsgriff griff() { return umgebung.griff("https://127.0.0.1:1", "schluessel"); }
    void vormerken(std::string version) {
        const std::lock_guard sperre(umgebung.lage.sperre);
        umgebung.lage.vorgemerkte_version = std::move(version);
    }
    test::Testumgebung umgebung;
};

TEST_F(Durchgang, OhneVorgemerkteVersion) {
    struct Fall {
        std::string name;
        std::string einstellung;
        std::optional<std::string> datei;  // content of "aktualisierung"; none: no file
        bool sucht;
    };
    const std::int64_t jetzt = 1'700'000'000;
    const Fall faelle[] = {
        {"taeglich ohne Datei", "taeglich", std::nullopt, true},
        {"woechentlich ohne Datei", "woechentlich", std::nullopt, true},
        {"taeglich vor einem Tag", "taeglich", std::to_string(jetzt - 86400), true},
        {"taeglich vor fast einem Tag", "taeglich", std::to_string(jetzt - 86399), false},
        {"Zeit in der Zukunft", "woechentlich", std::to_string(jetzt + 5), true},
        {"keine Zahl", "woechentlich", "gestern", true},
        {"manuell ohne Datei", "manuell", std::nullopt, false},
        {"manuell mit alter Datei", "manuell", "0", false},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::Testumgebung u;
        u.uhr->stellen(jetzt);
        u.einstellung = fall.einstellung;
        auto g = u.griff("https://127.0.0.1:1", "schluessel");
        if (fall.datei) u.ordner.datei("app/aktualisierung", *fall.datei);
        planer_durchgang(g);
        const auto zeilen = u.auf.protokoll();
        EXPECT_EQ(!zeilen.empty(), fall.sucht);
        if (fall.sucht) {
            EXPECT_EQ(zeilen.front(), "aktualisierung suche=fehler art=netz");
        }
        EXPECT_FALSE(u.lage.suche_laeuft.load());
    }
}

TEST_F(Durchgang, OrdnerUnbekanntIstFaellig) {
    auto g = griff();
    g.anwendungsordner = []() -> std::expected<std::filesystem::path, std::string> {
        return std::unexpected("ordner");
    };
    planer_durchgang(g);
    EXPECT_EQ(umgebung.auf.protokoll(), std::vector<std::string>{"aktualisierung suche=fehler art=netz"});
}

TEST_F(Durchgang, VorgemerkteVersion) {
    struct Fall {
        std::string name;
        std::string einstellung;
        test::Nutzerlage nutzer;
        bool installiert;
    };
    const std::unexpected<std::string> fehlt("Abfrage fehlgeschlagen");
    const Fall faelle[] = {
        {"manuell", "manuell", {false, false, false, false, false}, false},
        {"haupt gezeigt", "taeglich", {true, true, false, false, false}, false},
        {"haupt versteckt", "taeglich", {true, false, false, false, false}, true},
        {"haupt minimiert", "woechentlich", {true, true, true, false, false}, true},
        {"haupt nie geoeffnet", "taeglich", {false, true, false, false, false}, true},
        {"Sichtbarkeit unbekannt", "taeglich", {true, fehlt, false, false, false}, true},
        {"nur minimiert unbekannt", "taeglich", {true, true, fehlt, false, false}, false},
        {"Eingabefenster offen", "taeglich", {false, false, false, true, false}, false},
        {"Einfuegung laeuft", "taeglich", {false, false, false, false, true}, false},
        {"unbekannte Einstellung", "stuendlich", {false, false, false, false, false}, true},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        test::Testumgebung u;
        u.einstellung = fall.einstellung;
        u.nutzer = fall.nutzer;
        // The last check is old: a timed check would be due, but a remembered version stops it.
        u.ordner.datei("app/aktualisierung", "0");
        {
            const std::lock_guard sperre(u.lage.sperre);
            u.lage.vorgemerkte_version = "0.3.0";
        }
        auto g = u.griff("https://127.0.0.1:1", "schluessel");
        planer_durchgang(g);
        // The installation searches first; here the search fails, so the version stays remembered.
        EXPECT_EQ(u.auf.protokoll(), fall.installiert ? std::vector<std::string>{"aktualisierung suche=fehler art=netz"}
                                                      : std::vector<std::string>{});
        EXPECT_EQ(gemeldete_version(u.lage), "0.3.0");
    }
}

TEST_F(Durchgang, WartezeitenUndStopp) {
    auto g = griff();
    umgebung.einstellung = "manuell";
    std::stop_source stopp;
    int schlaefe = 0;
    umgebung.uhr->nach_jedem_schlaf([&] {
        if (++schlaefe == 3) stopp.request_stop();
    });
    planer_schleife(g, stopp.get_token());
    using std::chrono::seconds;
    EXPECT_EQ(umgebung.uhr->schlaefe(),
              (std::vector<std::chrono::milliseconds>{seconds(90), seconds(3600), seconds(3600)}));
}

TEST_F(Durchgang, OhneSchluesselKeinPlaner) {
    for (const std::string schluessel : {"", " \n\t ", "\u3000"}) {
        auto g = std::make_shared<Anwendungsgriff>(umgebung.griff("https://127.0.0.1:1", schluessel));
        EXPECT_EQ(planer_starten(g), false);
    }
    EXPECT_TRUE(umgebung.uhr->schlaefe().empty());
}

TEST_F(Durchgang, PlanerLaeuftAufEigenemFaden) {
    // The thread is never joined; it stays in its first wait for good. What it touches lives as long as the
    // process, so the test may end while it still runs.
    struct Meldung {
        std::mutex sperre;
        std::condition_variable gemeldet;
        bool geschlafen = false;
    };
    static auto* const meldung = new Meldung;
    auto uhr = std::make_shared<test::Testuhr>();
    uhr->nach_jedem_schlaf([] {
        std::unique_lock s(meldung->sperre);
        meldung->geschlafen = true;
        meldung->gemeldet.notify_all();
        meldung->gemeldet.wait(s, [] { return false; });
    });
    auto g = std::make_shared<Anwendungsgriff>(griff());
    g->uhr = uhr;
    g->lage = &aktualisierungslage();
    EXPECT_EQ(planer_starten(g), true);
    std::unique_lock s(meldung->sperre);
    ASSERT_TRUE(meldung->gemeldet.wait_for(s, std::chrono::seconds(30), [] { return meldung->geschlafen; }));
    EXPECT_EQ(uhr->schlaefe().front(), std::chrono::seconds(90));
}

}  // namespace
}  // namespace kerbo::app
