// Sending local changes. One scan of the base folder decides what is there; every file is read again when it is
// needed, and what is sent is what was read then. Nothing that is still on this device is ever deleted on the
// service: files under names the service cannot take count as present, and so do their snippets.
#include "app/konto/abgleich/senden.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "app/konto/abgleich/abgleichdateien.hpp"
#include "app/konto/abgleich/abtastung.hpp"
#include "app/konto/dienst/kennung.hpp"
#include "kern/namen.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

AbgleichFehler datei_fehler() {
    return AbgleichFehler{AbgleichFehler::Datei{}};
}

// A name as the notes show it; a name that is not UTF-8 with U+FFFD in place of what cannot be read. Only ever
// shown, never sent or recorded.
std::string anzeigename(std::string_view name) {
    return kern::unicode::kodieren(kern::unicode::dekodieren_ersetzend(name));
}

struct NeueDatei {
    std::string gruppe_id;
    std::string ordner;
    std::string datei;
    bool vergeben = false;  // taken as the new place of a moved snippet, or sent as a new one
};

// A file that the sending skips (in a skipped folder, or under a name that is not UTF-8): it is not sent, but a
// recorded snippet with its content is still on this device.
struct UebergangeneDatei {
    std::string ordner;
    std::string datei;
    std::string code;       // why it is skipped
    bool gemeldet = false;  // the file has a note of its own already
};

std::string notizpfad(std::string_view ordner, std::string_view datei) {
    return anzeigename(ordner) + "/" + anzeigename(datei);
}

class Senden {
  public:
    explicit Senden(AbgleichKontext& kontext) : k_(kontext) {}
    std::expected<void, AbgleichFehler> laufen();

  private:
    std::expected<void, AbgleichFehler> neue_gruppen(const std::vector<Gruppenordner>& ordner);
    std::expected<void, AbgleichFehler> geaenderte_dateien(const std::vector<Gruppenordner>& ordner);
    std::expected<void, AbgleichFehler> bewegte_dateien();
    std::expected<void, AbgleichFehler> neue_dateien();
    std::expected<void, AbgleichFehler> geloeschte_bausteine();
    std::expected<void, AbgleichFehler> wiederherstellen(const std::string& id, const BausteinStand& stand);
    std::expected<void, AbgleichFehler> einsetzen(const std::string& id, const Fassung& fassung);
    std::expected<void, AbgleichFehler> verwaist_holen(const std::string& id);
    std::expected<void, AbgleichFehler> geloeschte_gruppen();

    void hinweis(std::string pfad, std::string code) { hinweis_merken(k_.ablage, std::move(pfad), std::move(code)); }
    std::filesystem::path pfad(std::string_view ordner, std::string_view datei) const {
        return k_.basisordner / std::string(ordner) / std::string(datei);
    }

    AbgleichKontext& k_;
    std::set<std::string> lokale_ordner_;
    std::map<std::string, std::string> uebergangene_ordner_;  // folder name → the code of its note
    std::set<std::string> gesehen_;
    std::vector<NeueDatei> neue_dateien_;
    std::vector<UebergangeneDatei> uebergangene_dateien_;
    std::vector<std::string> loeschliste_;
};

std::expected<void, AbgleichFehler> Senden::laufen() {
    std::expected<std::vector<Gruppenordner>, AbgleichFehler> ordner = basisordner_abtasten(k_.basisordner);
    if (!ordner) return std::unexpected(datei_fehler());
    for (const Gruppenordner& gruppe : *ordner) lokale_ordner_.insert(gruppe.name);

    if (auto ok = neue_gruppen(*ordner); !ok) return ok;
    if (auto ok = geaenderte_dateien(*ordner); !ok) return ok;
    ordner->clear();
    if (auto ok = bewegte_dateien(); !ok) return ok;
    if (auto ok = neue_dateien(); !ok) return ok;

    if (!k_.loeschen_bestaetigt && loeschschutz_greift(loeschliste_.size(), k_.ablage.bausteine.size())) {
        return std::unexpected(AbgleichFehler::LoeschenBestaetigen{loeschliste_.size()});
    }
    if (auto ok = geloeschte_bausteine(); !ok) return ok;
    return geloeschte_gruppen();
}

std::expected<void, AbgleichFehler> Senden::neue_gruppen(const std::vector<Gruppenordner>& ordner) {
    std::set<std::string> bekannte_ordner;
    for (const auto& [id, name] : k_.ablage.gruppen) bekannte_ordner.insert(name);
    for (const Gruppenordner& gruppe : ordner) {
        if (bekannte_ordner.contains(gruppe.name)) continue;
        if (!gruppe.ist_text || dienstname_pruefen(gruppe.name, false) != gruppe.name) {
            hinweis(anzeigename(gruppe.name), "name_ungueltig");
            uebergangene_ordner_[gruppe.name] = "name_ungueltig";
            continue;
        }
        // A known group whose folder now goes by a name that differs only in case or Unicode form was renamed:
        // the service keeps one group per name in comparison form and would refuse a second one for ever.
        std::string id;
        const std::string form = kern::name_vergleichsform(gruppe.name);
        for (const auto& [bekannt, name] : k_.ablage.gruppen) {
            if (kern::name_vergleichsform(name) == form &&
                std::ranges::none_of(ordner, [&](const Gruppenordner& g) { return g.name == name; })) {
                id = bekannt;
                break;
            }
        }
        if (id.empty()) id = kennung_neu();
        std::expected<void, DienstFehler> gesendet = k_.dienst.gruppe_senden(id, gruppe.name);
        if (gesendet) {
            k_.ablage.gruppen[id] = gruppe.name;
            continue;
        }
        if (beendet_lauf(gesendet.error())) return abgleich_fehlschlag<void>(std::move(gesendet.error()));
        const std::string code = fehler_code(gesendet.error());
        hinweis(gruppe.name, code);
        uebergangene_ordner_[gruppe.name] = code;
    }
    return {};
}

std::expected<void, AbgleichFehler> Senden::geaenderte_dateien(const std::vector<Gruppenordner>& ordner) {
    // When two groups name one folder, the greater id wins.
    std::map<std::string, std::string> ordner_ids;
    for (const auto& [id, name] : k_.ablage.gruppen) ordner_ids[name] = id;
    std::map<std::pair<std::string, std::string>, std::string> stand_ids;
    for (const auto& [id, stand] : k_.ablage.bausteine) stand_ids[{stand.gruppe_id, stand.dateiname}] = id;

    for (const Gruppenordner& gruppe : ordner) {
        const auto uebergangen = uebergangene_ordner_.find(gruppe.name);
        const auto gruppe_id = ordner_ids.find(gruppe.name);
        if (uebergangen != uebergangene_ordner_.end() || gruppe_id == ordner_ids.end()) {
            const std::string code = uebergangen != uebergangene_ordner_.end() ? uebergangen->second : "name_ungueltig";
            for (const Ordnereintrag& eintrag : gruppe.eintraege) {
                if (eintrag.art == Eintragsart::datei)
                    uebergangene_dateien_.push_back({gruppe.name, eintrag.name, code});
            }
            continue;
        }
        const std::string& g = gruppe_id->second;
        for (const Ordnereintrag& eintrag : gruppe.eintraege) {
            if (eintrag.art != Eintragsart::datei) continue;
            if (!eintrag.ist_text) {
                hinweis(notizpfad(gruppe.name, eintrag.name), "name_ungueltig");
                uebergangene_dateien_.push_back({gruppe.name, eintrag.name, "name_ungueltig", true});
                continue;
            }
            const auto x = stand_ids.find({g, eintrag.name});
            if (x == stand_ids.end()) {
                neue_dateien_.push_back({g, gruppe.name, eintrag.name});
                continue;
            }
            gesehen_.insert(x->second);
            if (hat_konflikt(k_.ablage, x->second)) continue;
            const BausteinStand stand = k_.ablage.bausteine.at(x->second);
            const std::optional<std::string> hash = bausteindatei_hash(pfad(gruppe.name, eintrag.name));
            if (!hash || *hash == stand.hash) continue;
            if (auto ok = datei_senden(k_, x->second, stand.gruppe_id, gruppe.name, eintrag.name, stand.nummer); !ok) {
                return ok;
            }
        }
    }
    return {};
}

std::expected<void, AbgleichFehler> Senden::bewegte_dateien() {
    std::vector<std::string> fehlende;
    for (const auto& [id, stand] : k_.ablage.bausteine) {
        if (!gesehen_.contains(id) && !hat_konflikt(k_.ablage, id)) fehlende.push_back(id);
    }
    if (fehlende.empty()) return {};

    // Each candidate is hashed once; a hash leads to its files in scan order. Unreadable files match nothing.
    std::unordered_map<std::string, std::vector<std::size_t>> neue_nach_hash;
    for (std::size_t i = 0; i < neue_dateien_.size(); ++i) {
        if (auto hash = bausteindatei_hash(pfad(neue_dateien_[i].ordner, neue_dateien_[i].datei))) {
            neue_nach_hash[*hash].push_back(i);
        }
    }
    std::unordered_map<std::string, std::size_t> uebergangene_nach_hash;
    for (std::size_t i = 0; i < uebergangene_dateien_.size(); ++i) {
        if (auto hash = bausteindatei_hash(pfad(uebergangene_dateien_[i].ordner, uebergangene_dateien_[i].datei))) {
            uebergangene_nach_hash.try_emplace(*hash, i);
        }
    }

    for (const std::string& x : fehlende) {
        const BausteinStand stand = k_.ablage.bausteine.at(x);
        std::optional<std::size_t> neu;
        if (auto gefunden = neue_nach_hash.find(stand.hash); gefunden != neue_nach_hash.end()) {
            for (std::size_t i : gefunden->second) {
                if (!neue_dateien_[i].vergeben) {
                    neu = i;
                    break;
                }
            }
        }
        if (neu) {
            NeueDatei& datei = neue_dateien_[*neu];
            datei.vergeben = true;
            // A new name is checked like the name of a new file; a refused one keeps the snippet where it is on
            // the service, neither moved nor deleted.
            if (dienstname_pruefen(datei.datei, true) != datei.datei) {
                hinweis(datei.ordner + "/" + datei.datei, "name_ungueltig");
                continue;
            }
            if (auto ok = datei_senden(k_, x, datei.gruppe_id, datei.ordner, datei.datei, stand.nummer); !ok) return ok;
            continue;
        }
        if (auto gefunden = uebergangene_nach_hash.find(stand.hash); gefunden != uebergangene_nach_hash.end()) {
            const UebergangeneDatei& datei = uebergangene_dateien_[gefunden->second];
            if (!datei.gemeldet) hinweis(notizpfad(datei.ordner, datei.datei), datei.code);
            continue;
        }
        // Its group left the map when the service deleted it, while the snippet lives on elsewhere: no user
        // deleted it, so it is fetched rather than deleted.
        if (!k_.ablage.gruppen.contains(stand.gruppe_id)) {
            if (auto ok = verwaist_holen(x); !ok) return ok;
            continue;
        }
        loeschliste_.push_back(x);
    }
    return {};
}

std::expected<void, AbgleichFehler> Senden::neue_dateien() {
    for (NeueDatei& datei : neue_dateien_) {
        if (datei.vergeben) continue;
        const bool im_konflikt = std::ranges::any_of(k_.ablage.konflikte, [&](const Konflikt& konflikt) {
            return konflikt.gruppe_id == datei.gruppe_id && konflikt.dateiname == datei.datei;
        });
        if (im_konflikt) continue;
        if (dienstname_pruefen(datei.datei, true) != datei.datei) {
            hinweis(datei.ordner + "/" + datei.datei, "name_ungueltig");
            continue;
        }
        datei.vergeben = true;
        if (auto ok = datei_senden(k_, kennung_neu(), datei.gruppe_id, datei.ordner, datei.datei, std::nullopt); !ok) {
            return ok;
        }
    }
    return {};
}

std::expected<void, AbgleichFehler> Senden::geloeschte_bausteine() {
    for (const std::string& x : loeschliste_) {
        const BausteinStand stand = k_.ablage.bausteine.at(x);
        std::expected<void, DienstFehler> entfernt = k_.dienst.baustein_entfernen(x, stand.nummer);
        if (entfernt || std::holds_alternative<DienstFehler::NichtGefunden>(entfernt.error().art)) {
            k_.ablage.bausteine.erase(x);
            ++k_.dienst_entfernt;
            continue;
        }
        if (beendet_lauf(entfernt.error())) return abgleich_fehlschlag<void>(std::move(entfernt.error()));
        if (std::holds_alternative<DienstFehler::Konflikt>(entfernt.error().art)) {
            if (auto ok = wiederherstellen(x, stand); !ok) return ok;
            continue;
        }
        hinweis(stand.dateiname, fehler_code(entfernt.error()));
    }
    return {};
}

// The service holds a newer version than the one deleted here: it comes back into its group folder, unless its
// place is taken.
std::expected<void, AbgleichFehler> Senden::wiederherstellen(const std::string& id, const BausteinStand& stand) {
    std::expected<Fassung, DienstFehler> fassung = k_.dienst.fassung_holen(id);
    if (!fassung) {
        if (std::holds_alternative<DienstFehler::NichtGefunden>(fassung.error().art)) return {};
        return abgleich_fehlschlag<void>(std::move(fassung.error()));
    }
    if (!k_.ablage.gruppen.contains(stand.gruppe_id)) return {};
    return einsetzen(id, *fassung);
}

// A stored snippet whose group has gone from the map takes the service's version at its place there; one that the
// service no longer has loses its record.
std::expected<void, AbgleichFehler> Senden::verwaist_holen(const std::string& id) {
    std::expected<Fassung, DienstFehler> fassung = k_.dienst.fassung_holen(id);
    if (fassung) return einsetzen(id, *fassung);
    if (!std::holds_alternative<DienstFehler::NichtGefunden>(fassung.error().art)) {
        return abgleich_fehlschlag<void>(std::move(fassung.error()));
    }
    k_.ablage.bausteine.erase(id);
    return {};
}

// Writes the service's version into its group folder and records it. A place that is taken stays as it is; when
// it is a new file with exactly this text, as an earlier run that ended before its state was saved left it, that
// file is the snippet.
std::expected<void, AbgleichFehler> Senden::einsetzen(const std::string& id, const Fassung& fassung) {
    const std::optional<std::string> d = dienstname_pruefen(fassung.dateiname, true);
    if (!d || !k_.ablage.gruppen.contains(fassung.gruppe_id)) return {};
    const std::optional<std::filesystem::path> p = lokaler_pfad(k_.basisordner, k_.ablage, fassung.gruppe_id, *d);
    if (!p) {
        hinweis(*d, "gruppe_unbekannt");
        return {};
    }
    const std::string hash = text_hash(fassung.inhalt);
    const auto aufzeichnen = [&] {
        k_.ablage.bausteine[id] = BausteinStand{fassung.gruppe_id, *d, fassung.nummer, fassung.pruefwert, hash};
    };
    if (ziel_belegt_pruefen(*p, std::nullopt)) {
        const auto neue = std::ranges::find_if(neue_dateien_, [&](const NeueDatei& datei) {
            return !datei.vergeben && datei.gruppe_id == fassung.gruppe_id && datei.datei == *d;
        });
        if (neue != neue_dateien_.end() && bausteindatei_hash(*p) == hash) {
            neue->vergeben = true;
            aufzeichnen();
        } else {
            hinweis(*d, "ziel_belegt");
        }
        return {};
    }
    if (auto geschrieben = datei_schreiben(*p, fassung.inhalt, Ersetzen::nein); !geschrieben) {
        if (!std::holds_alternative<AbgleichFehler::ZielBelegt>(geschrieben.error().art)) {
            return std::unexpected(datei_fehler());
        }
        hinweis(*d, "ziel_belegt");
        return {};
    }
    ++k_.geholt;
    aufzeichnen();
    return {};
}

std::expected<void, AbgleichFehler> Senden::geloeschte_gruppen() {
    std::set<std::string> benutzt;
    for (const auto& [id, stand] : k_.ablage.bausteine) benutzt.insert(stand.gruppe_id);
    for (const Konflikt& konflikt : k_.ablage.konflikte) benutzt.insert(konflikt.gruppe_id);
    std::vector<std::pair<std::string, std::string>> fehlende;
    for (const auto& [id, name] : k_.ablage.gruppen) {
        if (!lokale_ordner_.contains(name) && !benutzt.contains(id)) fehlende.emplace_back(id, name);
    }

    for (const auto& [id, name] : fehlende) {
        std::expected<void, DienstFehler> entfernt = k_.dienst.gruppe_entfernen(id);
        if (entfernt || std::holds_alternative<DienstFehler::NichtGefunden>(entfernt.error().art)) {
            k_.ablage.gruppen.erase(id);
            continue;
        }
        if (beendet_lauf(entfernt.error())) return abgleich_fehlschlag<void>(std::move(entfernt.error()));
        if (std::holds_alternative<DienstFehler::Abgewiesen409>(entfernt.error().art)) {
            // The service keeps the group, so its folder comes back; a name the state may not hold is not used.
            if (dienstname_pruefen(name, false) == name) {
                std::error_code fehler;
                std::filesystem::create_directories(k_.basisordner / name, fehler);
                if (fehler) return std::unexpected(datei_fehler());
            }
            continue;
        }
        hinweis(name, fehler_code(entfernt.error()));
    }
    return {};
}

}  // namespace

std::expected<void, AbgleichFehler> datei_senden(AbgleichKontext& kontext, std::string_view id,
                                                 std::string_view gruppe_id, std::string_view ordner,
                                                 std::string_view datei, std::optional<std::int64_t> basis_fassung) {
    std::string notiz = std::string(ordner) + "/" + std::string(datei);
    const std::optional<std::string> bytes =
        bausteindatei_lesen(kontext.basisordner / std::string(ordner) / std::string(datei));
    if (!bytes) return {};
    if (!kern::unicode::ist_gueltig(*bytes)) {
        hinweis_merken(kontext.ablage, std::move(notiz), "kein_text");
        return {};
    }
    std::expected<Gespeichert, DienstFehler> gespeichert =
        kontext.dienst.baustein_senden(id, gruppe_id, datei, basis_fassung, *bytes);
    if (gespeichert) {
        kontext.ablage.bausteine[std::string(id)] =
            BausteinStand{std::string(gruppe_id), std::string(datei), gespeichert->nummer,
                          std::move(gespeichert->pruefwert), text_hash(*bytes)};
        ++kontext.gesendet;
        return {};
    }
    DienstFehler& fehler = gespeichert.error();
    if (beendet_lauf(fehler)) return abgleich_fehlschlag<void>(std::move(fehler));
    if (const auto* konflikt = std::get_if<DienstFehler::Konflikt>(&fehler.art)) {
        // The service already holds exactly this text under this name: the upload was made before, and only its
        // answer was lost (a request sent again on a new connection meets its own first delivery).
        if (const std::optional<Fassung>& aktuell = konflikt->aktuell;
            aktuell && aktuell->inhalt == *bytes && aktuell->gruppe_id == gruppe_id && aktuell->dateiname == datei) {
            kontext.ablage.bausteine[std::string(id)] = BausteinStand{
                std::string(gruppe_id), std::string(datei), aktuell->nummer, aktuell->pruefwert, text_hash(*bytes)};
            ++kontext.gesendet;
            return {};
        }
        if (basis_fassung) {
            konflikt_eintragen(kontext.ablage, id, gruppe_id, datei,
                               konflikt->aktuell ? konflikt->aktuell->nummer : *basis_fassung);
        } else {
            hinweis_merken(kontext.ablage, std::move(notiz), "konflikt");
        }
        return {};
    }
    if (std::holds_alternative<DienstFehler::NichtGefunden>(fehler.art) && basis_fassung) {
        kontext.ablage.bausteine.erase(std::string(id));
        return {};
    }
    hinweis_merken(kontext.ablage, std::move(notiz), fehler_code(fehler));
    return {};
}

std::expected<void, AbgleichFehler> lokal_senden(AbgleichKontext& kontext) {
    return Senden(kontext).laufen();
}

}  // namespace kerbo::app
