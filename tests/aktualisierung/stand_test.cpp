// The update status's JSON form, the error texts, the last-check file and the flag's ownership.
#include "app/aktualisierung/stand.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "kern/json_voll.hpp"
#include "kern/sprache.hpp"
#include "tests/aktualisierung/testgriff.hpp"

namespace kerbo::app {
namespace {

TEST(Stand, StatusAlsJson) {
    struct Fall {
        AktualisierungStand stand;
        std::string_view json;
    };
    const Fall faelle[] = {
        {{"aus", std::nullopt, std::nullopt}, R"({"stand":"aus","version":null,"gesucht":null})"},
        {{"aktuell", std::nullopt, 1700000000}, R"({"stand":"aktuell","version":null,"gesucht":1700000000})"},
        {{"verfuegbar", "0.3.0-rc.1", -5}, R"({"stand":"verfuegbar","version":"0.3.0-rc.1","gesucht":-5})"},
        {{"aktuell", std::nullopt, std::numeric_limits<std::int64_t>::min()},
         R"({"stand":"aktuell","version":null,"gesucht":-9223372036854775808})"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.json);
        EXPECT_EQ(status_als_json(fall.stand), fall.json);
    }
}

TEST(Stand, Fehlertexte) {
    struct Fall {
        std::string_view sprache;
        std::string code;
        std::string_view text;
    };
    const std::string_view netz_de =
        "Die Suche nach einer neuen Fassung ist fehlgeschlagen. Prüfe die Verbindung und versuche es später noch "
        "einmal.";
    const Fall faelle[] = {
        {"de", "netz", netz_de},
        {"de", "adresse", netz_de},
        {"de", "bau", netz_de},
        {"de", "ordner", netz_de},
        {"de", "signaturx", netz_de},
        {"de", "Signatur", netz_de},
        {"de", "", netz_de},
        {"de", "signatur", "Die neue Fassung wurde nicht installiert: Ihre Signatur ist ungültig."},
        {"de", "laeuft", "Es läuft bereits eine Suche."},
        {"en", "laeuft", "A check is already running."},
        {"en", "netz", "Checking for a new version failed. Check your connection and try again later."},
        {"en", "signatur", "The new version was not installed: its signature is invalid."},
        {"fr", "laeuft", "Une recherche est déjà en cours."},
        {"fr", "signatur", "La nouvelle version n’a pas été installée : sa signature n’est pas valide."},
        {"fr", "netz", "La recherche d’une nouvelle version a échoué. Vérifie la connexion et réessaie plus tard."},
        {"it", "laeuft", "È già in corso una ricerca."},
        {"it", "signatur", "La nuova versione non è stata installata: la firma non è valida."},
        {"it", "netz",
         "La ricerca di una nuova versione non è riuscita. Controlla la connessione e riprova più tardi."},
    };
    const std::string vorher(kern::aktuelle_sprache());
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.sprache) + " " + fall.code);
        kern::sprache_setzen(fall.sprache);
        EXPECT_EQ(aktualisierung_fehlertext(fall.code), fall.text);
    }
    kern::sprache_setzen(vorher);
}

TEST(Stand, LetzteSucheLesen) {
    struct Fall {
        std::optional<std::string> inhalt;
        std::optional<std::int64_t> zeit;
    };
    const Fall faelle[] = {
        {" 42\n", 42},
        {"\u00a0\u200342\u2029", 42},  // Unicode white space
        {"+5", 5},
        {"-5", -5},
        {"0", 0},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"\xff"
         "1",
         std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.inhalt.value_or("(keine Datei)"));
        test::TempOrdner ordner;
        if (fall.inhalt) ordner.datei("aktualisierung", *fall.inhalt);
        EXPECT_EQ(letzte_suche_lesen(ordner.pfad()), fall.zeit);
    }
    // A folder in place of the file, and a folder below a regular file.
    test::TempOrdner ordner;
    std::filesystem::create_directories(ordner / "aktualisierung");
    EXPECT_EQ(letzte_suche_lesen(ordner.pfad()), std::nullopt);
    ordner.datei("datei", "x");
    EXPECT_EQ(letzte_suche_lesen(ordner / "datei"), std::nullopt);
}

TEST(Stand, LetzteSucheSchreiben) {
    test::TempOrdner ordner;
    ordner.datei("aktualisierung", "1234567890123 alter Inhalt, laenger als der neue");
    ASSERT_TRUE(letzte_suche_schreiben(ordner.pfad(), -17));
    EXPECT_EQ(test::datei_inhalt(ordner / "aktualisierung"), "-17");
    ASSERT_TRUE(letzte_suche_schreiben(ordner.pfad(), 1700000000));
    EXPECT_EQ(test::datei_inhalt(ordner / "aktualisierung"), "1700000000");
    EXPECT_FALSE(std::filesystem::exists(ordner / "aktualisierung.neu"));
    ordner.datei("datei", "x");
    EXPECT_FALSE(letzte_suche_schreiben(ordner / "datei", 1));
}

TEST(Stand, FlaggeGehoertIhremHalter) {
    std::atomic<bool> flagge{false};
    {
        auto erste = Suchflagge::nehmen(flagge);
        ASSERT_TRUE(erste);
        EXPECT_TRUE(flagge.load());
        // Someone else finds it set, gives up and leaves it set.
        EXPECT_FALSE(Suchflagge::nehmen(flagge));
        EXPECT_TRUE(flagge.load());
        auto verschoben = std::move(*erste);
        erste.reset();
        EXPECT_TRUE(flagge.load()) << "a moved-from holder clears nothing";
    }
    EXPECT_FALSE(flagge.load());
    auto zweite = Suchflagge::nehmen(flagge);
    ASSERT_TRUE(zweite);
    zweite->freigeben();
    EXPECT_FALSE(flagge.load());
    flagge = true;
    zweite.reset();
    EXPECT_TRUE(flagge.load()) << "released once, the holder never clears again";
}

// With the key empty after trimming, updates are off: nothing is searched, installed or flagged.
TEST(Stand, OhneSchluesselAus) {
    test::Testumgebung u;
    auto g = u.griff("https://127.0.0.1:1", " \n");
    EXPECT_EQ(aktualisierung_sicht(g), R"({"stand":"aus","version":null,"gesucht":null})");
    u.ordner.datei("app/aktualisierung", "1700000000");
    EXPECT_EQ(aktualisierung_sicht(g), R"({"stand":"aus","version":null,"gesucht":1700000000})");
    EXPECT_EQ(aktualisierung_suchen(g), R"({"stand":"aus","version":null,"gesucht":null})");
    EXPECT_EQ(aktualisierung_installieren(g), false);
    u.lage.suche_laeuft = true;
    EXPECT_EQ(laden_und_installieren(g), false);
    EXPECT_TRUE(u.lage.suche_laeuft.load());
    EXPECT_TRUE(u.auf.protokoll().empty());
    g.anwendungsordner = []() -> std::expected<std::filesystem::path, std::string> {
        return std::unexpected("ordner");
    };
    EXPECT_EQ(aktualisierung_sicht(g), R"({"stand":"aus","version":null,"gesucht":null})");
}

TEST(Stand, BereitUndSicht) {
    test::Testumgebung u;
    auto g = u.griff("https://127.0.0.1:1", "schluessel");
    EXPECT_EQ(aktualisierung_bereit(g), kern::Json(nullptr));
    {
        const std::lock_guard sperre(u.lage.sperre);
        u.lage.vorgemerkte_version = "0.3.0";
    }
    EXPECT_EQ(aktualisierung_bereit(g), kern::Json("0.3.0"));
    EXPECT_EQ(aktualisierung_sicht(g), R"({"stand":"aktuell","version":null,"gesucht":null})");
    EXPECT_EQ(gemeldete_version(), std::nullopt) << "the process's own cell is untouched";
}

}  // namespace
}  // namespace kerbo::app
