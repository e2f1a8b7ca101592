// Applying the service's changes: groups first (so that snippets land in renamed folders), then every snippet,
// then the deleted groups. A file is looked at again right before it is replaced, moved away or recycled, so an
// edit made meanwhile is never lost.
#include "app/konto/abgleich/holen.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "app/konto/abgleich/abgleichdateien.hpp"
#include "app/konto/abgleich/abtastung.hpp"
#include "kern/dateien.hpp"
#include "kern/namen.hpp"

namespace kerbo::app {
namespace {

AbgleichFehler datei_fehler() {
    return AbgleichFehler{AbgleichFehler::Datei{}};
}

bool ist_ziel_belegt(const AbgleichFehler& fehler) {
    return std::holds_alternative<AbgleichFehler::ZielBelegt>(fehler.art);
}

// Which files of the base folder the state records, by folder name and file name, so that a new snippet from the
// service never takes a file that belongs to another one. The group map does not change while snippets are
// applied, so a record's folder stays what it was when it was entered. A record in a group that this pull deletes
// holds no place: the service keeps no snippet in that group, so the record's own change has already moved it out
// (such changes come first) or the record is left over from a change that could not be applied, and the file
// there is this device's own.
class Belegung {
  public:
    Belegung(const Ablage& ablage, const std::set<std::string>& weichende) : ablage_(ablage), weichende_(weichende) {
        for (const auto& [id, stand] : ablage.bausteine) hinzu(id, stand);
    }
    void hinzu(const std::string& id, const BausteinStand& stand) {
        if (const auto schluessel = schluessel_von(stand.gruppe_id, stand.dateiname)) ids_[*schluessel].push_back(id);
    }
    void weg(const std::string& id, const BausteinStand& stand) {
        const auto schluessel = schluessel_von(stand.gruppe_id, stand.dateiname);
        if (!schluessel) return;
        const auto gefunden = ids_.find(*schluessel);
        if (gefunden == ids_.end()) return;
        std::erase(gefunden->second, id);
        if (gefunden->second.empty()) ids_.erase(gefunden);
    }
    // Whether the file `dateiname` in the folder of the group is recorded for an id other than `id`.
    bool fuer_andere(const std::string& gruppe_id, const std::string& dateiname, const std::string& id) const {
        const auto schluessel = schluessel_von(gruppe_id, dateiname);
        if (!schluessel) return false;
        const auto gefunden = ids_.find(*schluessel);
        return gefunden != ids_.end() && std::ranges::any_of(gefunden->second, [&](const auto& x) { return x != id; });
    }

  private:
    std::optional<std::string> schluessel_von(const std::string& gruppe_id, const std::string& dateiname) const {
        if (weichende_.contains(gruppe_id)) return std::nullopt;
        const auto gruppe = ablage_.gruppen.find(gruppe_id);
        if (gruppe == ablage_.gruppen.end()) return std::nullopt;
        return gruppe->second + '/' + dateiname;
    }

    const Ablage& ablage_;
    const std::set<std::string>& weichende_;
    std::unordered_map<std::string, std::vector<std::string>> ids_;
};

class Holen {
  public:
    // Made after the group changes, which set the folders the records belong to. `weichende`: the groups of the
    // state that this pull deletes afterwards.
    Holen(AbgleichKontext& kontext, std::set<std::string> weichende)
        : k_(kontext), weichende_(std::move(weichende)), belegung_(kontext.ablage, weichende_) {}

    std::expected<void, AbgleichFehler> baustein_anwenden(const Eintrag& eintrag);

    // Each folder that got, lost or renamed a file reaches the disk once, after its last change and before the
    // state that records the change can be saved: one flush per folder rather than one per file.
    void ordner_sichern() {
        for (const std::filesystem::path& ordner : beruehrt_) kern::ordner_sichern(ordner);
        beruehrt_.clear();
    }

  private:
    using Ergebnis = std::expected<void, AbgleichFehler>;

    Ergebnis geloescht(const Eintrag& eintrag);
    Ergebnis neu(const Eintrag& eintrag, const std::string& d, const std::filesystem::path& t);
    Ergebnis bekannt(const Eintrag& eintrag, const std::string& d, const std::filesystem::path& t,
                     const BausteinStand& s);
    Ergebnis ohne_aufgezeichneten_text(const Eintrag& eintrag, const std::string& d, const std::filesystem::path& t);
    Ergebnis beide_geaendert(const Eintrag& eintrag, const std::string& d, const std::filesystem::path& t,
                             const BausteinStand& s, bool bewegt, const Fassung& f);

    // The service's version; none when it no longer has the snippet (the change is skipped).
    std::expected<std::optional<Fassung>, AbgleichFehler> fassung(const std::string& id) {
        std::expected<Fassung, DienstFehler> f = k_.dienst.fassung_holen(id);
        if (f) return std::optional<Fassung>(std::move(*f));
        if (std::holds_alternative<DienstFehler::NichtGefunden>(f.error().art)) return std::optional<Fassung>();
        return abgleich_fehlschlag<std::optional<Fassung>>(std::move(f.error()));
    }
    // A write or move to T: true when done, false when T was taken meanwhile (noted), else the error Datei.
    std::expected<bool, AbgleichFehler> nach_t(Ergebnis ergebnis, const std::string& d) {
        if (ergebnis) return true;
        if (!std::holds_alternative<AbgleichFehler::ZielBelegt>(ergebnis.error().art)) {
            return std::unexpected(datei_fehler());
        }
        hinweis(d, "ziel_belegt");
        return false;
    }
    // Writes the service's text to T, where nothing may be by then unless it is to be replaced, and records it;
    // false when T was taken.
    std::expected<bool, AbgleichFehler> schreiben(const Eintrag& eintrag, const std::string& d,
                                                  const std::filesystem::path& t, const Fassung& f,
                                                  Ersetzen ersetzen = Ersetzen::nein) {
        std::expected<bool, AbgleichFehler> geschrieben =
            nach_t(datei_schreiben(t, f.inhalt, ersetzen, Ordnersicherung::spaeter), d);
        beruehrt_.insert(t.parent_path());
        if (geschrieben && *geschrieben) {
            ++k_.geholt;
            aufzeichnen(eintrag.id, stand_bauen(eintrag, d, text_hash(f.inhalt)));
        }
        return geschrieben;
    }
    static Ergebnis erledigt(const std::expected<bool, AbgleichFehler>& ergebnis) {
        if (!ergebnis) return std::unexpected(datei_fehler());
        return {};
    }
    // Moves the file from `von` to T, creating T's folder, and records it with the hash.
    Ergebnis umziehen(const Eintrag& eintrag, const std::string& d, const std::filesystem::path& von,
                      const std::filesystem::path& t, const std::string& hash) {
        if (von != t) {
            std::error_code fehler;
            std::filesystem::create_directories(t.parent_path(), fehler);
            if (fehler) return std::unexpected(datei_fehler());
            const std::expected<bool, AbgleichFehler> verschoben = nach_t(verschieben(von, t), d);
            beruehrt_.insert(von.parent_path());
            beruehrt_.insert(t.parent_path());
            if (!verschoben) return std::unexpected(datei_fehler());
            if (!*verschoben) return {};
        }
        aufzeichnen(eintrag.id, stand_bauen(eintrag, d, hash));
        return {};
    }

    void aufzeichnen(const std::string& id, BausteinStand stand) {
        const auto bisher = k_.ablage.bausteine.find(id);
        if (bisher != k_.ablage.bausteine.end()) belegung_.weg(id, bisher->second);
        belegung_.hinzu(id, stand);
        k_.ablage.bausteine[id] = std::move(stand);
    }
    void hinweis(std::string pfad, const char* code) { hinweis_merken(k_.ablage, std::move(pfad), code); }

    AbgleichKontext& k_;
    const std::set<std::string> weichende_;
    Belegung belegung_;
    std::set<std::filesystem::path> beruehrt_;
};

std::expected<void, AbgleichFehler> gruppe_anwenden(AbgleichKontext& k, const Eintrag& eintrag) {
    const std::optional<std::string> n =
        eintrag.ordnername ? dienstname_pruefen(*eintrag.ordnername, false) : std::nullopt;
    if (!n) {
        hinweis_merken(k.ablage, "", "name_ungueltig");
        return {};
    }
    const std::filesystem::path ziel = k.basisordner / *n;

    // The group's folder: the recorded one while it is a real folder under a name the state may hold, else a
    // folder of the same name in comparison form.
    std::optional<std::string> a;
    const auto bisher = k.ablage.gruppen.find(eintrag.id);
    if (bisher != k.ablage.gruppen.end() && dienstname_pruefen(bisher->second, false) == bisher->second &&
        ist_echter_ordner(k.basisordner / bisher->second)) {
        a = bisher->second;
    } else if (std::optional<std::string> gefunden = ordner_liste(k.basisordner, *n);
               gefunden && ist_echter_ordner(k.basisordner / *gefunden)) {
        a = std::move(gefunden);
    }

    if (!a) {
        std::error_code fehler;
        std::filesystem::create_directories(ziel, fehler);
        if (fehler) return std::unexpected(datei_fehler());
    } else if (*a != *n) {
        // Also a change of case only is checked first: on a file system that tells case apart, the target may be
        // another folder, and a rename would put this one in its place.
        if (ziel_belegt_pruefen(ziel, k.basisordner / *a)) {
            hinweis_merken(k.ablage, *n, "name_belegt");
            return {};
        }
        if (auto verschoben = verschieben(k.basisordner / *a, ziel); !verschoben) {
            if (!ist_ziel_belegt(verschoben.error())) return std::unexpected(datei_fehler());
            hinweis_merken(k.ablage, *n, "name_belegt");
            return {};
        }
    }
    k.ablage.gruppen[eintrag.id] = *n;
    return {};
}

std::expected<void, AbgleichFehler> Holen::baustein_anwenden(const Eintrag& eintrag) {
    if (eintrag.geloescht) return geloescht(eintrag);
    if (!eintrag.gruppe_id || !eintrag.nummer || !eintrag.pruefwert) return {};
    const std::optional<std::string> d =
        eintrag.dateiname ? dienstname_pruefen(*eintrag.dateiname, true) : std::nullopt;
    if (!d) {
        hinweis("", "name_ungueltig");
        return {};
    }
    const std::optional<std::filesystem::path> t = lokaler_pfad(k_.basisordner, k_.ablage, *eintrag.gruppe_id, *d);
    if (!t) {
        hinweis(*d, "gruppe_unbekannt");
        return {};
    }
    // A conflict kept in a group that goes would leave the group map with it, where it can neither be shown nor
    // settled: the change is applied instead, as if the conflict had not been.
    std::erase_if(k_.ablage.konflikte, [&](const Konflikt& konflikt) {
        return konflikt.id == eintrag.id && weichende_.contains(konflikt.gruppe_id);
    });
    if (hat_konflikt(k_.ablage, eintrag.id)) {
        konflikt_eintragen(k_.ablage, eintrag.id, *eintrag.gruppe_id, *d, *eintrag.nummer);
        return {};
    }
    const auto s = k_.ablage.bausteine.find(eintrag.id);
    if (s == k_.ablage.bausteine.end()) return neu(eintrag, *d, *t);
    return bekannt(eintrag, *d, *t, BausteinStand(s->second));
}

std::expected<void, AbgleichFehler> Holen::geloescht(const Eintrag& eintrag) {
    std::erase_if(k_.ablage.konflikte, [&](const Konflikt& konflikt) { return konflikt.id == eintrag.id; });
    const auto s = k_.ablage.bausteine.find(eintrag.id);
    if (s == k_.ablage.bausteine.end()) return {};
    const BausteinStand stand = s->second;
    belegung_.weg(eintrag.id, stand);
    k_.ablage.bausteine.erase(s);

    const std::optional<std::filesystem::path> q =
        lokaler_pfad(k_.basisordner, k_.ablage, stand.gruppe_id, stand.dateiname);
    if (!q) return {};
    // Hashed right before it goes: a file edited since the last sync stays, now without a record.
    if (bausteindatei_hash(*q) != stand.hash) return {};
    if (!k_.papierkorb.in_papierkorb(*q)) {
        // The file stays, so its record does too: without it the next run would find an unknown file and send it
        // back to the service as a new snippet.
        aufzeichnen(eintrag.id, stand);
        return std::unexpected(datei_fehler());
    }
    ++k_.lokal_entfernt;
    return {};
}

std::expected<void, AbgleichFehler> Holen::neu(const Eintrag& eintrag, const std::string& d,
                                               const std::filesystem::path& t) {
    std::expected<std::optional<Fassung>, AbgleichFehler> f = fassung(eintrag.id);
    if (!f) return abgleich_fehlschlag<void>(std::move(f.error()));
    if (!*f) return {};
    const std::string hs = text_hash((*f)->inhalt);
    const std::filesystem::path ordner = t.parent_path();
    const std::optional<std::string> e = ordner_liste(ordner, d);

    // A file that belongs to another snippet is never adopted or made a conflict: the new one only gets its own
    // exact name when that is free.
    if (!e || belegung_.fuer_andere(*eintrag.gruppe_id, *e, eintrag.id)) return erledigt(schreiben(eintrag, d, t, **f));
    if (bausteindatei_hash(ordner / *e) == hs) return umziehen(eintrag, d, ordner / *e, t, hs);
    konflikt_eintragen(k_.ablage, eintrag.id, *eintrag.gruppe_id, *e, (*f)->nummer);
    return {};
}

std::expected<void, AbgleichFehler> Holen::ohne_aufgezeichneten_text(const Eintrag& eintrag, const std::string& d,
                                                                     const std::filesystem::path& t) {
    const bool belegt = knoten_von(t).has_value();
    std::expected<std::optional<Fassung>, AbgleichFehler> f = fassung(eintrag.id);
    if (!f) return abgleich_fehlschlag<void>(std::move(f.error()));
    if (!*f) return {};
    if (!belegt) return erledigt(schreiben(eintrag, d, t, **f));
    // A run that wrote or moved the file and ended before its state was saved finds the same text there.
    const std::string hs = text_hash((*f)->inhalt);
    if (!belegung_.fuer_andere(*eintrag.gruppe_id, d, eintrag.id) && bausteindatei_hash(t) == hs) {
        aufzeichnen(eintrag.id, stand_bauen(eintrag, d, hs));
    } else {
        hinweis(d, "ziel_belegt");
    }
    return {};
}

std::expected<void, AbgleichFehler> Holen::bekannt(const Eintrag& eintrag, const std::string& d,
                                                   const std::filesystem::path& t, const BausteinStand& s) {
    const std::optional<std::filesystem::path> q = lokaler_pfad(k_.basisordner, k_.ablage, s.gruppe_id, s.dateiname);
    const bool geaendert = *eintrag.pruefwert != s.pruefwert;
    const bool bewegt = !q || *q != t;
    const std::optional<std::string> hq = q ? bausteindatei_hash(*q) : std::nullopt;

    // The service only moved the snippet, its text still the one synchronised here, while the recorded place no
    // longer holds that text and the new place holds a file that no other record claims: a run that carried the
    // file there with a local edit ended before its state was saved. The move is finished, and the push sends the
    // edit. Left unrecorded, the file would go to the service as a new snippet under the name the service gave this
    // one, refused in every run, while deleting the old record would meet the move as a conflict, in every run too.
    // What the old place holds now stays as a file of its own: a new snippet's text written there by the same run,
    // or an edit, which the push sends as a new snippet.
    if (!geaendert && bewegt && hq != s.hash && ziel_belegt_pruefen(t, q) &&
        !belegung_.fuer_andere(*eintrag.gruppe_id, d, eintrag.id) && bausteindatei_hash(t)) {
        aufzeichnen(eintrag.id, stand_bauen(eintrag, d, s.hash));
        return {};
    }
    if (!hq) {
        if (!geaendert && !bewegt) return {};
        return ohne_aufgezeichneten_text(eintrag, d, t);
    }
    if (bewegt && ziel_belegt_pruefen(t, *q)) {
        // A run that wrote the new place and ended before the old one went and its state was saved finds its own
        // text there: the move is finished rather than refused for ever. An old place that no longer holds the
        // synchronised text stays as a file of its own, as above.
        if (geaendert && !belegung_.fuer_andere(*eintrag.gruppe_id, d, eintrag.id)) {
            std::expected<std::optional<Fassung>, AbgleichFehler> f = fassung(eintrag.id);
            if (!f) return abgleich_fehlschlag<void>(std::move(f.error()));
            if (!*f) return {};
            const std::string hs = text_hash((*f)->inhalt);
            if (bausteindatei_hash(t) == hs) {
                aufzeichnen(eintrag.id, stand_bauen(eintrag, d, hs));
                if (bausteindatei_hash(*q) == s.hash) {
                    ::unlink(q->c_str());
                    beruehrt_.insert(q->parent_path());
                }
                return {};
            }
        }
        hinweis(d, "ziel_belegt");
        return {};
    }
    // Unchanged on the service: the file only follows a new name; a local edit goes along and is sent later.
    if (!geaendert) return umziehen(eintrag, d, *q, t, s.hash);

    std::expected<std::optional<Fassung>, AbgleichFehler> f = fassung(eintrag.id);
    if (!f) return abgleich_fehlschlag<void>(std::move(f.error()));
    if (!*f) return {};
    const std::string hs = text_hash((*f)->inhalt);

    if (*hq == s.hash) {
        // The fetch took a while: a local edit made meanwhile turns the replacement into a conflict.
        const std::optional<std::string> jetzt = bausteindatei_hash(*q);
        if (jetzt && *jetzt != s.hash) return beide_geaendert(eintrag, d, t, s, bewegt, **f);
        const bool dieselbe_datei = !bewegt || (knoten_von(t) && knoten_von(t) == knoten_von(*q));
        const std::expected<bool, AbgleichFehler> geschrieben =
            schreiben(eintrag, d, t, **f, dieselbe_datei ? Ersetzen::ja : Ersetzen::nein);
        if (!geschrieben || !*geschrieben) return erledigt(geschrieben);
        // The old place goes only when it is another file than the new one and still holds the synchronised text.
        if (bewegt && knoten_von(*q) != knoten_von(t) && bausteindatei_hash(*q) == s.hash) {
            ::unlink(q->c_str());
            beruehrt_.insert(q->parent_path());
        }
        return {};
    }
    // Both sides made the same edit.
    if (*hq == hs) return umziehen(eintrag, d, *q, t, hs);
    return beide_geaendert(eintrag, d, t, s, bewegt, **f);
}

// The local file and the service's text were both changed, differently. In a group that stays this is a conflict
// for the user. Out of a group that goes, a conflict would leave the group map with the group: the service's text
// takes its new place as the snippet, and the local text stays where it is, a file of its own that the push sends
// as a new snippet, as with a group renamed here while the snippet was edited elsewhere.
std::expected<void, AbgleichFehler> Holen::beide_geaendert(const Eintrag& eintrag, const std::string& d,
                                                           const std::filesystem::path& t, const BausteinStand& s,
                                                           bool bewegt, const Fassung& f) {
    if (bewegt && weichende_.contains(s.gruppe_id)) return erledigt(schreiben(eintrag, d, t, f));
    konflikt_eintragen(k_.ablage, eintrag.id, s.gruppe_id, s.dateiname, f.nummer);
    return {};
}

// The folder of a group deleted on the service goes when nothing of the user's is lost: an empty one is removed,
// one without snippet files goes to the recycle bin whole, one with snippet files stays. Failures change nothing.
void gruppe_entfernen(AbgleichKontext& k, const Eintrag& eintrag) {
    const auto gruppe = k.ablage.gruppen.find(eintrag.id);
    if (gruppe == k.ablage.gruppen.end()) return;
    const std::string name = gruppe->second;
    k.ablage.gruppen.erase(gruppe);

    if (dienstname_pruefen(name, false) != name) return;
    if (std::ranges::any_of(k.ablage.gruppen, [&](const auto& andere) { return andere.second == name; })) return;
    const std::filesystem::path ordner = k.basisordner / name;
    if (!ist_echter_ordner(ordner)) return;
    if (::rmdir(ordner.c_str()) == 0) return;

    std::error_code fehler;
    bool hat_bausteine = false;
    for (std::filesystem::directory_iterator it(ordner, fehler), ende; !fehler && it != ende; it.increment(fehler)) {
        const std::string datei = it->path().filename().string();
        if (!datei.starts_with('.') && datei.ends_with(".md")) hat_bausteine = true;
    }
    if (!fehler && !hat_bausteine) (void)k.papierkorb.in_papierkorb(ordner);
}

}  // namespace

std::expected<std::int64_t, DienstFehler> feed_lesen(Dienst& dienst, std::int64_t seit,
                                                     const std::function<void(Eintrag&&)>& jeder) {
    std::int64_t position = seit;
    while (true) {
        std::expected<Seite, DienstFehler> seite = dienst.seite_holen(position);
        if (!seite) return fehlschlag<std::int64_t>(std::move(seite.error()));
        for (Eintrag& eintrag : seite->eintraege) jeder(std::move(eintrag));
        if (!seite->mehr || seite->naechste_folge <= position) return std::max(position, seite->naechste_folge);
        position = seite->naechste_folge;
    }
}

AufgeteilteAenderungen eintraege_aufteilen(Aenderungssatz satz) {
    AufgeteilteAenderungen aufgeteilt;
    // The map orders by (is a group, id), so each kind comes in its ids' byte order.
    for (auto& [schluessel, eintrag] : satz) {
        (schluessel.first ? aufgeteilt.gruppen : aufgeteilt.bausteine).push_back(std::move(eintrag));
    }
    return aufgeteilt;
}

BausteinStand stand_bauen(const Eintrag& eintrag, std::string dateiname, std::string hash) {
    return BausteinStand{eintrag.gruppe_id.value_or(""), std::move(dateiname), eintrag.nummer.value_or(0),
                         eintrag.pruefwert.value_or(""), std::move(hash)};
}

std::expected<void, AbgleichFehler> vom_dienst_holen(AbgleichKontext& kontext) {
    Aenderungssatz satz;
    std::expected<std::int64_t, DienstFehler> neue_folge =
        feed_lesen(kontext.dienst, kontext.ablage.folge, [&satz](Eintrag&& eintrag) {
            std::pair<bool, std::string> schluessel{eintrag.objekt == "gruppe", eintrag.id};
            satz.insert_or_assign(std::move(schluessel), std::move(eintrag));
        });
    if (!neue_folge) return abgleich_fehlschlag<void>(std::move(neue_folge.error()));
    const AufgeteilteAenderungen aenderungen = eintraege_aufteilen(std::move(satz));

    if (!kontext.loeschen_bestaetigt) {
        const auto loeschungen = std::ranges::count_if(aenderungen.bausteine, [&](const Eintrag& eintrag) {
            return eintrag.geloescht && kontext.ablage.bausteine.contains(eintrag.id);
        });
        if (loeschschutz_greift(static_cast<std::uint64_t>(loeschungen), kontext.ablage.bausteine.size())) {
            return std::unexpected(AbgleichFehler::LoeschenBestaetigen{static_cast<std::uint64_t>(loeschungen)});
        }
    }

    for (const Eintrag& eintrag : aenderungen.gruppen) {
        if (eintrag.geloescht) continue;
        if (auto angewendet = gruppe_anwenden(kontext, eintrag); !angewendet) return angewendet;
    }
    std::set<std::string> weichende;
    for (const Eintrag& eintrag : aenderungen.gruppen) {
        if (eintrag.geloescht && kontext.ablage.gruppen.contains(eintrag.id)) weichende.insert(eintrag.id);
    }
    // Deleted snippets first, then those leaving their place (for another name or group, or out of a group that
    // goes): a new one may take the place that one of them leaves, and met in id order it would find the place
    // still taken, while the feed moves on past it for good.
    std::vector<int> stufen;
    for (const Eintrag& eintrag : aenderungen.bausteine) {
        const auto stand = kontext.ablage.bausteine.find(eintrag.id);
        const bool weicht = stand != kontext.ablage.bausteine.end() && (weichende.contains(stand->second.gruppe_id) ||
                                                                        eintrag.gruppe_id != stand->second.gruppe_id ||
                                                                        eintrag.dateiname != stand->second.dateiname);
        stufen.push_back(eintrag.geloescht ? 0 : weicht ? 1 : 2);
    }
    Holen holen(kontext, std::move(weichende));
    for (const int stufe : {0, 1, 2}) {
        for (std::size_t i = 0; i < aenderungen.bausteine.size(); ++i) {
            const Eintrag& eintrag = aenderungen.bausteine[i];
            if (stufen[i] != stufe) continue;
            if (auto angewendet = holen.baustein_anwenden(eintrag); !angewendet) {
                holen.ordner_sichern();
                return angewendet;
            }
        }
    }
    holen.ordner_sichern();
    for (const Eintrag& eintrag : aenderungen.gruppen) {
        if (eintrag.geloescht) gruppe_entfernen(kontext, eintrag);
    }
    // A conflict whose group has left the map could neither be shown nor settled any more (settling it would drop
    // it all the same); its snippet's record, left without a group, is fetched by the push.
    std::erase_if(kontext.ablage.konflikte,
                  [&](const Konflikt& konflikt) { return !kontext.ablage.gruppen.contains(konflikt.gruppe_id); });
    kontext.ablage.folge = *neue_folge;
    return {};
}

}  // namespace kerbo::app
