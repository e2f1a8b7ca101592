// Device login by code, its poller and completion, logout and the local logout. The login's number
// (`generation`) decides which thread may still act on a pending login: a superseded or cancelled poller ends
// silently, and a token that still arrives for it is revoked.
#include "app/konto/konto/anmeldung.hpp"

#include <algorithm>

#include "app/konto/dienst/endpunkte.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {
namespace {

using namespace std::chrono_literals;

// What the service asks for, kept within bounds that neither hammer it nor leave the user waiting.
constexpr std::uint64_t ablauf_min = 60, ablauf_max = 600;
constexpr std::uint64_t intervall_min = 5, intervall_max = 60;

bool ist_steuerzeichen(char32_t zeichen) {
    return zeichen <= 0x1F || (zeichen >= 0x7F && zeichen <= 0x9F);
}

bool gleiche_anmeldung(const std::optional<Anmeldung>& anmeldung, std::uint64_t generation) {
    return anmeldung && anmeldung->generation == generation;
}

// The revocation of a token that will not be kept; its outcome changes nothing here.
void widerrufen(const Konto& konto, const std::string& merkmal) {
    DienstVerbindung verbindung = dienst_neu(merkmal, konto.dienstzugang());
    (void)abmelden_senden(verbindung);
}

// The token leaves the account state; the caller has dealt with the credential store.
void abmelden_ohne_speicher(Konto& konto, std::string_view grund) {
    konto.merkmal_setzen(std::nullopt);
    protokoll_schreiben("konto abmeldung grund=" + std::string(grund));
    konto.aenderung_melden();
}

// The login has ended without success: the outcome stays visible until it is cancelled or replaced.
void beenden(Konto& konto, std::uint64_t generation, const std::string& ausgang) {
    konto.mit_anmeldung([&](std::optional<Anmeldung>& anmeldung) {
        if (gleiche_anmeldung(anmeldung, generation)) anmeldung->ausgang = ausgang;
    });
    protokoll_schreiben("konto anmeldung=beendet grund=" + ausgang);
    konto.aenderung_melden();
}

}  // namespace

std::string geraetename_bereinigen(std::string_view name) {
    std::u32string zeichen;
    for (const char32_t z : kern::unicode::dekodieren_ersetzend(name)) {
        if (zeichen.size() == 64) break;
        if (!ist_steuerzeichen(z)) zeichen.push_back(z);
    }
    return kern::unicode::kodieren(zeichen);
}

std::expected<AnmeldungSicht, std::string> anmeldung_starten(const std::shared_ptr<Konto>& konto,
                                                             std::string_view name) {
    if (konto->ist_angemeldet()) return std::unexpected(std::string("schon_angemeldet"));

    std::string geraetename(kern::unicode::trimmen(geraetename_bereinigen(name)));
    if (geraetename.empty()) geraetename = geraetename_ersatz;

    // The service knows the program by this platform name, whichever system it runs on.
    DienstVerbindung verbindung = dienst_neu(std::nullopt, konto->dienstzugang());
    auto start = geraet_start(verbindung, geraetename, "windows");
    if (!start) return std::unexpected(fehler_code(start.error()));

    const std::uint64_t generation = konto->generation_erhoehen();
    const auto ablauf = std::chrono::seconds(std::clamp(start->ablauf, ablauf_min, ablauf_max));
    Anmeldung anmeldung{start->benutzercode, std::nullopt, konto->uhr().jetzt() + ablauf, generation};
    const AnmeldungSicht sicht = anmeldung_sicht_von(anmeldung, konto->uhr().jetzt());
    konto->mit_anmeldung([&](std::optional<Anmeldung>& offen) { offen = std::move(anmeldung); });
    protokoll_schreiben("konto anmeldung=begonnen");

    const std::uint64_t intervall = std::clamp(start->intervall, intervall_min, intervall_max);
    konto->faden_starten([geraetecode = std::move(start->geraetecode), konto, intervall, generation]() mutable {
        anmeldung_abfragen(std::move(geraetecode), std::move(konto), intervall, generation);
    });
    return sicht;
}

void anmeldung_abfragen(std::string geraetecode, std::shared_ptr<Konto> konto, std::uint64_t intervall,
                        std::uint64_t generation) {
    for (;;) {
        konto->uhr().schlafen(std::chrono::seconds(intervall));

        bool laeuft = false;
        bool abgelaufen = false;
        konto->mit_anmeldung([&](std::optional<Anmeldung>& anmeldung) {
            laeuft = gleiche_anmeldung(anmeldung, generation) && !anmeldung->ausgang;
            abgelaufen = laeuft && konto->uhr().jetzt() >= anmeldung->frist;
        });
        if (!laeuft) return;
        if (abgelaufen) return beenden(*konto, generation, "abgelaufen");

        DienstVerbindung verbindung = dienst_neu(std::nullopt, konto->dienstzugang());
        const auto abholung = geraet_abholen(verbindung, geraetecode);
        if (!abholung) {
            const auto& art = abholung.error().art;
            // The service is busy or out of reach: try again at the same pace until the deadline.
            if (std::holds_alternative<DienstFehler::ZuViele>(art) || std::holds_alternative<DienstFehler::Netz>(art))
                continue;
            return beenden(*konto, generation, fehler_code(abholung.error()));
        }
        if (const auto* verbunden = std::get_if<Abholung::Verbunden>(&abholung->art))
            return anmeldung_abschliessen(*konto, generation, verbunden->merkmal, verbunden->konto_adresse);
        if (std::holds_alternative<Abholung::Ausstehend>(abholung->art)) continue;
        if (std::holds_alternative<Abholung::Langsamer>(abholung->art)) {
            intervall = std::min(intervall * 2, intervall_max);
            continue;
        }
        if (std::holds_alternative<Abholung::Abgelehnt>(abholung->art)) return beenden(*konto, generation, "abgelehnt");
        return beenden(*konto, generation, "abgelaufen");
    }
}

void anmeldung_abschliessen(Konto& konto, std::uint64_t generation, const std::string& merkmal,
                            const std::string& konto_adresse) {
    // The run lock is held from the first look on, not only for the sync state: two completions then never
    // overlap, so the entry of a newer login is never deleted by an older one that found itself gone.
    std::unique_lock lauf = konto.lauf_nehmen();
    const bool unsere = konto.mit_anmeldung(
        [&](std::optional<Anmeldung>& anmeldung) { return gleiche_anmeldung(anmeldung, generation); });
    const bool gespeichert = unsere && konto.speicher().merkmal_speichern(merkmal_benutzer, merkmal).has_value();
    // Looked at again right before the token is set: a cancel in between leaves the device logged out.
    const bool gesetzt = gespeichert && konto.mit_anmeldung([&](std::optional<Anmeldung>& anmeldung) {
        if (!gleiche_anmeldung(anmeldung, generation)) return false;
        konto.merkmal_setzen(merkmal);
        return true;
    });
    if (!gesetzt) {
        // A revoked token is never left stored.
        if (gespeichert) (void)konto.speicher().merkmal_loeschen(merkmal_benutzer);
        lauf.unlock();
        widerrufen(konto, merkmal);
        if (unsere && !gespeichert) {
            konto.mit_anmeldung([&](std::optional<Anmeldung>& anmeldung) {
                if (gleiche_anmeldung(anmeldung, generation)) anmeldung->ausgang = std::string(schluesselbund_fehler);
            });
        }
        konto.aenderung_melden();
        return;
    }

    // A login to the account the sync state belongs to keeps all of it; another account starts afresh.
    Ablage ablage = konto.ablage_kopieren();
    if (ablage.konto_adresse != konto_adresse) {
        ablage = Ablage{};
        ablage.konto_adresse = konto_adresse;
    }
    konto.ablage_speichern(std::move(ablage));
    // A newer login started meanwhile stays.
    konto.mit_anmeldung([&](std::optional<Anmeldung>& anmeldung) {
        if (gleiche_anmeldung(anmeldung, generation)) anmeldung.reset();
    });
    konto.lage_angemeldet();
    protokoll_schreiben("konto anmeldung=verbunden");
    lauf.unlock();
    konto.aenderung_melden();
    konto.konto_abgleichen();
}

void konto_anmeldung_abbrechen(Konto& konto) {
    konto.mit_anmeldung([](std::optional<Anmeldung>& anmeldung) { anmeldung.reset(); });
}

std::expected<void, std::string> abmeldung_ausfuehren(Konto& konto) {
    // Locally first: a token that the service has revoked is never left stored, whatever happens after.
    const std::optional<std::string> merkmal = konto.merkmal();
    if (!konto.speicher().merkmal_loeschen(merkmal_benutzer))
        return std::unexpected(std::string("schluesselbund_abmelden"));
    abmelden_ohne_speicher(konto, "abgemeldet");
    if (!merkmal) return {};

    DienstVerbindung verbindung = dienst_neu(merkmal, konto.dienstzugang());
    const auto widerruf = abmelden_senden(verbindung);
    if (!widerruf && !std::holds_alternative<DienstFehler::NichtAngemeldet>(widerruf.error().art) &&
        !std::holds_alternative<DienstFehler::NichtGefunden>(widerruf.error().art)) {
        return std::unexpected(std::string("abmelden_offen"));
    }
    return {};
}

void lokal_abmelden(Konto& konto, std::string_view grund) {
    if (!konto.speicher().merkmal_loeschen(merkmal_benutzer))
        protokoll_schreiben("konto abmeldung schluesselbund=fehler");
    abmelden_ohne_speicher(konto, grund);
}

AnmeldungSicht anmeldung_sicht_von(const Anmeldung& anmeldung, std::chrono::steady_clock::time_point jetzt) {
    const auto rest = std::chrono::duration_cast<std::chrono::seconds>(anmeldung.frist - jetzt);
    return {anmeldung.benutzercode, rest.count() > 0 ? static_cast<std::uint64_t>(rest.count()) : 0, anmeldung.ausgang};
}

std::optional<AnmeldungSicht> anmeldung_sicht(const Konto& konto) {
    const std::optional<Anmeldung> anmeldung = konto.anmeldung();
    if (!anmeldung) return std::nullopt;
    return anmeldung_sicht_von(*anmeldung, konto.uhr().jetzt());
}

kern::Json anmeldung_als_json(const AnmeldungSicht& sicht) {
    kern::Json json = kern::Json::object();
    json["benutzercode"] = sicht.benutzercode;
    json["rest_sek"] = sicht.rest_sek;
    json["ausgang"] = sicht.ausgang ? kern::Json(*sicht.ausgang) : kern::Json(nullptr);
    return json;
}

}  // namespace kerbo::app
