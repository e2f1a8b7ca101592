// The built kerbo program on real folder trees: its output byte for byte, its exit code and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/gemeinsam/prozess.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo {
namespace {

namespace fs = std::filesystem;
using test::datei_inhalt;

constexpr std::string_view aufrufzeile = "Aufruf: kerbo --umschreiben <Basisordner> <Ordner für Sicherungen>\n";
constexpr std::string_view leerer_bericht = "{\n  \"sicherung\": null,\n  \"dateien\": [],\n  \"fehler\": null\n}\n";

// Every file and folder below `ordner` (links left out) with the file contents; "/" for a folder.
std::map<std::string, std::string> baum(const fs::path& ordner) {
    std::map<std::string, std::string> inhalt;
    for (auto it = fs::recursive_directory_iterator(ordner); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), ordner).string();
        if (it->is_symlink())
            inhalt[name] = "->";
        else if (it->is_directory())
            inhalt[name] = "/";
        else
            inhalt[name] = datei_inhalt(it->path());
    }
    return inhalt;
}

std::map<std::string, std::string> ohne_links(std::map<std::string, std::string> inhalt) {
    std::erase_if(inhalt, [](const auto& eintrag) { return eintrag.second == "->"; });
    return inhalt;
}

std::string eintrag(std::string_view datei, std::string_view status, std::string_view hinweis) {
    return "    {\n      \"datei\": \"" + std::string(datei) + "\",\n      \"status\": \"" + std::string(status) +
           "\",\n      \"hinweis\": \"" + std::string(hinweis) + "\"\n    }";
}

std::string bericht(std::string_view sicherung, const std::vector<std::string>& eintraege, std::string_view fehler) {
    std::string text = "{\n  \"sicherung\": " + std::string(sicherung) + ",\n  \"dateien\": [";
    for (std::size_t i = 0; i < eintraege.size(); ++i) text += (i == 0 ? "\n" : ",\n") + eintraege[i];
    text += eintraege.empty() ? "]" : "\n  ]";
    return text + ",\n  \"fehler\": " + std::string(fehler) + "\n}\n";
}

std::string zitiert(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

class Programm : public ::testing::Test {
  protected:
    Programm() {
        fs::create_directories(heim_);
        umgebung_ = {{"HOME", heim_.string()},
                     {"XDG_CONFIG_HOME", (heim_ / "config").string()},
                     {"XDG_STATE_HOME", (heim_ / "state").string()},
                     {"XDG_DATA_HOME", (heim_ / "data").string()},
                     {"LOCALAPPDATA", (heim_ / "lokal").string()},
                     {"USERPROFILE", heim_.string()},
                     {"KERBO_BASIS", ""},
                     // The command line never chooses a language: its messages stay English.
                     {"LANGUAGE", "de"},
                     {"LANG", "de_DE.UTF-8"}};
    }

    test::Lauf kerbo(const std::vector<std::string>& argumente, const fs::path& arbeitsordner = {}) const {
        return test::programm_ausfuehren(KERBO_PROGRAMM, argumente, umgebung_, arbeitsordner);
    }

    // The one backup folder made inside `sicherungen`, named after `name` and a stamp of the run.
    fs::path einzige_sicherung(const fs::path& sicherungen, std::string_view name) const {
        std::vector<fs::path> gefunden;
        for (const auto& e : fs::directory_iterator(sicherungen)) gefunden.push_back(e.path());
        EXPECT_EQ(gefunden.size(), 1u);
        if (gefunden.empty()) return {};
        const std::regex muster(std::string(name) + R"(-\d{8}-\d{6})");
        EXPECT_TRUE(std::regex_match(gefunden[0].filename().string(), muster)) << gefunden[0];
        return gefunden[0];
    }

    void alter_ordner() const {
        ordner_.datei("Texte/Briefe/gruss.md", "---\ntitel: Gruss\nkuerzel: mfg\n---\nMit freundlichen Grüssen\n");
        ordner_.datei("Texte/Briefe/neu.md", "---\ntitle: Neu\nshortcut: nn\n---\nText\n");
        ordner_.datei("Texte/Briefe/kaputt.md", "---\ntitel: K\n---\n\xFF\xFE\n");
        ordner_.datei("Texte/Briefe/.versteckt.md", "---\ntitel: V\n---\n");
        ordner_.datei("Texte/Briefe/anhang.txt", "---\ntitel: T\n---\n");
        ordner_.datei("Texte/Briefe/Unter/tief.md", "---\ntitel: Tief\n---\n");
        ordner_.datei("Texte/Fa\xFFl/y.md", "---\ntitel: Y\n---\n");
        ordner_.datei("Texte/a/w.md", "---\r\n  aktiv :false\r\n---\r\n");
        ordner_.datei("Texte/a b/x.md", "\xEF\xBB\xBF---\nkuerzel: x\ntitle: X\ntitel: alt\n---\n");
        ordner_.datei("Texte/oben.md", "---\ntitel: Oben\n---\n");
        ordner_.datei("Texte/.git/HEAD", "ref");
        fs::create_directory(basis_ / "leer");
        ordner_.datei("aussen/ziel.txt", "draussen");
        fs::create_symlink(ordner_ / "aussen" / "ziel.txt", basis_ / "verknuepft.txt");
    }

    test::TempOrdner ordner_;
    fs::path heim_ = ordner_ / "heim";
    fs::path basis_ = ordner_ / "Texte";
    fs::path sicherungen_ = ordner_ / "Sicherungen";
    std::map<std::string, std::string> umgebung_;
};

TEST_F(Programm, RewritesAfterAFullBackup) {
    alter_ordner();
    const auto vorher = baum(basis_);

    // The base folder with a trailing slash still names the backup after its last name.
    const test::Lauf lauf = kerbo({"--umschreiben", basis_.string() + "/", sicherungen_.string()});

    // A group whose name is not UTF-8 is in the backup but, as in every list of snippets, not rewritten.
    const fs::path sicherung = einzige_sicherung(sicherungen_, "Texte");
    EXPECT_EQ(
        lauf.aus,
        bericht(zitiert(sicherung.string()),
                {eintrag("Briefe/gruss.md", "umgeschrieben", "titel→title, kuerzel→shortcut"),
                 eintrag("Briefe/kaputt.md", "fehler", "nicht lesbar: stream did not contain valid UTF-8"),
                 eintrag("Briefe/neu.md", "unverändert", ""), eintrag("a b/x.md", "umgeschrieben", "kuerzel→shortcut"),
                 eintrag("a/w.md", "umgeschrieben", "aktiv→active")},
                "null"));
    EXPECT_EQ(lauf.fehler, "");
    EXPECT_EQ(lauf.code, 0);

    EXPECT_EQ(baum(sicherung), ohne_links(vorher));
    auto nachher = vorher;
    nachher["Briefe/gruss.md"] = "---\ntitle: Gruss\nshortcut: mfg\n---\nMit freundlichen Grüssen\n";
    nachher["a/w.md"] = "---\r\n  active :false\r\n---\r\n";
    nachher["a b/x.md"] = "\xEF\xBB\xBF---\nshortcut: x\ntitle: X\ntitel: alt\n---\n";
    EXPECT_EQ(baum(basis_), nachher);
}

TEST_F(Programm, NothingToRewriteMakesNoBackup) {
    ordner_.datei("Texte/Briefe/neu.md", "---\ntitle: Neu\n---\n");
    ordner_.datei("Texte/Briefe/ohne.md", "Nur Text");
    const auto vorher = baum(basis_);

    const test::Lauf lauf = kerbo({"--umschreiben", basis_.string(), sicherungen_.string()});

    EXPECT_EQ(
        lauf.aus,
        bericht("null", {eintrag("Briefe/neu.md", "unverändert", ""), eintrag("Briefe/ohne.md", "unverändert", "")},
                "null"));
    EXPECT_EQ(lauf.fehler, "");
    EXPECT_EQ(lauf.code, 0);
    EXPECT_FALSE(fs::exists(sicherungen_));
    EXPECT_EQ(baum(basis_), vorher);
}

TEST_F(Programm, FailedBackupChangesNothing) {
    alter_ordner();
    ordner_.datei("datei", "keine Ordner");
    struct Fall {
        std::string_view name;
        fs::path sicherungen;
        std::string grund;
    };
    const Fall faelle[] = {
        {"backup path runs through a file", ordner_ / "datei" / "Sicherungen", "Not a directory (os error 20)"},
        {"backup folder inside the base folder", basis_ / "Sicherungen",
         "the backup folder lies inside the base folder"},
        {"backup folder is the base folder", basis_, "the backup folder lies inside the base folder"},
        {"base folder inside the backup folder", ordner_.pfad(), "the base folder lies inside the backup folder"},
    };
    const auto vorher = baum(basis_);
    const auto ordner_vorher = baum(ordner_.pfad());
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const test::Lauf lauf = kerbo({"--umschreiben", basis_.string(), fall.sicherungen.string()});
        // Only the files that were not to change are listed, in the order in which they were found.
        EXPECT_EQ(lauf.aus,
                  bericht("null",
                          {eintrag("Briefe/kaputt.md", "fehler", "nicht lesbar: stream did not contain valid UTF-8"),
                           eintrag("Briefe/neu.md", "unverändert", "")},
                          zitiert("Backup failed (" + fall.grund + "), nothing was changed")));
        EXPECT_EQ(lauf.fehler, "");
        EXPECT_EQ(lauf.code, 0);
        EXPECT_EQ(baum(ordner_.pfad()), ordner_vorher);
    }
    EXPECT_EQ(baum(basis_), vorher);
}

TEST_F(Programm, FilesReachedThroughLinksStayUnchanged) {
    ordner_.datei("Texte/Briefe/gruss.md", "---\ntitel: Gruss\n---\n");
    ordner_.datei("aussen/gruppe/fremd.md", "---\ntitel: Fremd\n---\n");
    ordner_.datei("aussen/echt.md", "---\nkuerzel: e\n---\n");
    ordner_.datei("aussen/neu.md", "---\ntitle: Neu\n---\n");
    fs::create_directory_symlink(ordner_ / "aussen" / "gruppe", basis_ / "Gruppe");
    fs::create_symlink(ordner_ / "aussen" / "echt.md", basis_ / "Briefe" / "link.md");
    fs::create_symlink(ordner_ / "aussen" / "neu.md", basis_ / "Briefe" / "neu.md");
    const auto aussen_vorher = baum(ordner_ / "aussen");

    const test::Lauf lauf = kerbo({"--umschreiben", basis_.string(), sicherungen_.string()});

    const std::string hinweis = "nicht umgeschrieben: über eine symbolische Verknüpfung erreicht, nicht gesichert";
    const fs::path sicherung = einzige_sicherung(sicherungen_, "Texte");
    EXPECT_EQ(lauf.aus,
              bericht(zitiert(sicherung.string()),
                      {eintrag("Briefe/gruss.md", "umgeschrieben", "titel→title"),
                       eintrag("Briefe/link.md", "fehler", hinweis), eintrag("Briefe/neu.md", "unverändert", ""),
                       eintrag("Gruppe/fremd.md", "fehler", hinweis)},
                      "null"));
    EXPECT_EQ(lauf.code, 0);
    EXPECT_EQ(baum(ordner_ / "aussen"), aussen_vorher);
    EXPECT_TRUE(fs::is_symlink(basis_ / "Briefe" / "link.md"));
    EXPECT_TRUE(fs::is_symlink(basis_ / "Gruppe"));
    EXPECT_EQ((std::map<std::string, std::string>{{"Briefe", "/"}, {"Briefe/gruss.md", "---\ntitel: Gruss\n---\n"}}),
              baum(sicherung));

    // With only linked files to change there is nothing to back up.
    fs::remove_all(sicherungen_);
    const test::Lauf zweiter = kerbo({"--umschreiben", basis_.string(), sicherungen_.string()});
    EXPECT_EQ(zweiter.aus,
              bericht("null",
                      {eintrag("Briefe/gruss.md", "unverändert", ""), eintrag("Briefe/link.md", "fehler", hinweis),
                       eintrag("Briefe/neu.md", "unverändert", ""), eintrag("Gruppe/fremd.md", "fehler", hinweis)},
                      "null"));
    EXPECT_FALSE(fs::exists(sicherungen_));
}

TEST_F(Programm, RelativeFoldersAndABaseWithoutName) {
    ordner_.datei("Texte/Briefe/gruss.md", "---\ntitel: Gruss\n---\n");

    const test::Lauf lauf = kerbo({"--umschreiben", ".", "../Sicherungen"}, basis_);

    const fs::path sicherung = einzige_sicherung(sicherungen_, "basis");
    EXPECT_EQ(lauf.aus, bericht(zitiert("../Sicherungen/" + sicherung.filename().string()),
                                {eintrag("Briefe/gruss.md", "umgeschrieben", "titel→title")}, "null"));
    EXPECT_EQ(datei_inhalt(sicherung / "Briefe" / "gruss.md"), "---\ntitel: Gruss\n---\n");
    EXPECT_EQ(datei_inhalt(basis_ / "Briefe" / "gruss.md"), "---\ntitle: Gruss\n---\n");
}

TEST_F(Programm, CommandLineModes) {
    ordner_.datei("Texte/Briefe/gruss.md", "---\ntitel: Gruss\n---\n");
    const std::string b = basis_.string();
    const std::string s = sicherungen_.string();
    struct Fall {
        std::string_view name;
        std::vector<std::string> argumente;
        std::string_view aus;
        std::string_view fehler;
    };
    const Fall faelle[] = {
        {"diagnose before the rewrite", {"--diagnose", "--umschreiben", b, s}, "", ""},
        {"foreground diagnose after the rewrite", {"--umschreiben", b, s, "--diagnose-vordergrund"}, "", ""},
        {"one operand", {"--umschreiben", b}, "", aufrufzeile},
        {"no operand", {"x", "--umschreiben"}, "", aufrufzeile},
        {"an option-like operand is a folder",
         {"--umschreiben", "--diagnosex", s, "--umschreiben", b, s},
         leerer_bericht,
         ""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const test::Lauf lauf = kerbo(fall.argumente, ordner_.pfad());
        EXPECT_EQ(lauf.aus, fall.aus);
        EXPECT_EQ(lauf.fehler, fall.fehler);
        EXPECT_EQ(lauf.code, 0);
        EXPECT_EQ(datei_inhalt(basis_ / "Briefe" / "gruss.md"), "---\ntitel: Gruss\n---\n");
        EXPECT_FALSE(fs::exists(sicherungen_));
    }
}

TEST_F(Programm, WithoutADisplayTheDesktopProgramFailsToStart) {
    test::TempOrdner laufzeit;
    umgebung_["XDG_RUNTIME_DIR"] = laufzeit.pfad().string();
    umgebung_["DISPLAY"] = "";
    umgebung_["WAYLAND_DISPLAY"] = "";
    const test::Lauf lauf = kerbo({"--irgendwas"});
    EXPECT_EQ(lauf.aus, "");
    EXPECT_NE(lauf.fehler.find("kerbo konnte nicht starten: "), std::string::npos) << lauf.fehler;
    EXPECT_EQ(lauf.code, 1);
    EXPECT_TRUE(fs::is_empty(heim_));
    // The single-instance socket goes with the failed start, so the next launch is a first one again.
    EXPECT_TRUE(fs::is_empty(laufzeit.pfad()));
}

}  // namespace
}  // namespace kerbo
