// Sync runs and the sync worker.
#include "app/konto/konto/lauf.hpp"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "app/konto/abgleich/abgleich.hpp"
#include "app/konto/dienst/fehler.hpp"
#include "app/konto/konto/anmeldung.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"

namespace kerbo::app {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto merkzeit = 2s;        // requests this close together make one run
constexpr auto selbst_abstand = 1h;  // the longest time between two automatic runs

bool ist_abgemeldet(const AbgleichFehler& fehler) {
    const auto* dienst = std::get_if<DienstFehler>(&fehler.art);
    return dienst && std::holds_alternative<DienstFehler::NichtAngemeldet>(dienst->art);
}

// Whether the engine changed the copy beyond emptying the notes of the previous run.
bool veraendert(Ablage nachher, Ablage vorher) {
    nachher.offen.clear();
    vorher.offen.clear();
    return nachher != vorher;
}

std::string zahl(std::uint64_t n) {
    return std::to_string(n);
}

}  // namespace

std::string basisordner_kanonisch(const fs::path& basisordner) {
    std::error_code fehler;
    fs::path pfad = fs::weakly_canonical(basisordner, fehler);
    if (fehler) pfad = fs::absolute(basisordner, fehler).lexically_normal();
    if (fehler) pfad = basisordner.lexically_normal();
    // A trailing separator names the same folder.
    if (!pfad.has_filename() && pfad.has_parent_path() && pfad != pfad.root_path()) pfad = pfad.parent_path();
    return pfad.string();
}

void abgleich_lauf(Konto& konto, const fs::path& basisordner, bool loeschen_bestaetigt) {
    if (!konto.ist_angemeldet()) return;
    {
        std::unique_lock lauf = konto.lauf_nehmen();
        // A logout may have ended while the run waited for the lock: then there is nothing to run for.
        if (!konto.ist_angemeldet()) return;
        konto.lage_lauf_beginnt();
        // A base folder the store cannot use would have the run fetch into a folder below wherever the program
        // runs: it ends as a run whose base folder failed, before the service is asked or anything is written.
        if (basisordner_unbrauchbar(basisordner)) {
            const std::string code = abgleich_fehler_code(AbgleichFehler::Datei{});
            protokoll_schreiben("konto abgleich=abbruch grund=" + code);
            konto.lage_beenden(code);
            lauf.unlock();
            konto.aenderung_melden();
            return;
        }
        std::unique_ptr<Dienst> dienst = konto.abgleichdienst_fuer_konto();
        Ablage kopie = konto.ablage_kopieren();

        std::expected<Ich, DienstFehler> ich = dienst->ich();
        if (!ich) {
            if (std::holds_alternative<DienstFehler::NichtAngemeldet>(ich.error().art)) {
                konto.lage_beenden("nicht_angemeldet");
                lauf.unlock();
                lokal_abmelden(konto, "widerrufen");
                return;
            }
            const std::string code = fehler_code(ich.error());
            protokoll_schreiben("konto abgleich=abbruch grund=" + code);
            konto.lage_beenden(code);
            lauf.unlock();
            konto.aenderung_melden();
            return;
        }

        if (!kopie.konto_adresse || *kopie.konto_adresse != ich->konto_adresse) {
            kopie = Ablage{};
            kopie.konto_adresse = ich->konto_adresse;
        }
        // The records describe the folder the first sync was confirmed for. Another folder would make every
        // recorded snippet look deleted there: the user sees the preview for it and confirms again first.
        const std::string ordner = basisordner_kanonisch(basisordner);
        if (!kopie.basisordner) {
            kopie.basisordner = ordner;
        } else if (*kopie.basisordner != ordner) {
            kopie.bestaetigt = false;
        }
        konto.ablage_speichern(kopie);

        if (!kopie.bestaetigt) {
            konto.lage_beenden(std::nullopt);
        } else {
            const Ablage vorher = kopie;
            std::expected<AbgleichZahlen, AbgleichFehler> ergebnis =
                abgleichen(*dienst, basisordner, kopie, konto.papierkorb(), loeschen_bestaetigt);
            if (ergebnis) {
                konto.ablage_speichern(std::move(kopie));
                protokoll_schreiben("konto abgleich=fertig geholt=" + zahl(ergebnis->geholt) + " gesendet=" +
                                    zahl(ergebnis->gesendet) + " lokal_entfernt=" + zahl(ergebnis->lokal_entfernt) +
                                    " dienst_entfernt=" + zahl(ergebnis->dienst_entfernt) +
                                    " konflikte=" + zahl(ergebnis->konflikte) + " offen=" + zahl(ergebnis->offen));
                const auto sekunden =
                    std::chrono::duration_cast<std::chrono::seconds>(konto.uhr().systemzeit().time_since_epoch());
                konto.lage_erfolg(sekunden.count());
            } else if (ist_abgemeldet(ergebnis.error())) {
                // Files the run already wrote stay on disk: their records go with them, so that the next login
                // does not take them for local edits.
                konto.ablage_speichern(std::move(kopie));
                konto.lage_beenden("nicht_angemeldet");
                lauf.unlock();
                lokal_abmelden(konto, "widerrufen");
                return;
            } else if (const auto* wartet = std::get_if<AbgleichFehler::LoeschenBestaetigen>(&ergebnis.error().art)) {
                // Held while sending, the run has already created groups and uploaded snippets: keep their records
                // so that the next run does not send them again. Held while pulling, it changed nothing.
                if (veraendert(kopie, vorher)) konto.ablage_speichern(std::move(kopie));
                protokoll_schreiben("konto abgleich=wartet loeschungen=" + zahl(wartet->anzahl));
                konto.lage_loeschen_wartet(wartet->anzahl);
            } else {
                const std::string code = abgleich_fehler_code(ergebnis.error());
                konto.ablage_speichern(std::move(kopie));
                protokoll_schreiben("konto abgleich=abbruch grund=" + code);
                konto.lage_beenden(code);
            }
        }
    }
    konto.aenderung_melden();
}

void abgleich_arbeiter(AnstossEmpfaenger empfaenger, std::shared_ptr<Konto> konto,
                       std::function<fs::path()> basisordner) {
    Anstoss anstoss = Anstoss::Selbst;
    for (;;) {
        konto->uhr().schlafen(merkzeit);
        bool loeschen_bestaetigt = anstoss == Anstoss::LoeschenBestaetigt;
        bool erzwungen = anstoss != Anstoss::Selbst;
        while (std::optional<Anstoss> weiterer = empfaenger.sofort()) {
            loeschen_bestaetigt = loeschen_bestaetigt || *weiterer == Anstoss::LoeschenBestaetigt;
            erzwungen = erzwungen || *weiterer != Anstoss::Selbst;
        }
        if (konto->abgleich_selbst() || erzwungen) abgleich_lauf(*konto, basisordner(), loeschen_bestaetigt);

        const Empfangen naechster = empfaenger.warten_bis(konto->uhr().jetzt() + selbst_abstand);
        if (naechster.geschlossen) return;
        anstoss = naechster.anstoss.value_or(Anstoss::Selbst);
    }
}

void abgleich_starten(const std::shared_ptr<Konto>& konto, std::function<fs::path()> basisordner) {
    abgleich_starten_mit(konto, std::move(basisordner), anstosskanal_neu());
}

void abgleich_starten_mit(const std::shared_ptr<Konto>& konto, std::function<fs::path()> basisordner,
                          std::pair<AnstossSender, AnstossEmpfaenger> kanal) {
    auto& [sender, empfaenger] = kanal;
    AnstossWecker wecker = empfaenger.wecker();
    konto->anstoss_sender_setzen(std::move(sender));
    konto->faden_starten([wecker, konto = std::weak_ptr<Konto>(konto)]() mutable {
        // The wecker needs only the clock; it must not keep the account alive.
        if (auto lebt = konto.lock()) {
            std::shared_ptr<plattform::Uhr> uhr = lebt->uhr_teilen();
            lebt.reset();
            wecker.laufen(*uhr);
        }
    });
    konto->faden_starten([empfaenger = std::make_shared<AnstossEmpfaenger>(std::move(empfaenger)), konto,
                          basisordner = std::move(basisordner)]() mutable {
        abgleich_arbeiter(std::move(*empfaenger), std::move(konto), std::move(basisordner));
    });
}

}  // namespace kerbo::app
