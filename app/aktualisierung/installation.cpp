// Recognising the installer in a download, the parameters it is started with, and placing its file.
#include "app/aktualisierung/installation.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <memory>

#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"

namespace kerbo::app {
namespace {

Aktualisierungsfehler andere(std::string meldung) {
    return {Fehlerart::andere, std::move(meldung)};
}
Aktualisierungsfehler datei(std::string meldung) {
    return {Fehlerart::datei, std::move(meldung)};
}

enum class Kopf { exe, msi, zip, unbekannt };

Kopf kopf_erkennen(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("MZ")) return Kopf::exe;
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return Kopf::msi;
    if (bytes.starts_with("PK\x03\x04"sv) || bytes.starts_with("PK\x05\x06"sv) || bytes.starts_with("PK\x07\x08"sv))
        return Kopf::zip;
    return Kopf::unbekannt;
}

struct ZipSchliessen {
    void operator()(zip_t* archiv) const { zip_discard(archiv); }
};
using Archiv = std::unique_ptr<zip_t, ZipSchliessen>;

struct ZipDateiSchliessen {
    void operator()(zip_file_t* datei) const { zip_fclose(datei); }
};

// The archive over bytes that stay owned by the caller.
std::expected<Archiv, Aktualisierungsfehler> archiv_oeffnen(std::string_view bytes) {
    zip_error_t fehler;
    zip_error_init(&fehler);
    zip_source_t* quelle = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &fehler);
    if (quelle == nullptr) {
        zip_error_fini(&fehler);
        return std::unexpected(andere("zip"));
    }
    zip_t* archiv = zip_open_from_source(quelle, ZIP_RDONLY, &fehler);
    if (archiv == nullptr) {
        zip_source_free(quelle);
        std::string meldung = zip_error_strerror(&fehler);
        zip_error_fini(&fehler);
        return std::unexpected(andere(std::move(meldung)));
    }
    zip_error_fini(&fehler);
    return Archiv(archiv);
}

bool endung_ist(std::string_view name, std::string_view endung) {
    const std::size_t punkt = name.rfind('.');
    if (punkt == std::string_view::npos || name.find('/', punkt) != std::string_view::npos) return false;
    const std::string_view ist = name.substr(punkt + 1);
    if (ist.size() != endung.size()) return false;
    for (std::size_t i = 0; i < ist.size(); ++i) {
        const char z = ist[i] >= 'A' && ist[i] <= 'Z' ? static_cast<char>(ist[i] - 'A' + 'a') : ist[i];
        if (z != endung[i]) return false;
    }
    return true;
}

std::string pfad_text(const std::filesystem::path& pfad) {
    return pfad.string();
}

// An MSI property value: quotation marks doubled.
std::string msi_wert(std::string_view text) {
    std::string wert;
    for (const char z : text) {
        if (z == '"') wert += '"';
        wert += z;
    }
    return wert;
}

}  // namespace

std::string windows_argument(std::string_view text) {
    if (!text.empty() && text.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(text);
    std::string ergebnis = "\"";
    std::size_t schraegstriche = 0;
    for (const char z : text) {
        if (z == '\\') {
            ++schraegstriche;
            continue;
        }
        // Backslashes count only before a quotation mark: there each is doubled and the mark escaped.
        ergebnis.append(z == '"' ? schraegstriche * 2 + 1 : schraegstriche, '\\');
        schraegstriche = 0;
        ergebnis += z;
    }
    ergebnis.append(schraegstriche * 2, '\\');
    return ergebnis + '"';
}

std::expected<Installationsplan, Aktualisierungsfehler> installationsplan(
    std::string_view bytes, const std::filesystem::path& ordner, std::span<const std::string> argumente,
    const std::optional<std::string>& systemroot) {
    Installationsplan plan;
    switch (kopf_erkennen(bytes)) {
        case Kopf::exe:
            plan.art = Installationsart::exe;
            break;
        case Kopf::msi:
            plan.art = Installationsart::msi;
            break;
        case Kopf::zip: {
            auto archiv = archiv_oeffnen(bytes);
            if (!archiv) return std::unexpected(archiv.error());
            const zip_int64_t anzahl = zip_get_num_entries(archiv->get(), 0);
            for (zip_int64_t i = 0; i < anzahl && !plan.zip_eintrag; ++i) {
                const char* name = zip_get_name(archiv->get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
                if (name == nullptr) continue;
                for (const auto art : {Installationsart::exe, Installationsart::msi}) {
                    if (endung_ist(name, art == Installationsart::exe ? "exe" : "msi")) {
                        plan.art = art;
                        plan.zip_eintrag = static_cast<std::uint64_t>(i);
                        break;
                    }
                }
            }
            if (!plan.zip_eintrag) return std::unexpected(andere("zip ohne Installer"));
            break;
        }
        case Kopf::unbekannt:
            return std::unexpected(andere("kein Installer"));
    }

    // A fixed name: nothing in the archive decides where a file goes.
    plan.datei = ordner / (plan.art == Installationsart::exe ? "installer.exe" : "installer.msi");
    std::vector<std::string> argumente_quoted;
    for (const std::string& argument : argumente) argumente_quoted.push_back(windows_argument(argument));

    if (plan.art == Installationsart::exe) {
        plan.programm = pfad_text(plan.datei);
        plan.parameter = {"/P", "/UPDATE", "/R", "/ARGS"};
        plan.parameter.insert(plan.parameter.end(), argumente_quoted.begin(), argumente_quoted.end());
    } else {
        plan.programm = systemroot ? *systemroot + "\\System32\\msiexec.exe" : "msiexec.exe";
        std::string startargumente;
        for (const std::string& argument : argumente_quoted) {
            if (!startargumente.empty()) startargumente += ' ';
            startargumente += msi_wert(argument);
        }
        plan.parameter = {"/i",
                          windows_argument(pfad_text(plan.datei)),
                          "/passive",
                          "/promptrestart",
                          "AUTOLAUNCHAPP=True",
                          "LAUNCHAPPARGS=\"" + startargumente + "\""};
    }
    return plan;
}

std::string parameterzeile(const Installationsplan& plan) {
    std::string zeile;
    for (const std::string& parameter : plan.parameter) {
        if (!zeile.empty()) zeile += ' ';
        zeile += parameter;
    }
    return zeile;
}

std::expected<void, Aktualisierungsfehler> installer_ablegen(const Installationsplan& plan, std::string_view bytes,
                                                             const std::filesystem::path& download) {
    if (!plan.zip_eintrag) {
        std::error_code fehler;
        std::filesystem::rename(download, plan.datei, fehler);
        if (fehler) return std::unexpected(datei(kern::betriebsfehler_text(fehler)));
        return {};
    }
    auto archiv = archiv_oeffnen(bytes);
    if (!archiv) return std::unexpected(archiv.error());
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archiv->get(), *plan.zip_eintrag, 0, &stat) != 0)
        return std::unexpected(andere("zip-Eintrag unlesbar"));
    if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > groesste_installation)
        return std::unexpected(andere("zip-Eintrag zu gross"));
    const std::unique_ptr<zip_file_t, ZipDateiSchliessen> eintrag(zip_fopen_index(archiv->get(), *plan.zip_eintrag, 0));
    if (!eintrag) return std::unexpected(andere("zip-Eintrag unlesbar"));

    kern::Deskriptor ziel(::open(plan.datei.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (ziel.get() < 0) return std::unexpected(datei(kern::betriebsfehler_text(errno)));
    std::expected<void, Aktualisierungsfehler> ergebnis;
    std::array<char, 65536> puffer;
    std::uint64_t gelesen = 0;
    while (ergebnis) {
        const zip_int64_t n = zip_fread(eintrag.get(), puffer.data(), puffer.size());
        if (n < 0) {
            ergebnis = std::unexpected(andere("zip-Eintrag unlesbar"));
        } else if (n == 0) {
            break;
        } else if ((gelesen += static_cast<std::uint64_t>(n)) > groesste_installation) {
            ergebnis = std::unexpected(andere("zip-Eintrag zu gross"));
        } else {
            const auto geschrieben = kern::alles_schreiben(ziel.get(), {puffer.data(), static_cast<std::size_t>(n)});
            if (!geschrieben) ergebnis = std::unexpected(datei(kern::betriebsfehler_text(geschrieben.error())));
        }
    }
    if (ziel.schliessen() != 0 && ergebnis) ergebnis = std::unexpected(datei(kern::betriebsfehler_text(errno)));
    return ergebnis;
}

Installerstarter linux_starter(std::function<void(std::string_view)> protokoll) {
    return [protokoll = std::move(protokoll)](
               const Installationsplan&, const std::function<void()>&) -> std::expected<void, Aktualisierungsfehler> {
        protokoll("aktualisierung installer=nicht_gestartet system=linux");
        return std::unexpected(datei("auf diesem System startet kein Installer"));
    };
}

}  // namespace kerbo::app
