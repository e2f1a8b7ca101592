// The front-matter rewrite: finding the snippet files, the backup copy, the key renames and the report.
#include "kern/umschreiben.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "kern/bausteindateien.hpp"
#include "kern/bausteine.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/dateien.hpp"
#include "kern/json.hpp"
#include "kern/sprache.hpp"
#include "kern/unicode.hpp"

namespace kerbo::kern {
namespace {

namespace fs = std::filesystem;

struct Umbenennung {
    std::string_view alt;
    std::string_view neu;
};
constexpr std::array<Umbenennung, 3> umbenennungen{{{"titel", "title"}, {"kuerzel", "shortcut"}, {"aktiv", "active"}}};

constexpr std::string_view bom = "\xEF\xBB\xBF";
constexpr std::string_view ungueltiges_utf8 = "stream did not contain valid UTF-8";

std::string als_text(const fs::path& pfad) {
    return name_als_text(pfad.native());
}

// The text up to and including the next LF (or to the end), taken off the front of `rest`.
std::string_view naechste_zeile(std::string_view& rest) {
    const std::size_t lf = rest.find('\n');
    const std::size_t laenge = lf == std::string_view::npos ? rest.size() : lf + 1;
    const std::string_view zeile = rest.substr(0, laenge);
    rest.remove_prefix(laenge);
    return zeile;
}

// "---" with nothing after it but white space (the line end included).
bool ist_trennzeile(std::string_view zeile) {
    return zeile.starts_with("---") && unicode::trimmen(zeile.substr(3)).empty();
}

std::optional<std::string_view> zeilen_schluessel(std::string_view zeile) {
    const std::size_t doppelpunkt = zeile.find(':');
    if (doppelpunkt == std::string_view::npos) return std::nullopt;
    return unicode::trimmen(zeile.substr(0, doppelpunkt));
}

std::vector<std::string_view> kopf_schluessel_sammeln(const std::vector<std::string_view>& zeilen) {
    std::vector<std::string_view> schluessel;
    for (const std::string_view zeile : zeilen) {
        if (const auto gefunden = zeilen_schluessel(zeile)) schluessel.push_back(*gefunden);
    }
    return schluessel;
}

// The parts of a path that name something: a trailing or doubled separator adds no empty part, and "." counts
// only as the first part (a path that starts "./"), never in the middle.
std::vector<fs::path> bestandteile(const fs::path& pfad) {
    std::vector<fs::path> teile;
    for (const fs::path& teil : pfad) {
        if (teil.empty() || (teil == "." && !teile.empty())) continue;
        teile.push_back(teil);
    }
    return teile;
}

// The backup folder's name: the base folder's last name, or "basis" when it has none (a root, "." or "..").
std::string sicherungsname(const fs::path& basis, std::string_view stempel) {
    const std::vector<fs::path> teile = bestandteile(basis);
    std::string name = "basis";
    if (!teile.empty()) {
        const fs::path& letzter = teile.back();
        if (letzter != "." && letzter != ".." && letzter != letzter.root_path()) name = als_text(letzter);
    }
    return name + "-" + std::string(stempel);
}

// Links resolved as far as the path exists; a path that cannot be resolved is taken as written.
fs::path aufgeloest(const fs::path& pfad) {
    std::error_code fehler;
    fs::path ergebnis = fs::weakly_canonical(pfad, fehler);
    if (!fehler) return ergebnis;
    ergebnis = fs::absolute(pfad, fehler);
    return fehler ? pfad.lexically_normal() : ergebnis.lexically_normal();
}

// True when `innen` is `aussen` or lies below it.
bool liegt_in(const fs::path& innen, const fs::path& aussen) {
    const std::vector<fs::path> i = bestandteile(aufgeloest(innen));
    const std::vector<fs::path> a = bestandteile(aufgeloest(aussen));
    return a.size() <= i.size() && std::equal(a.begin(), a.end(), i.begin());
}

// Copying a folder into a place inside itself would go on until the disk is full.
std::optional<std::string> sicherung_ueberschneidet(const fs::path& basis, const fs::path& sicherungsordner,
                                                    const fs::path& ziel) {
    if (liegt_in(ziel, basis)) return "the backup folder lies inside the base folder";
    if (liegt_in(basis, sicherungsordner)) return "the base folder lies inside the backup folder";
    return std::nullopt;
}

// The backup copy skips links, so a file reached through one would be changed without a backup.
std::expected<bool, std::string> ueber_verknuepfung(const fs::path& datei) {
    for (const fs::path& pfad : {datei.parent_path(), datei}) {
        std::error_code fehler;
        const bool verknuepft = fs::is_symlink(pfad, fehler);
        if (fehler) return std::unexpected(betriebsfehler_text(fehler));
        if (verknuepft) return true;
    }
    return false;
}

std::string verbinden(const std::vector<std::string>& teile, std::string_view trenner) {
    std::string text;
    for (const std::string& teil : teile) {
        if (!text.empty()) text += trenner;
        text += teil;
    }
    return text;
}

// The folder that will hold the backup, with the missing folders above it; an entry already at its name is
// std::errc::file_exists.
std::expected<void, std::error_code> sicherungsordner_anlegen(const fs::path& sicherungsordner, const fs::path& ziel) {
    std::error_code fehler;
    fs::create_directories(sicherungsordner, fehler);
    if (fehler) return std::unexpected(fehler);
    if (::mkdir(ziel.c_str(), 0777) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    return {};
}

struct Offen {
    fs::path datei;
    std::string gelesen;  // what the new text was made from; the file must still hold it when it is replaced
    std::string text;
    std::string eintrag_datei;
    std::vector<std::string> umbenennungen;
};

}  // namespace

std::string sicherungsstempel(Datumzeit ortszeit) {
    const auto tag = std::chrono::floor<std::chrono::days>(ortszeit);
    const std::chrono::year_month_day datum{tag};
    const std::chrono::hh_mm_ss uhrzeit{ortszeit - tag};
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02ld%02ld%02ld", static_cast<int>(datum.year()),
                  static_cast<unsigned>(datum.month()), static_cast<unsigned>(datum.day()),
                  static_cast<long>(uhrzeit.hours().count()), static_cast<long>(uhrzeit.minutes().count()),
                  static_cast<long>(uhrzeit.seconds().count()));
    return text;
}

std::optional<Kopfumschreibung> kopf_umschreiben(std::string_view text) {
    if (!unicode::ist_gueltig(text)) return std::nullopt;
    std::string_view rest = text;
    const bool mit_bom = rest.starts_with(bom);
    if (mit_bom) rest.remove_prefix(bom.size());
    if (rest.find('\n') == std::string_view::npos) return std::nullopt;
    const std::string_view erste = naechste_zeile(rest);
    if (!ist_trennzeile(erste)) return std::nullopt;

    std::vector<std::string_view> kopfzeilen;
    bool geschlossen = false;
    while (!rest.empty()) {
        const std::size_t vorher = rest.size();
        const std::string_view zeile = naechste_zeile(rest);
        if (ist_trennzeile(zeile)) {
            rest = text.substr(text.size() - vorher);
            geschlossen = true;
            break;
        }
        kopfzeilen.push_back(zeile);
    }
    if (!geschlossen) return std::nullopt;

    const std::vector<std::string_view> schluessel = kopf_schluessel_sammeln(kopfzeilen);
    const auto vorhanden = [&](std::string_view gesucht) {
        return std::find(schluessel.begin(), schluessel.end(), gesucht) != schluessel.end();
    };

    Kopfumschreibung ergebnis;
    if (mit_bom) ergebnis.text += bom;
    ergebnis.text += erste;
    for (const std::string_view zeile : kopfzeilen) {
        const auto gefunden = zeilen_schluessel(zeile);
        const auto umbenennung = std::find_if(umbenennungen.begin(), umbenennungen.end(), [&](const Umbenennung& u) {
            return gefunden && *gefunden == u.alt && !vorhanden(u.neu);
        });
        if (umbenennung == umbenennungen.end()) {
            ergebnis.text += zeile;
            continue;
        }
        const std::size_t doppelpunkt = zeile.find(':');
        std::string vor(zeile.substr(0, doppelpunkt));
        vor.replace(vor.find(umbenennung->alt), umbenennung->alt.size(), umbenennung->neu);
        ergebnis.text += vor;
        ergebnis.text += zeile.substr(doppelpunkt);
        ergebnis.umbenennungen.push_back(std::string(umbenennung->alt) + "→" + std::string(umbenennung->neu));
    }
    ergebnis.text += rest;
    if (ergebnis.umbenennungen.empty()) return std::nullopt;
    return ergebnis;
}

namespace {

// One file into the backup, with its permissions; the target must not exist yet. A pipe, a device or a socket holds
// nothing to keep and would hold the copy up: it is passed over, as a link is.
std::expected<void, std::error_code> datei_sichern(const fs::path& quelle, const fs::path& ziel) {
    const auto fehler = [] { return std::unexpected(std::error_code(errno, std::generic_category())); };
    const auto lesen = zum_lesen_oeffnen(quelle);
    if (!lesen) {
        if (lesen.error() == std::errc::no_such_device_or_address) return {};
        return std::unexpected(lesen.error());
    }
    Deskriptor schreiben(::open(ziel.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, lesen->modus & 0777U));
    if (schreiben.get() < 0) return fehler();
    if (::fchmod(schreiben.get(), lesen->modus) != 0) return fehler();
    const auto inhalt = alles_lesen(*lesen);
    if (!inhalt) return std::unexpected(inhalt.error());
    if (auto geschrieben = alles_schreiben(schreiben.get(), *inhalt); !geschrieben) return geschrieben;
    if (schreiben.schliessen() != 0) return fehler();
    return {};
}

}  // namespace

std::expected<void, std::error_code> ordner_kopieren(const fs::path& quelle, const fs::path& ziel) {
    std::error_code fehler;
    fs::create_directories(ziel, fehler);
    if (fehler) return std::unexpected(fehler);
    fs::directory_iterator it(quelle, fehler);
    if (fehler) return std::unexpected(fehler);
    for (; it != fs::directory_iterator(); it.increment(fehler)) {
        const fs::file_status status = it->symlink_status(fehler);
        if (fehler) return std::unexpected(fehler);
        if (fs::is_symlink(status)) continue;
        const fs::path nach = ziel / it->path().filename();
        if (fs::is_directory(status)) {
            if (auto kopiert = ordner_kopieren(it->path(), nach); !kopiert) return kopiert;
        } else if (auto kopiert = datei_sichern(it->path(), nach); !kopiert) {
            return kopiert;
        }
    }
    // A failed step to the next entry ends the loop with the error set.
    if (fehler) return std::unexpected(fehler);
    return {};
}

std::vector<std::string> pfad_teile(const fs::path& pfad) {
    std::vector<std::string> teile;
    for (const fs::path& teil : bestandteile(pfad)) teile.push_back(als_text(teil));
    return teile;
}

std::string relativer_pfad(const fs::path& basis, const fs::path& pfad) {
    const std::vector<fs::path> b = bestandteile(basis);
    const std::vector<fs::path> p = bestandteile(pfad);
    fs::path rest;
    if (b.size() <= p.size() && std::equal(b.begin(), b.end(), p.begin())) {
        for (auto it = p.begin() + static_cast<std::ptrdiff_t>(b.size()); it != p.end(); ++it) rest /= *it;
    } else {
        rest = pfad;
    }
    return verbinden(pfad_teile(rest), "/");
}

Umschreibbericht umschreiben_mit_sicherung(const fs::path& basis, const fs::path& sicherungsordner,
                                           std::string_view stempel, const Sicherungskopie& kopieren) {
    Umschreibbericht bericht;
    std::vector<Offen> offen;
    for (const fs::path& datei : baustein_dateien_finden(basis)) {
        std::string eintrag_datei = relativer_pfad(basis, datei);
        auto text = datei_lesen(datei);
        if (text && !unicode::ist_gueltig(*text)) text = std::unexpected(std::string(ungueltiges_utf8));
        if (!text) {
            bericht.dateien.push_back(
                {std::move(eintrag_datei), std::string(status_fehler), "nicht lesbar: " + text.error()});
            continue;
        }
        auto neu = kopf_umschreiben(*text);
        if (!neu) {
            bericht.dateien.push_back({std::move(eintrag_datei), std::string(status_unveraendert), ""});
            continue;
        }
        const auto verknuepft = ueber_verknuepfung(datei);
        if (!verknuepft || *verknuepft) {
            bericht.dateien.push_back(
                {std::move(eintrag_datei), std::string(status_fehler),
                 verknuepft ? "nicht umgeschrieben: über eine symbolische Verknüpfung erreicht, nicht gesichert"
                            : verknuepft.error()});
            continue;
        }
        offen.push_back(
            {datei, std::move(*text), std::move(neu->text), std::move(eintrag_datei), std::move(neu->umbenennungen)});
    }
    if (offen.empty()) return bericht;

    const fs::path ziel = sicherungsordner / pfad_aus_utf8(sicherungsname(basis, stempel));
    const std::string ziel_text = als_text(ziel);
    std::error_code fehlt;
    if (fs::exists(ziel, fehlt)) {
        bericht.fehler = uebersetzen("migrate.backup_exists", {{"path", ziel_text}});
        return bericht;
    }
    if (const auto grund = sicherung_ueberschneidet(basis, sicherungsordner, ziel)) {
        bericht.fehler = uebersetzen("migrate.backup_failed", {{"error", *grund}});
        return bericht;
    }
    // The backup folder is made here and nowhere else, so a copy that fails removes only what this run made.
    if (const auto angelegt = sicherungsordner_anlegen(sicherungsordner, ziel); !angelegt) {
        bericht.fehler = angelegt.error() == std::errc::file_exists
                             ? uebersetzen("migrate.backup_exists", {{"path", ziel_text}})
                             : uebersetzen("migrate.backup_failed", {{"error", betriebsfehler_text(angelegt.error())}});
        return bericht;
    }
    if (const auto kopiert = kopieren(basis, ziel); !kopiert) {
        std::string grund = betriebsfehler_text(kopiert.error());
        std::error_code entfernt;
        fs::remove_all(ziel, entfernt);
        if (entfernt) grund += "; Teilsicherung nicht entfernt: " + betriebsfehler_text(entfernt);
        bericht.fehler = uebersetzen("migrate.backup_failed", {{"error", grund}});
        return bericht;
    }

    for (Offen& datei : offen) {
        fs::path temporaer = datei.datei;
        temporaer += ".neu";
        if (const auto ersetzt =
                datei_ersetzen(datei.datei, temporaer, datei.text, Schreibweise::gepuffert, datei.gelesen);
            !ersetzt) {
            // The user's own change wins; the file is rewritten on a later run.
            const bool veraendert = ersetzt.error() == seit_lesen_geaendert || ersetzt.error() == seit_lesen_geloescht;
            bericht.dateien.push_back({std::move(datei.eintrag_datei), std::string(status_fehler),
                                       veraendert ? "nicht umgeschrieben: " + ersetzt.error() : ersetzt.error()});
        } else {
            bericht.dateien.push_back({std::move(datei.eintrag_datei), std::string(status_umgeschrieben),
                                       verbinden(datei.umbenennungen, ", ")});
        }
    }
    std::stable_sort(bericht.dateien.begin(), bericht.dateien.end(),
                     [](const UmschreibEintrag& a, const UmschreibEintrag& b) { return a.datei < b.datei; });
    bericht.sicherung = ziel_text;
    return bericht;
}

std::size_t umgeschriebene_zaehlen(const Umschreibbericht& bericht) {
    return static_cast<std::size_t>(
        std::count_if(bericht.dateien.begin(), bericht.dateien.end(),
                      [](const UmschreibEintrag& e) { return e.status == status_umgeschrieben; }));
}

Json umschreibbericht_json(const Umschreibbericht& bericht) {
    Json dateien = Json::array();
    for (const UmschreibEintrag& eintrag : bericht.dateien) {
        dateien.push_back(Json{{"datei", eintrag.datei}, {"status", eintrag.status}, {"hinweis", eintrag.hinweis}});
    }
    Json json = Json::object();
    json["sicherung"] = bericht.sicherung ? Json(*bericht.sicherung) : Json(nullptr);
    json["dateien"] = std::move(dateien);
    json["fehler"] = bericht.fehler ? Json(*bericht.fehler) : Json(nullptr);
    return json;
}

}  // namespace kerbo::kern
