// Settling a recorded sync conflict.
#include "app/konto/abgleich/konflikt.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "app/konto/abgleich/abgleichdateien.hpp"
#include "kern/bausteine.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {

namespace fs = std::filesystem;

namespace {

std::expected<void, AbgleichFehler> datei_fehler() {
    return std::unexpected(AbgleichFehler(AbgleichFehler::Datei{}));
}

void konflikte_entfernen(Ablage& ablage, std::string_view id) {
    std::erase_if(ablage.konflikte, [&](const Konflikt& k) { return k.id == id; });
}

}  // namespace

std::string_view wahl_name(Wahl wahl) {
    switch (wahl) {
        case Wahl::meine:
            return "Meine";
        case Wahl::server:
            return "Server";
        case Wahl::beide:
            break;
    }
    return "Beide";
}

std::string kopie_stamm(std::string_view dateiname) {
    while (dateiname.ends_with(".md")) dateiname.remove_suffix(3);
    return std::string(dateiname) + " (lokal)";
}

std::expected<void, AbgleichFehler> konflikt_loesen(Dienst& dienst, const fs::path& basisordner, Ablage& ablage,
                                                    const Papierkorb& papierkorb, std::string_view id, Wahl wahl) {
    const auto gefunden = std::ranges::find(ablage.konflikte, id, &Konflikt::id);
    if (gefunden == ablage.konflikte.end()) return {};
    const Konflikt konflikt = *gefunden;

    const auto gruppe = ablage.gruppen.find(konflikt.gruppe_id);
    if (gruppe == ablage.gruppen.end()) {
        konflikte_entfernen(ablage, id);
        return {};
    }
    const std::optional<fs::path> lokal = lokaler_pfad(basisordner, ablage, konflikt.gruppe_id, konflikt.dateiname);
    if (!lokal) return datei_fehler();

    if (wahl == Wahl::meine) {
        // Read as the sync reads a snippet: a regular file, never through a link.
        const std::optional<std::string> text = bausteindatei_lesen(*lokal);
        if (!text || !kern::unicode::ist_gueltig(*text)) return datei_fehler();
        std::expected<Gespeichert, DienstFehler> gespeichert =
            dienst.baustein_senden(id, konflikt.gruppe_id, konflikt.dateiname, konflikt.nummer, *text);
        if (!gespeichert) {
            if (const auto* neuer = std::get_if<DienstFehler::Konflikt>(&gespeichert.error().art);
                neuer && neuer->aktuell) {
                // The service moved on again: the conflict stays open against its newer version.
                std::ranges::find(ablage.konflikte, id, &Konflikt::id)->nummer = neuer->aktuell->nummer;
            }
            return abgleich_fehlschlag<void>(std::move(gespeichert.error()));
        }
        ablage.bausteine[std::string(id)] = BausteinStand{.gruppe_id = konflikt.gruppe_id,
                                                          .dateiname = konflikt.dateiname,
                                                          .nummer = gespeichert->nummer,
                                                          .pruefwert = gespeichert->pruefwert,
                                                          .hash = text_hash(*text)};
        konflikte_entfernen(ablage, id);
        return {};
    }

    std::expected<Fassung, DienstFehler> fassung = dienst.fassung_holen(id);
    if (!fassung) return abgleich_fehlschlag<void>(std::move(fassung.error()));
    const std::optional<std::string> name = dienstname_pruefen(fassung->dateiname, true);
    if (!name) return datei_fehler();
    const std::optional<fs::path> ziel = lokaler_pfad(basisordner, ablage, fassung->gruppe_id, *name);
    if (!ziel) return datei_fehler();
    if (ziel_belegt_pruefen(*ziel, lokal)) return std::unexpected(AbgleichFehler(AbgleichFehler::ZielBelegt{}));

    std::error_code fehler;
    if (fs::exists(*lokal, fehler)) {
        if (wahl == Wahl::server) {
            if (!papierkorb.in_papierkorb(*lokal)) return datei_fehler();
        } else {
            const auto kopie = kern::freier_dateipfad(basisordner / gruppe->second, kopie_stamm(konflikt.dateiname));
            if (!kopie || !verschieben(*lokal, *kopie)) return datei_fehler();
        }
    }
    if (!datei_schreiben(*ziel, fassung->inhalt)) return datei_fehler();
    ablage.bausteine[std::string(id)] = BausteinStand{.gruppe_id = fassung->gruppe_id,
                                                      .dateiname = *name,
                                                      .nummer = fassung->nummer,
                                                      .pruefwert = fassung->pruefwert,
                                                      .hash = text_hash(fassung->inhalt)};
    konflikte_entfernen(ablage, id);
    return {};
}

}  // namespace kerbo::app
