// The account views and the account operations the pages start.
#include "app/konto/konto/kontosicht.hpp"

#include <algorithm>
#include <utility>

#include "app/konto/abgleich/abgleichdateien.hpp"
#include "app/konto/konto/lauf.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> konflikt_pfad(const Ablage& ablage, const Konflikt& konflikt) {
    const auto gruppe = ablage.gruppen.find(konflikt.gruppe_id);
    if (gruppe == ablage.gruppen.end()) return std::nullopt;
    return gruppe->second + "/" + konflikt.dateiname;
}

const Konflikt* konflikt_nach_pfad(const Ablage& ablage, std::string_view pfad) {
    for (const Konflikt& konflikt : ablage.konflikte) {
        if (konflikt_pfad(ablage, konflikt) == pfad) return &konflikt;
    }
    return nullptr;
}

template <typename T>
kern::Json oder_null(const std::optional<T>& wert) {
    return wert ? kern::Json(*wert) : kern::Json(nullptr);
}

}  // namespace

std::vector<std::string> konflikt_pfade(const Ablage& ablage) {
    std::vector<std::string> pfade;
    pfade.reserve(ablage.konflikte.size());
    for (const Konflikt& konflikt : ablage.konflikte) {
        if (std::optional<std::string> pfad = konflikt_pfad(ablage, konflikt)) pfade.push_back(std::move(*pfad));
    }
    return pfade;
}

std::optional<std::string> konflikt_id_nach_pfad(const Ablage& ablage, std::string_view pfad) {
    const Konflikt* konflikt = konflikt_nach_pfad(ablage, pfad);
    return konflikt ? std::optional(konflikt->id) : std::nullopt;
}

KontoSicht konto_sicht(const Konto& konto) {
    KontoSicht sicht;
    konto.ablage_lesen([&](const Ablage& ablage) {
        sicht.konto_adresse = ablage.konto_adresse;
        sicht.bestaetigt = ablage.bestaetigt;
        sicht.konflikte = konflikt_pfade(ablage);
        sicht.offen = ablage.offen;
    });
    sicht.angemeldet = konto.ist_angemeldet();
    auto [lage, anmeldung] = konto.lage_und_anmeldung();
    sicht.lage = std::move(lage);
    if (anmeldung) sicht.anmeldung = anmeldung_sicht_von(*anmeldung, konto.uhr().jetzt());
    sicht.vorschau_bau = false;
    sicht.seite_geraet = konto.dienstzugang().basis_url + "/geraet";
    sicht.abgleich_selbst = konto.abgleich_selbst();
    return sicht;
}

void konto_bestaetigen(Konto& konto, const fs::path& basisordner) {
    {
        std::unique_lock lauf = konto.lauf_nehmen();
        Ablage kopie = konto.ablage_kopieren();
        const std::string ordner = basisordner_kanonisch(basisordner);
        if (kopie.basisordner && *kopie.basisordner != ordner) {
            // The records describe another folder: the first sync here starts from nothing, as the preview did.
            Ablage frisch;
            frisch.konto_adresse = std::move(kopie.konto_adresse);
            kopie = std::move(frisch);
        }
        kopie.bestaetigt = true;
        kopie.basisordner = ordner;
        konto.ablage_speichern(std::move(kopie));
    }
    konto.konto_abgleichen();
}

std::expected<void, std::string> konflikt_entscheiden(Konto& konto, const fs::path& basisordner, std::string_view pfad,
                                                      Wahl wahl) {
    std::expected<void, AbgleichFehler> ergebnis;
    {
        std::unique_lock lauf = konto.lauf_nehmen();
        Ablage kopie = konto.ablage_kopieren();
        const std::optional<std::string> id = konflikt_id_nach_pfad(kopie, pfad);
        if (!id) return std::unexpected(std::string("nicht_gefunden"));
        std::unique_ptr<Dienst> dienst = konto.abgleichdienst_fuer_konto();
        ergebnis = konflikt_loesen(*dienst, basisordner, kopie, konto.papierkorb(), *id, wahl);
        // What the resolution did before a failure stays done: the state records it all the same.
        konto.ablage_speichern(std::move(kopie));
        protokoll_schreiben("konto konflikt wahl=" + std::string(wahl_name(wahl)) +
                            " erfolg=" + (ergebnis ? "true" : "false"));
    }
    konto.aenderung_melden();
    konto.konto_abgleichen();
    if (!ergebnis) return std::unexpected(abgleich_fehler_code(ergebnis.error()));
    return {};
}

std::expected<KonfliktAnsicht, std::string> konflikt_ansicht_bauen(const Konto& konto, const fs::path& basisordner,
                                                                   std::string_view pfad) {
    std::optional<Konflikt> konflikt;
    std::optional<fs::path> lokal;
    konto.ablage_lesen([&](const Ablage& ablage) {
        if (const Konflikt* gefunden = konflikt_nach_pfad(ablage, pfad)) {
            konflikt = *gefunden;
            lokal = lokaler_pfad(basisordner, ablage, gefunden->gruppe_id, gefunden->dateiname);
        }
    });
    if (!konflikt) return std::unexpected(std::string("nicht_gefunden"));

    KonfliktAnsicht ansicht;
    // Read as the sync reads a snippet: a regular file, never through a link.
    if (lokal) {
        std::optional<std::string> text = bausteindatei_lesen(*lokal);
        if (text && kern::unicode::ist_gueltig(*text)) ansicht.lokal = std::move(*text);
    }
    std::unique_ptr<Dienst> dienst = konto.abgleichdienst_fuer_konto();
    std::expected<Fassung, DienstFehler> fassung = dienst->fassung_holen(konflikt->id);
    if (!fassung) return std::unexpected(fehler_code(fassung.error()));
    ansicht.server = std::move(fassung->inhalt);
    return ansicht;
}

std::expected<VorschauZahlen, std::string> vorschau_holen(const Konto& konto, const fs::path& basisordner) {
    std::unique_ptr<Dienst> dienst = konto.abgleichdienst_fuer_konto();
    std::expected<VorschauZahlen, AbgleichFehler> zahlen = vorschau_berechnen(*dienst, basisordner);
    if (!zahlen) return std::unexpected(abgleich_fehler_code(zahlen.error()));
    return std::move(*zahlen);
}

kern::Json lage_serialisieren(const Lage& lage) {
    kern::Json json = kern::Json::object();
    json["laeuft"] = lage.laeuft;
    json["letzter_abgleich"] = oder_null(lage.letzter_abgleich);
    json["fehler"] = oder_null(lage.fehler);
    json["loeschen_wartet"] = oder_null(lage.loeschen_wartet);
    json["stand_beschaedigt"] = lage.stand_beschaedigt;
    return json;
}

kern::Json anmeldung_sicht_serialisieren(const AnmeldungSicht& sicht) {
    return anmeldung_als_json(sicht);
}

kern::Json kontosicht_serialisieren(const KontoSicht& sicht) {
    kern::Json json = kern::Json::object();
    json["angemeldet"] = sicht.angemeldet;
    json["konto_adresse"] = oder_null(sicht.konto_adresse);
    json["bestaetigt"] = sicht.bestaetigt;
    json["konflikte"] = sicht.konflikte;
    kern::Json offen = kern::Json::array();
    for (const Offen& eintrag : sicht.offen) offen.push_back({{"pfad", eintrag.pfad}, {"code", eintrag.code}});
    json["offen"] = std::move(offen);
    json["lage"] = lage_serialisieren(sicht.lage);
    json["anmeldung"] = sicht.anmeldung ? anmeldung_sicht_serialisieren(*sicht.anmeldung) : kern::Json(nullptr);
    json["vorschau_bau"] = sicht.vorschau_bau;
    json["seite_geraet"] = sicht.seite_geraet;
    json["abgleich_selbst"] = sicht.abgleich_selbst;
    return json;
}

kern::Json konfliktansicht_serialisieren(const KonfliktAnsicht& ansicht) {
    kern::Json json = kern::Json::object();
    json["lokal"] = ansicht.lokal;
    json["server"] = ansicht.server;
    return json;
}

}  // namespace kerbo::app
