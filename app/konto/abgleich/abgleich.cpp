// One engine run and the records the pull and the sending phase share.
#include "app/konto/abgleich/abgleich.hpp"

#include <algorithm>

#include "app/konto/abgleich/holen.hpp"
#include "app/konto/abgleich/senden.hpp"

namespace kerbo::app {

void hinweis_merken(Ablage& ablage, std::string pfad, std::string code) {
    ablage.offen.push_back(Offen{std::move(pfad), std::move(code)});
}

void konflikt_eintragen(Ablage& ablage, std::string_view id, std::string_view gruppe_id, std::string_view dateiname,
                        std::int64_t nummer) {
    const auto gefunden = std::ranges::find(ablage.konflikte, id, &Konflikt::id);
    if (gefunden != ablage.konflikte.end()) {
        gefunden->nummer = nummer;
        return;
    }
    ablage.konflikte.push_back(Konflikt{std::string(id), std::string(gruppe_id), std::string(dateiname), nummer});
}

bool hat_konflikt(const Ablage& ablage, std::string_view id) {
    return std::ranges::find(ablage.konflikte, id, &Konflikt::id) != ablage.konflikte.end();
}

bool loeschschutz_greift(std::uint64_t loeschungen, std::uint64_t bestand) {
    return loeschungen > 10 || (loeschungen >= 3 && 2 * loeschungen > bestand);
}

bool beendet_lauf(const DienstFehler& fehler) {
    return std::holds_alternative<DienstFehler::NichtAngemeldet>(fehler.art) ||
           std::holds_alternative<DienstFehler::ZuViele>(fehler.art) ||
           std::holds_alternative<DienstFehler::Netz>(fehler.art) ||
           std::holds_alternative<DienstFehler::Dienst>(fehler.art);
}

std::expected<AbgleichZahlen, AbgleichFehler> abgleichen(Dienst& dienst, const std::filesystem::path& basisordner,
                                                         Ablage& ablage, const Papierkorb& papierkorb,
                                                         bool loeschen_bestaetigt) {
    ablage.offen.clear();
    AbgleichKontext kontext{.dienst = dienst,
                            .basisordner = basisordner,
                            .ablage = ablage,
                            .papierkorb = papierkorb,
                            .loeschen_bestaetigt = loeschen_bestaetigt};
    if (auto geholt = vom_dienst_holen(kontext); !geholt)
        return abgleich_fehlschlag<AbgleichZahlen>(std::move(geholt.error()));
    if (auto gesendet = lokal_senden(kontext); !gesendet)
        return abgleich_fehlschlag<AbgleichZahlen>(std::move(gesendet.error()));
    return AbgleichZahlen{kontext.geholt,          kontext.gesendet,        kontext.lokal_entfernt,
                          kontext.dienst_entfernt, ablage.konflikte.size(), ablage.offen.size()};
}

}  // namespace kerbo::app
