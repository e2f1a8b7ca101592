// Snippet and group commands: checks first, then the file work, then the reload and the event.
#include "app/befehle/bausteine_befehle.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "app/befehle/gemeinsam.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/symbole.hpp"
#include "kern/bausteine.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/datum.hpp"
#include "kern/konflikte.hpp"
#include "kern/sprache.hpp"
#include "kern/unicode.hpp"
#include "kern/vorschau.hpp"
#include "plattform/papierkorb.hpp"

namespace kerbo::app {
namespace {

namespace fs = std::filesystem;
using kern::Json;

std::unexpected<std::string> fehler(std::string_view schluessel) {
    return std::unexpected(kern::uebersetzen(schluessel));
}

// The front matter a save writes: the title and the abbreviation trimmed, an empty title the untitled text.
kern::Kopf kopf_aus_eingabe(const BausteinEingabe& eingabe, std::string typ) {
    kern::Kopf kopf;
    kopf.typ = std::move(typ);
    const std::string_view titel = kern::unicode::trimmen(eingabe.titel);
    kopf.titel = titel.empty() ? kern::uebersetzen("title.untitled") : std::string(titel);
    if (eingabe.kuerzel) {
        const std::string_view kuerzel = kern::unicode::trimmen(*eingabe.kuerzel);
        if (!kuerzel.empty()) kopf.kuerzel = std::string(kuerzel);
    }
    kopf.aktiv = eingabe.aktiv;
    kopf.schreibung = eingabe.schreibung;
    kopf.ausloesung = eingabe.ausloesung;
    return kopf;
}

// The type of the snippet file as it is; "plain" when it cannot be read as text, or is not there yet.
std::string typ_der_datei(const fs::path& pfad) {
    const auto text = kern::datei_lesen(pfad);
    if (!text || !kern::unicode::ist_gueltig(*text)) return "plain";
    return kern::baustein_aus_text(*text).kopf.typ;
}

}  // namespace

Antwort bausteine_liste(const Aufruf& aufruf) {
    const auto bestand = aufruf.kern->bestand();
    const std::string basis = pfad_als_text(aufruf.kern->basisordner_wirksam());
    auto text = bausteinliste_text(basis, bestand->inhalt, bestand->konflikte);
    if (!text) return std::unexpected(std::move(text.error()));
    return Antworttext{std::move(*text)};
}

Antwort baustein_speichern(const Aufruf& aufruf, BausteinEingabe eingabe) {
    const auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(basis.error());
    if (!kern::name_einfach_gueltig(eingabe.gruppe)) return fehler("error.group_name");
    // Checked before anything is created. The id names the file that is written, so its group must be the one
    // the answer names.
    std::optional<fs::path> bestehend;
    if (eingabe.id) {
        bestehend = kern::pfad_aus_id(*basis, *eingabe.id);
        if (!bestehend || std::string_view(*eingabe.id).substr(0, eingabe.id->find('/')) != eingabe.gruppe) {
            return fehler("error.id");
        }
    }

    const fs::path ordner = *basis / kern::pfad_aus_utf8(eingabe.gruppe);
    std::error_code angelegt;
    fs::create_directories(ordner, angelegt);
    if (angelegt) return std::unexpected(kern::betriebsfehler_text(angelegt));

    fs::path pfad;
    if (!bestehend) {
        // A new file never replaces one that someone made under the chosen name meanwhile.
        const std::string text = kern::baustein_als_text(kopf_aus_eingabe(eingabe, "plain"), eingabe.inhalt);
        auto neu = kern::neue_bausteindatei(ordner, kern::dateiname_aus_titel(eingabe.titel), text);
        if (!neu) return std::unexpected(kern::betriebsfehler_text(neu.error()));
        pfad = std::move(*neu);
    } else {
        pfad = std::move(*bestehend);
        const std::string text =
            kern::baustein_als_text(kopf_aus_eingabe(eingabe, typ_der_datei(pfad)), eingabe.inhalt);
        fs::path temporaer = pfad;
        temporaer += ".neu";
        if (auto ersetzt = kern::datei_ersetzen(pfad, temporaer, text); !ersetzt)
            return std::unexpected(ersetzt.error());
    }

    neu_laden_und_melden(aufruf);
    return Json(eingabe.gruppe + "/" + pfad_als_text(pfad.filename()));
}

Antwort baustein_loeschen(const Aufruf& aufruf, std::string id) {
    const auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(basis.error());
    const auto pfad = kern::pfad_aus_id(*basis, id);
    if (!pfad) return fehler("error.id");
    if (auto weg = plattform::in_den_papierkorb({*pfad}); !weg) {
        return std::unexpected(kern::uebersetzen("error.trash", {{"error", weg.error()}}));
    }
    neu_laden_und_melden(aufruf);
    return nullptr;
}

Antwort gruppe_anlegen(const Aufruf& aufruf, std::string name) {
    if (!kern::name_einfach_gueltig(name)) return fehler("error.group_name");
    const auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(basis.error());
    std::error_code angelegt;
    fs::create_directories(*basis / kern::pfad_aus_utf8(kern::unicode::trimmen(name)), angelegt);
    if (angelegt) return std::unexpected(kern::betriebsfehler_text(angelegt));
    neu_laden_und_melden(aufruf);
    return nullptr;
}

Antwort gruppe_schalten(const Aufruf& aufruf, std::string gruppe, bool aktiv) {
    if (!kern::name_einfach_gueltig(gruppe)) return fehler("error.group_name");
    const auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(basis.error());
    if (auto geschaltet = gruppe_aktiv_setzen(*basis, gruppe, aktiv); !geschaltet) {
        return std::unexpected(geschaltet.error());
    }
    neu_laden_und_melden(aufruf);
    return nullptr;
}

// Only conflicts that name `kuerzel` are answered, and those involve only snippets whose abbreviation begins it
// or begins with it: the others are never copied.
Antwort kuerzel_pruefen(const Aufruf& aufruf, std::string kuerzel, std::optional<std::string> id) {
    if (kuerzel.empty()) return Json::array();
    const auto bestand = aufruf.kern->bestand();
    std::vector<kern::Baustein> liste;
    for (const kern::Baustein* baustein : bestand->ausloeser) {
        if (id && baustein->id == *id) continue;
        const std::string& anderes = *baustein->kuerzel;
        if (!anderes.starts_with(kuerzel) && !kuerzel.starts_with(anderes)) continue;
        kern::Baustein& kopie = liste.emplace_back();
        kopie.id = baustein->id;
        kopie.kuerzel = anderes;
    }
    kern::Baustein& bearbeitet = liste.emplace_back();
    bearbeitet.id = id ? *id : std::string(dieser_baustein);
    bearbeitet.kuerzel = kuerzel;

    std::vector<kern::KuerzelKonflikt> konflikte = kern::konflikte_finden(liste);
    std::erase_if(konflikte, [&](const kern::KuerzelKonflikt& konflikt) {
        return std::find(konflikt.kuerzel.begin(), konflikt.kuerzel.end(), kuerzel) == konflikt.kuerzel.end();
    });
    return konflikte_json(konflikte);
}

Antwort datei_text(const Aufruf&, BausteinEingabe eingabe) {
    return Json(kern::baustein_als_text(kopf_aus_eingabe(eingabe, "plain"), eingabe.inhalt));
}

Antwort vorschau(const Aufruf& aufruf, std::string inhalt, std::optional<std::string> kuerzel) {
    const kern::Datumzeit jetzt = kern::lokale_zeit(std::chrono::system_clock::now());
    const kern::Nachschlagen nachschlagen = [kern = aufruf.kern](std::string_view name) -> std::optional<std::string> {
        auto baustein = kern->baustein_nach_kuerzel(name);
        if (!baustein) return std::nullopt;
        return std::move(baustein->inhalt);
    };
    return vorschau_json(kern::vorschau_erstellen(inhalt, kuerzel, jetzt, kern::aktuelle_sprache(), nachschlagen));
}

Antwort symbole_sicht(const Aufruf& aufruf) {
    const std::string gruppe = kern::uebersetzen("symbols.group");
    const auto basis = basis_fuer_dateien(*aufruf.kern);
    std::error_code fehler;
    const bool vorhanden = basis && fs::is_directory(*basis / kern::pfad_aus_utf8(gruppe), fehler);
    return symbole_sicht_json(gruppe, vorhanden);
}

Antwort symbole_anlegen(const Aufruf& aufruf) {
    const auto basis = basis_fuer_dateien(*aufruf.kern);
    if (!basis) return std::unexpected(basis.error());
    if (auto angelegt = symbolgruppe_anlegen(*basis); !angelegt) return std::unexpected(angelegt.error());
    neu_laden_und_melden(aufruf);
    return Json(kern::uebersetzen("symbols.group"));
}

}  // namespace kerbo::app
