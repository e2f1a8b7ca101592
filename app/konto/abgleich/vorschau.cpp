// The first-sync preview.
#include "app/konto/abgleich/vorschau.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "app/konto/abgleich/abgleichdateien.hpp"
#include "app/konto/abgleich/abtastung.hpp"
#include "app/konto/abgleich/holen.hpp"

namespace kerbo::app {

namespace fs = std::filesystem;

std::expected<VorschauZahlen, AbgleichFehler> vorschau_berechnen(Dienst& dienst, const fs::path& basisordner) {
    // The folder first: without it there is nothing to compare, whatever the account holds.
    std::expected<std::vector<Gruppenordner>, AbgleichFehler> ordner = basisordner_abtasten(basisordner);
    if (!ordner) return std::unexpected(AbgleichFehler(AbgleichFehler::Datei{}));

    std::map<std::string, std::string> gruppen;
    std::map<std::string, Eintrag> bausteine;
    std::expected<std::int64_t, DienstFehler> gelesen = feed_lesen(dienst, 0, [&](Eintrag&& eintrag) {
        if (eintrag.objekt == "gruppe") {
            if (!eintrag.geloescht && eintrag.ordnername) {
                gruppen[eintrag.id] = *eintrag.ordnername;
            } else {
                gruppen.erase(eintrag.id);
            }
        } else if (eintrag.geloescht) {
            bausteine.erase(eintrag.id);
        } else {
            std::string id = eintrag.id;
            bausteine.insert_or_assign(std::move(id), std::move(eintrag));
        }
    });
    if (!gelesen) return abgleich_fehlschlag<VorschauZahlen>(std::move(gelesen.error()));

    VorschauZahlen zahlen;
    std::set<std::pair<std::string, std::string>> getroffen;  // (folder, file) as on disk
    for (const auto& [id, eintrag] : bausteine) {
        if (!eintrag.gruppe_id || !eintrag.dateiname) continue;
        const auto gruppe = gruppen.find(*eintrag.gruppe_id);
        if (gruppe == gruppen.end()) continue;
        const std::optional<std::string> ordnername = ordner_liste(basisordner, gruppe->second);
        if (!ordnername || !ist_echter_ordner(basisordner / *ordnername)) {
            ++zahlen.vom_server;
            continue;
        }
        const std::optional<std::string> dateiname = ordner_liste(basisordner / *ordnername, *eintrag.dateiname);
        if (!dateiname) {
            ++zahlen.vom_server;
            continue;
        }
        std::expected<Fassung, DienstFehler> fassung = dienst.fassung_holen(id);
        if (!fassung) {
            if (std::holds_alternative<DienstFehler::NichtGefunden>(fassung.error().art)) continue;
            return abgleich_fehlschlag<VorschauZahlen>(std::move(fassung.error()));
        }
        // A file that cannot be read as a snippet (a link, a folder, unreadable) differs from any text.
        const std::optional<std::string> hash = bausteindatei_hash(basisordner / *ordnername / *dateiname);
        if (hash && *hash == text_hash(fassung->inhalt)) {
            ++zahlen.gleich;
        } else {
            zahlen.kollisionen.push_back(gruppe->second + "/" + *eintrag.dateiname);
        }
        getroffen.emplace(*ordnername, *dateiname);
    }

    // What the first sync would upload: the sending phase's own choice of folders and files.
    for (const Gruppenordner& gruppe : *ordner) {
        if (!gruppe.ist_text || dienstname_pruefen(gruppe.name, false) != gruppe.name) continue;
        for (const Ordnereintrag& eintrag : gruppe.eintraege) {
            if (!ist_bausteindatei(eintrag) || dienstname_pruefen(eintrag.name, true) != eintrag.name) continue;
            if (!getroffen.contains({gruppe.name, eintrag.name})) ++zahlen.hochladen;
        }
    }
    std::ranges::sort(zahlen.kollisionen);
    return zahlen;
}

kern::Json vorschau_als_json(const VorschauZahlen& zahlen) {
    kern::Json json = kern::Json::object();
    json["vom_server"] = zahlen.vom_server;
    json["hochladen"] = zahlen.hochladen;
    json["gleich"] = zahlen.gleich;
    json["kollisionen"] = zahlen.kollisionen;
    return json;
}

}  // namespace kerbo::app
