// The installer plan from the downloaded bytes, the program's arguments and SYSTEMROOT, and placing the file.
#include "app/aktualisierung/installation.hpp"

#include <gtest/gtest.h>

#include "tests/aktualisierung/zip_bauen.hpp"
#include "tests/gemeinsam/temp_ordner.hpp"

namespace kerbo::app {
namespace {

using namespace std::string_literals;

const std::string msi_kopf = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + "paket";

TEST(Installationsplan, Tabelle) {
    const std::filesystem::path ordner = "/tmp/kerbo-aktualisierung-X";
    struct Fall {
        std::string name;
        std::string bytes;
        std::vector<std::string> argumente;
        std::optional<std::string> systemroot;
        // "andere", or the program, then the parameter line, then the file name, then the zip entry or "-".
        std::string erwartet;
    };
    const std::string exe = "/tmp/kerbo-aktualisierung-X/installer.exe";
    const std::string msi = "/tmp/kerbo-aktualisierung-X/installer.msi";
    const Fall faelle[] = {
        {"exe ohne Argumente", "MZ\x90", {}, std::nullopt, exe + " | /P /UPDATE /R /ARGS | installer.exe | -"},
        {"exe mit Argumenten",
         "MZ",
         {"--minimiert", "C:\\Mein Ordner\\", "a\"b"},
         "C:\\Windows",
         exe + R"( | /P /UPDATE /R /ARGS --minimiert "C:\Mein Ordner\\" "a\"b" | installer.exe | -)"},
        {"exe mit leerem Argument", "MZ", {""}, std::nullopt, exe + R"( | /P /UPDATE /R /ARGS "" | installer.exe | -)"},
        {"msi mit SYSTEMROOT",
         msi_kopf,
         {"--minimiert"},
         "C:\\Windows",
         R"(C:\Windows\System32\msiexec.exe | /i )" + msi +
             R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--minimiert" | installer.msi | -)"},
        {"msi ohne SYSTEMROOT und ohne Argumente",
         msi_kopf,
         {},
         std::nullopt,
         "msiexec.exe | /i " + msi +
             R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="" | installer.msi | -)"},
        {"msi mit Anfuehrungszeichen und Leerzeichen",
         msi_kopf,
         {"a b", "x\"y"},
         "D:\\Win",
         R"(D:\Win\System32\msiexec.exe | /i )" + msi +
             R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="""a b"" ""x\""y""" | installer.msi | -)"},
        {"zip mit exe",
         test::zip_bauen({{"liesmich.txt", "x"}, {"ordner/", ""}, {"ordner/Setup.EXE", "MZ"}}),
         {},
         std::nullopt,
         exe + " | /P /UPDATE /R /ARGS | installer.exe | 2"},
        {"zip mit msi vor exe",
         test::zip_bauen({{"a.msi", "paket"}, {"b.exe", "MZ"}}),
         {},
         "C:\\Windows",
         R"(C:\Windows\System32\msiexec.exe | /i )" + msi +
             R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="" | installer.msi | 0)"},
        {"zip mit Ordner namens x.exe",
         test::zip_bauen({{"x.exe/", ""}, {"x.exe/y.txt", "t"}}),
         {},
         std::nullopt,
         "andere"},
        {"zip ohne Installer",
         test::zip_bauen({{"a.txt", "x"}, {"exe", "x"}, {"b.exe.txt", "x"}}),
         {},
         std::nullopt,
         "andere"},
        {"leeres zip", test::zip_bauen({}), {}, std::nullopt, "andere"},
        {"kaputtes zip", "PK\x03\x04 kaputt", {}, std::nullopt, "andere"},
        {"PK ohne Kennung", "PK\x01\x02", {}, std::nullopt, "andere"},
        {"Text", "#!/bin/sh\n", {}, std::nullopt, "andere"},
        {"leer", "", {}, std::nullopt, "andere"},
        {"halber msi-Kopf", "\xD0\xCF\x11\xE0", {}, std::nullopt, "andere"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const auto plan = installationsplan(fall.bytes, ordner, fall.argumente, fall.systemroot);
        if (!plan) {
            EXPECT_EQ(fehlerart(plan.error()), fall.erwartet);
            continue;
        }
        EXPECT_EQ(plan->programm + " | " + parameterzeile(*plan) + " | " + plan->datei.filename().string() + " | " +
                      (plan->zip_eintrag ? std::to_string(*plan->zip_eintrag) : "-"),
                  fall.erwartet);
    }
}

TEST(Installationsplan, WindowsArgumente) {
    struct Fall {
        std::string_view ein;
        std::string_view aus;
    };
    const Fall faelle[] = {
        {"a", "a"},
        {"", R"("")"},
        {"a b", R"("a b")"},
        {R"(a\b)", R"(a\b)"},
        {R"(a\)", R"(a\)"},
        {R"(a b\)", R"("a b\\")"},
        {R"(a"b)", R"("a\"b")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {"a\tb", "\"a\tb\""},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.ein);
        EXPECT_EQ(windows_argument(fall.ein), fall.aus);
    }
}

TEST(Installationsplan, AblegenAusZipUndDirekt) {
    test::TempOrdner ordner;
    const std::string zip = test::zip_bauen({{"doku.txt", "x"}, {"setup.exe", "MZ-Installer"}});
    const auto plan = installationsplan(zip, ordner.pfad(), {}, std::nullopt);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(installer_ablegen(*plan, zip, ordner / "download"));
    EXPECT_EQ(test::datei_inhalt(ordner / "installer.exe"), "MZ-Installer");

    const auto download = ordner.datei("anderer/download", msi_kopf);
    const auto direkt = installationsplan(msi_kopf, ordner / "anderer", {}, std::nullopt);
    ASSERT_TRUE(direkt);
    ASSERT_TRUE(installer_ablegen(*direkt, msi_kopf, download));
    EXPECT_EQ(test::datei_inhalt(ordner / "anderer" / "installer.msi"), msi_kopf);
    EXPECT_FALSE(std::filesystem::exists(download));

    // A file in the way: writing fails with the kind "datei".
    const auto belegt = installer_ablegen(*plan, zip, ordner / "download");
    ASSERT_FALSE(belegt);
    EXPECT_EQ(fehlerart(belegt.error()), "datei");
}

TEST(Installationsplan, LinuxStartetNichts) {
    std::vector<std::string> zeilen;
    bool aufgeraeumt = false;
    const auto starter = linux_starter([&](std::string_view zeile) { zeilen.emplace_back(zeile); });
    const auto ergebnis = starter(Installationsplan{}, [&] { aufgeraeumt = true; });
    ASSERT_FALSE(ergebnis);
    EXPECT_EQ(fehlerart(ergebnis.error()), "datei");
    EXPECT_FALSE(aufgeraeumt) << "the shell stays whole when nothing starts";
    EXPECT_EQ(zeilen, std::vector<std::string>{"aktualisierung installer=nicht_gestartet system=linux"});
}

}  // namespace
}  // namespace kerbo::app
