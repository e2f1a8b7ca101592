// Folder, file, link and other commands. The desktop's file manager and browser are reached through the shell,
// which hands the folder, file or link over as one value; no command line is built.
#include "app/befehle/ordner_befehle.hpp"

#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include "app/befehle/gemeinsam.hpp"
#include "app/huelle/huelle.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/programm.hpp"
#include "app/speicher/waechter.hpp"
#include "kern/bausteine.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/sprache.hpp"
#include "kern/umschreiben.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using kern::Json;

constexpr std::array<std::string_view, 5> dienstseiten = {"/geraet", "/geraete", "/umfang", "/konto", "/registrieren"};

// None for an existing folder; else the text a load of that base folder reports.
std::optional<std::string> kein_ordner(const fs::path& basis) {
    if (hat_nul(basis)) return basis_unlesbar(basis, kern::betriebsfehler_text(EINVAL));
    std::error_code fehler;
    const fs::file_status status = fs::status(basis, fehler);
    if (status.type() == fs::file_type::directory) return std::nullopt;
    if (status.type() == fs::file_type::not_found || fehler == std::errc::no_such_file_or_directory) {
        return kern::uebersetzen("base.missing", {{"path", pfad_als_text(basis)}});
    }
    return basis_unlesbar(
        basis, kern::betriebsfehler_text(fehler ? fehler : std::make_error_code(std::errc::not_a_directory)));
}

}  // namespace

bool link_erlaubt(std::string_view url) {
    if (url == macher_webseite || url == std::string(macher_webseite) + "/" || url == macher_mail) return true;
    if (!url.starts_with(dienst_basis_url)) return false;
    const std::string_view pfad = url.substr(dienst_basis_url.size());
    for (const std::string_view seite : dienstseiten) {
        if (pfad == seite) return true;
    }
    return false;
}

std::expected<void, std::string> basisordner_oeffnen(const Kern& kern, Huelle& huelle) {
    const auto basis = kern.basisordner_nutzbar();
    if (!basis) return std::unexpected(basis.error());
    if (auto fehler = kein_ordner(*basis)) return std::unexpected(std::move(*fehler));
    return huelle.ordner_oeffnen(*basis);
}

Antwort basisordner_anlegen(const Aufruf& aufruf) {
    const auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(basis.error());
    std::error_code fehler;
    fs::create_directories(*basis, fehler);
    if (fehler) return std::unexpected(kern::betriebsfehler_text(fehler));
    aufruf.kern->neu_laden();
    if (const auto platz = aufruf.app.beobachter()) platz->beobachter_starten();
    ereignis_senden(aufruf.app, ereignis_bausteine_geaendert);
    return nullptr;
}

Antwort basisordner_oeffnen(const Aufruf& aufruf) {
    if (auto geoeffnet = basisordner_oeffnen(*aufruf.kern, aufruf.app.huelle()); !geoeffnet) {
        return std::unexpected(geoeffnet.error());
    }
    return nullptr;
}

Antwort datei_zeigen(const Aufruf& aufruf, std::string id) {
    const auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(basis.error());
    const auto pfad = kern::pfad_aus_id(*basis, id);
    if (!pfad) return std::unexpected(kern::uebersetzen("error.id"));
    if (auto gezeigt = aufruf.app.huelle().datei_zeigen(*pfad); !gezeigt) return std::unexpected(gezeigt.error());
    return nullptr;
}

Antwort link_oeffnen(const Aufruf& aufruf, std::string url) {
    if (!link_erlaubt(url)) return std::unexpected(kern::uebersetzen("error.link"));
    if (auto geoeffnet = aufruf.app.huelle().link_oeffnen(url); !geoeffnet) return std::unexpected(geoeffnet.error());
    return nullptr;
}

Antwort umschreibung_bericht(const Aufruf& aufruf) {
    const auto bericht = aufruf.kern->umschreibung_bericht();
    if (!bericht) return nullptr;
    return kern::umschreibbericht_json(*bericht);
}

Antwort umschreibung_quittieren(const Aufruf& aufruf) {
    aufruf.kern->umschreibung_quittieren();
    return nullptr;
}

// The privacy settings this command opens exist only on another desktop.
Antwort systemeinstellungen_oeffnen(const Aufruf&, std::string) {
    return std::unexpected(kern::uebersetzen("error.mac_only"));
}

// A general object: its keys stand in byte order.
Antwort version(const Aufruf&) {
    Json wert = Json::object();
    wert["architektur"] = "x86_64";
    wert["build"] = "Download";
    wert["pilot"] = false;
    wert["plattform"] = bauplattform;
    wert["version"] = programmversion;
    return wert;
}

}  // namespace kerbo::app
