// The store: locks are taken one at a time and never across disk work; snapshots are swapped, never copied.
#include "app/speicher/kern.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "app/speicher/protokoll.hpp"
#include "kern/bausteindateien.hpp"
#include "kern/sprache.hpp"
#include "kern/unicode.hpp"
#include "plattform/ordner.hpp"
#include "plattform/papierkorb.hpp"
#include "plattform/sprachen.hpp"

namespace kerbo::app {
namespace {

std::string optional_feld(const std::optional<std::string>& wert) {
    return wert ? "Some(" + protokollfeld(*wert) + ")" : "None";
}

// The abbreviation of a snippet that has one, as the lookup compares it.
std::string_view kuerzel_von(const kern::Baustein* baustein) {
    return *baustein->kuerzel;
}

std::shared_ptr<const Bestand> bestand_bauen(kern::Basisinhalt inhalt) {
    auto bestand = std::make_shared<Bestand>();
    bestand->konflikte = kern::konflikte_finden(inhalt.bausteine);
    bestand->inhalt = std::move(inhalt);
    // The list grew while the folder was read; the snapshot keeps it for as long as it is installed.
    std::vector<kern::Baustein>& bausteine = bestand->inhalt.bausteine;
    if (bausteine.capacity() - bausteine.size() > bausteine.size() / 16) bausteine.shrink_to_fit();
    bestand->suchindex = kern::Suchindex(bausteine);
    for (const kern::Baustein& baustein : bausteine) {
        if (!baustein.aktiv || !baustein.kuerzel) continue;
        bestand->ausloeser.push_back(&baustein);
    }
    bestand->ausloeser.shrink_to_fit();
    // Sorted by abbreviation, equal ones in list order, so the first of each run is the one that counts.
    auto& nach_kuerzel = bestand->nach_kuerzel;
    nach_kuerzel = bestand->ausloeser;
    std::ranges::stable_sort(nach_kuerzel, {}, kuerzel_von);
    const auto doppelte = std::ranges::unique(nach_kuerzel, {}, kuerzel_von);
    nach_kuerzel.erase(doppelte.begin(), doppelte.end());
    nach_kuerzel.shrink_to_fit();
    std::vector<Ausloeser> ausloeser;
    ausloeser.reserve(bestand->ausloeser.size());
    for (const kern::Baustein* baustein : bestand->ausloeser)
        ausloeser.push_back({*baustein->kuerzel, baustein->schreibung, baustein->ausloesung});
    bestand->kuerzelindex = Kuerzelindex(ausloeser);
    return bestand;
}

}  // namespace

Kern::Kern(std::filesystem::path konfigurationsordner, plattform::Umgebungsleser umgebung, Systemuhr uhr,
           Einstellungen werte)
    : konfigurationsordner_(std::move(konfigurationsordner)),
      umgebung_(std::move(umgebung)),
      uhr_(std::move(uhr)),
      einstellungen_(std::move(werte)),
      bestand_(bestand_bauen({})) {}

std::shared_ptr<Kern> Kern::kern_anlegen(std::filesystem::path konfigurationsordner, plattform::Umgebungsleser umgebung,
                                         Systemuhr uhr) {
    Einstellungen werte = einstellungen_laden(konfigurationsordner);
    protokoll_schalten(werte.protokoll == true);
    std::shared_ptr<Kern> kern(new Kern(std::move(konfigurationsordner), std::move(umgebung), std::move(uhr), werte));
    kern->sprache_anwenden(werte);
    kern->basis_umschreiben();
    kern->neu_laden();
    return kern;
}

void Kern::sprache_anwenden(const Einstellungen& werte) const {
    kern::sprache_setzen(kern::sprache_waehlen(werte.sprache, plattform::bevorzugte_sprachen(umgebung_)));
}

Einstellungen Kern::einstellungen() const {
    std::shared_lock sperre(einstellungen_sperre_);
    return einstellungen_;
}

std::expected<void, std::string> Kern::einstellungen_anwenden(const Einstellungen& werte) {
    Einstellungen neu = einstellungen_bereinigen(werte);
    // One application at a time from the save to the install, so the file and the store always hold the same
    // settings, and two saves never share the temporary file. Readers only wait for the install itself.
    std::lock_guard anwenden(anwenden_sperre_);
    if (auto gespeichert = einstellungen_speichern(konfigurationsordner_, neu); !gespeichert) return gespeichert;
    protokoll_schalten(neu.protokoll == true);
    sprache_anwenden(neu);
    std::unique_lock sperre(einstellungen_sperre_);
    einstellungen_ = std::move(neu);
    return {};
}

bool Kern::basis_aus_umgebung() const {
    const auto wert = umgebung_("KERBO_BASIS");
    return wert && !wert->empty() && kern::unicode::ist_gueltig(*wert);
}

std::filesystem::path Kern::standard_basisordner() const {
    std::filesystem::path heim = plattform::heimordner(umgebung_);
    if (heim.empty()) heim = ".";
    return heim / "kerbo";
}

std::filesystem::path Kern::basisordner_wirksam() const {
    if (basis_aus_umgebung()) return *umgebung_("KERBO_BASIS");
    std::optional<std::filesystem::path> gewaehlt;
    {
        std::shared_lock sperre(einstellungen_sperre_);
        gewaehlt = einstellungen_.basisordner;
    }
    if (gewaehlt && !gewaehlt->empty()) return *gewaehlt;
    return standard_basisordner();
}

std::optional<std::string> basisordner_unbrauchbar(const std::filesystem::path& basis) {
    if (basis.is_absolute()) return std::nullopt;
    return kern::uebersetzen("base.relative", {{"path", kern::name_als_text(basis.native())}});
}

std::expected<std::filesystem::path, std::string> Kern::basisordner_nutzbar() const {
    std::filesystem::path basis = basisordner_wirksam();
    if (auto fehler = basisordner_unbrauchbar(basis)) return std::unexpected(std::move(*fehler));
    return basis;
}

void Kern::neu_laden() {
    const std::uint64_t nummer = naechste_ladung_.fetch_add(1);
    const auto basis = basisordner_nutzbar();
    kern::Basisinhalt inhalt;
    if (basis) {
        inhalt = kern::basisordner_laden(*basis);
    } else {
        inhalt.fehler = basis.error();
    }
    // Such a name shows in no list, so the log is where the user learns why the file is missing.
    for (const std::string& pfad : inhalt.nicht_utf8) {
        protokoll_schreiben("hinweis laden nicht_utf8=" + protokollfeld(pfad));
    }
    std::shared_ptr<const Bestand> neu = bestand_bauen(std::move(inhalt));
    {
        std::lock_guard sperre(bestand_sperre_);
        if (nummer >= installierte_ladung_) {
            installierte_ladung_ = nummer;
            bestand_.swap(neu);
        }
    }
    // The replaced snapshot (or the one that came too late) is released here, outside the lock, unless a reader
    // still holds it. Both were alive together for a moment; without handing the freed pages back, the process
    // would keep the memory of two snapshots for as long as it runs.
    neu.reset();
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

std::shared_ptr<const Bestand> Kern::bestand() const {
    std::lock_guard sperre(bestand_sperre_);
    return bestand_;
}

Ausloeserschnappschuss Kern::ausloeser_schnappschuss() const {
    return {bestand()};
}

const kern::Baustein* Bestand::mit_kuerzel(std::string_view kuerzel) const {
    const auto treffer = std::ranges::lower_bound(nach_kuerzel, kuerzel, {}, kuerzel_von);
    if (treffer == nach_kuerzel.end() || kuerzel_von(*treffer) != kuerzel) return nullptr;
    return *treffer;
}

std::optional<kern::Baustein> Kern::baustein_nach_kuerzel(std::string_view kuerzel) const {
    const auto aktuell = bestand();
    if (const kern::Baustein* treffer = aktuell->mit_kuerzel(kuerzel)) return *treffer;
    return std::nullopt;
}

std::vector<std::string> Kern::eingebettete_titel(const std::vector<std::string>& kuerzel) const {
    const auto aktuell = bestand();
    std::vector<std::string> titel;
    titel.reserve(kuerzel.size());
    for (const std::string& name : kuerzel) {
        const kern::Baustein* treffer = aktuell->mit_kuerzel(name);
        titel.push_back(treffer == nullptr ? name : treffer->titel);
    }
    return titel;
}

void Kern::basis_umschreiben() {
    const auto nutzbar = basisordner_nutzbar();
    std::error_code fehler;
    if (!nutzbar || !std::filesystem::is_directory(*nutzbar, fehler)) return;
    const std::filesystem::path& basis = *nutzbar;

    kern::Umschreibbericht bericht = kern::umschreiben_mit_sicherung(
        basis, konfigurationsordner_ / "backups", kern::sicherungsstempel(kern::lokale_zeit(uhr_())));
    if (!bericht.sicherung && !bericht.fehler) return;

    protokoll_schreiben("hinweis umschreibung sicherung=" + optional_feld(bericht.sicherung) +
                        " umgeschrieben=" + std::to_string(kern::umgeschriebene_zaehlen(bericht)) +
                        " fehler=" + optional_feld(bericht.fehler));
    for (const auto& eintrag : bericht.dateien) {
        if (eintrag.status == kern::status_unveraendert) continue;
        protokoll_schreiben("hinweis umschreibung datei=" + protokollfeld(eintrag.datei) + " status=" + eintrag.status +
                            " felder=" + protokollfeld(eintrag.hinweis));
    }
    std::unique_lock sperre(bericht_sperre_);
    bericht_ = std::move(bericht);
}

std::optional<kern::Umschreibbericht> Kern::umschreibung_bericht() const {
    std::shared_lock sperre(bericht_sperre_);
    return bericht_;
}

void Kern::umschreibung_quittieren() {
    std::unique_lock sperre(bericht_sperre_);
    bericht_.reset();
}

std::expected<void, std::string> Papierkorb::in_papierkorb(const std::filesystem::path& pfad) const {
    if (!plattform::in_den_papierkorb({pfad})) return std::unexpected(std::string("papierkorb"));
    return {};
}

}  // namespace kerbo::app
