// Minisign keys and signatures: both forms from our test signer and from the minisign tool, tampered ones,
// and the leniency and strictness of the text forms.
#include "app/aktualisierung/minisign.hpp"

#include <gtest/gtest.h>

#include "tests/aktualisierung/signierer.hpp"
#include "tests/gemeinsam/prozess.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

using test::Signierart;

// Reads key and signature and verifies them over the bytes, as the updater does.
std::expected<void, Signaturfehler> pruefen(std::string_view schluessel_text, std::string_view signatur_text,
                                            std::string_view daten) {
    const auto schluessel = schluessel_lesen(schluessel_text);
    if (!schluessel) return std::unexpected(schluessel.error());
    const auto signatur = signatur_lesen(signatur_text);
    if (!signatur) return std::unexpected(signatur.error());
    Hashstrom hash;
    // In pieces, as a download arrives.
    for (std::size_t i = 0; i < daten.size(); i += 7) hash.hinzufuegen(daten.substr(i, 7));
    return signatur_pruefen(*schluessel, *signatur, hash.abschliessen(), daten);
}

TEST(Minisign, BeideFormenUndManipulationen) {
    const auto schluessel = test::schluessel_erzeugen("ID-12345");
    const auto fremd = test::schluessel_erzeugen("fremd-id");
    const auto fremd_gleiche_kennung = test::schluessel_erzeugen("ID-12345");
    const std::string daten = "MZ das Installationsprogramm";
    std::string gekippt = daten;
    gekippt[5] ^= 0x01;

    struct Fall {
        std::string name;
        std::string signatur;
        std::string daten;
        std::optional<Signaturfehler> fehler;
    };
    Signierart alt;
    alt.vorgehasht = false;
    Signierart crlf;
    crlf.zeilenende = "\r\n";
    Signierart bearbeitet;
    bearbeitet.signierter_kommentar = "timestamp:1\tversion:0.3.0";
    bearbeitet.vertraut = "timestamp:1\tversion:0.4.0";
    const std::string gueltig = test::signaturtext(schluessel, daten);
    const Fall faelle[] = {
        {"vorgehasht", gueltig, daten, std::nullopt},
        {"alte Form", test::signaturtext(schluessel, daten, alt), daten, std::nullopt},
        {"CRLF", test::signaturtext(schluessel, daten, crlf), daten, std::nullopt},
        {"Leerraum um den Text", " \t\r\n" + gueltig + "\r\n ", daten, std::nullopt},
        {"ohne letzten Zeilenumbruch",
         test::base64(
             test::signaturdatei(schluessel, daten).substr(0, test::signaturdatei(schluessel, daten).size() - 1)),
         daten, std::nullopt},
        {"gekipptes Byte", gueltig, gekippt, Signaturfehler::ungueltig},
        {"gekipptes Byte alte Form", test::signaturtext(schluessel, daten, alt), gekippt, Signaturfehler::ungueltig},
        {"bearbeiteter vertrauter Kommentar", test::signaturtext(schluessel, daten, bearbeitet), daten,
         Signaturfehler::ungueltig},
        {"fremder Schluessel", test::signaturtext(fremd, daten), daten, Signaturfehler::kennung},
        {"fremder Schluessel mit gleicher Kennung", test::signaturtext(fremd_gleiche_kennung, daten), daten,
         Signaturfehler::ungueltig},
        {"base64-Variante ohne Auffuellung", gueltig.substr(0, gueltig.find('=')), daten,
         gueltig.find('=') == std::string::npos ? std::nullopt : std::optional(Signaturfehler::kodierung)},
        {"Leerzeichen mitten im Text", gueltig.substr(0, 20) + " " + gueltig.substr(20), daten,
         Signaturfehler::kodierung},
        {"URL-sicheres Alphabet",
         [&] {
             std::string t = gueltig;
             for (char& z : t) z = z == '+' ? '-' : z == '/' ? '_' : z;
             return t;
         }(),
         daten,
         gueltig.find_first_of("+/") == std::string::npos ? std::nullopt : std::optional(Signaturfehler::kodierung)},
        {"kein Text nach dem Dekodieren", test::base64("\xff\xfe untrusted"), daten, Signaturfehler::kodierung},
        {"drei Zeilen", test::base64("untrusted comment: x\nabc\ntrusted comment: y\n"), daten, Signaturfehler::format},
        {"ohne trusted comment", test::base64([&] {
             std::string d = test::signaturdatei(schluessel, daten);
             d.replace(d.find("trusted comment: ", 10), 17, "comment: ");
             return d;
         }()),
         daten, Signaturfehler::format},
        {"unbekannter Algorithmus", test::base64([&] {
             std::string d = test::signaturdatei(schluessel, daten);
             const std::size_t a = d.find('\n') + 1;
             const std::size_t e = d.find('\n', a);
             std::string roh(74, '\0');
             std::size_t n = 0;
             sodium_base642bin(reinterpret_cast<unsigned char*>(roh.data()), roh.size(), d.data() + a, e - a, nullptr,
                               &n, nullptr, sodium_base64_VARIANT_ORIGINAL);
             roh[1] = 'X';
             return d.substr(0, a) + test::base64(roh) + d.substr(e);
         }()),
         daten, Signaturfehler::format},
        {"leerer Text", "", daten, Signaturfehler::format},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto ergebnis = pruefen(test::schluesseltext(schluessel), fall.signatur, fall.daten);
        if (fall.fehler) {
            ASSERT_FALSE(ergebnis);
            EXPECT_EQ(ergebnis.error(), *fall.fehler);
        } else {
            EXPECT_TRUE(ergebnis);
        }
    }
}

TEST(Minisign, SchluesselText) {
    const auto schluessel = test::schluessel_erzeugen();
    const std::string datei = test::schluesseldatei(schluessel);
    EXPECT_TRUE(schluessel_lesen("  " + test::schluesseltext(schluessel) + "\n"));
    std::string crlf = datei;
    crlf.replace(crlf.find('\n'), 1, "\r\n");
    EXPECT_TRUE(schluessel_lesen(test::base64(crlf)));
    // A key of 152 characters, as the program holds it.
    EXPECT_EQ(test::schluesseltext(schluessel).size(), 152u) << "two lines of a minisign public key";
    EXPECT_EQ(schluessel_lesen("").error(), Signaturfehler::format);
    EXPECT_EQ(schluessel_lesen(test::base64("untrusted comment: x\n")).error(), Signaturfehler::format);
    EXPECT_EQ(schluessel_lesen(test::base64("comment: x\n" + datei.substr(datei.find('\n') + 1))).error(),
              Signaturfehler::format);
    EXPECT_EQ(schluessel_lesen(test::base64("untrusted comment: x\nRWQ=\n")).error(), Signaturfehler::format);
    EXPECT_EQ(schluessel_lesen(test::schluesseltext(schluessel) + "!").error(), Signaturfehler::kodierung);
}

TEST(Minisign, SignierteVersion) {
    struct Fall {
        std::string_view vertraut;
        std::optional<std::string_view> version;
    };
    const Fall faelle[] = {
        {"timestamp:1\tfile:x\tversion:0.3.0", "0.3.0"},
        {"version:v0.3.0", "v0.3.0"},
        {"version:0.3.0\tversion:0.4.0", "0.3.0"},
        {"timestamp:1\tfile:version:0.3.0", std::nullopt},
        {"timestamp:1 version:0.3.0", std::nullopt},
        {"timestamp:1\tfile:x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.vertraut);
        EXPECT_EQ(signierte_version(fall.vertraut), fall.version);
    }
}

// The minisign tool's own signatures of both forms verify.
TEST(Minisign, SignaturenDesWerkzeugs) {
    const std::filesystem::path minisign = "/usr/bin/minisign";
    ASSERT_TRUE(std::filesystem::exists(minisign)) << "scripts/setup installs minisign";
    test::TempOrdner ordner;
    const auto daten = ordner.datei("setup.exe", "MZ vom Werkzeug signiert");
    const auto pub = ordner / "schluessel.pub";
    const auto sec = ordner / "schluessel.sec";
    ASSERT_EQ(test::programm_ausfuehren(minisign, {"-G", "-W", "-p", pub.string(), "-s", sec.string()}).code, 0);
    struct Fall {
        std::string name;
        std::vector<std::string> zusatz;
    };
    const Fall faelle[] = {{"vorgehasht", {}}, {"alte Form", {"-l"}}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto sig = ordner / ("signatur-" + std::to_string(fall.zusatz.size()));
        std::vector<std::string> argumente{
            "-S", "-s", sec.string(), "-m", daten.string(), "-x", sig.string(), "-t", "timestamp:1\tversion:0.3.0"};
        argumente.insert(argumente.end(), fall.zusatz.begin(), fall.zusatz.end());
        const auto lauf = test::programm_ausfuehren(minisign, argumente);
        ASSERT_EQ(lauf.code, 0) << lauf.fehler;
        const auto signatur = signatur_lesen(test::base64(test::datei_inhalt(sig)));
        ASSERT_TRUE(signatur);
        EXPECT_EQ(signatur->vorgehasht, fall.zusatz.empty());
        EXPECT_EQ(signierte_version(signatur->vertraut), "0.3.0");
        EXPECT_TRUE(pruefen(test::base64(test::datei_inhalt(pub)), test::base64(test::datei_inhalt(sig)),
                            test::datei_inhalt(daten)));
        EXPECT_FALSE(
            pruefen(test::base64(test::datei_inhalt(pub)), test::base64(test::datei_inhalt(sig)), "MZ anders"));
    }
}

}  // namespace
}  // namespace kerbo::app
