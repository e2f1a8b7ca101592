// The account state's members, each behind its own lock, and the log lines of its sync state.
#include "app/konto/konto/konto.hpp"

#include <cstdlib>
#include <system_error>
#include <thread>

#include "app/speicher/protokoll.hpp"

namespace kerbo::app {

void Kontoumgebung::faden_abkoppeln(std::function<void()> koerper) {
    try {
        std::thread(std::move(koerper)).detach();
    } catch (const std::system_error&) {
        // Without its thread the work would never happen and nobody would learn of it.
        std::abort();
    }
}

std::shared_ptr<Konto> Konto::konto_neu(std::filesystem::path datenordner, MerkmalSpeicher speicher,
                                        Kontoumgebung umgebung) {
    GeladeneAblage geladen = ablage_laden(datenordner);
    // A store that cannot be read is the same as no token: the device counts as logged out.
    std::optional<std::string> merkmal = speicher.merkmal_laden(merkmal_benutzer).value_or(std::nullopt);
    if (geladen.beschaedigt) protokoll_schreiben("hinweis konto stand=beschaedigt");
    return std::shared_ptr<Konto>(new Konto(std::move(datenordner), std::move(speicher), std::move(umgebung),
                                            std::move(merkmal), std::move(geladen.ablage), geladen.beschaedigt));
}

Konto::Konto(std::filesystem::path datenordner, MerkmalSpeicher speicher, Kontoumgebung umgebung,
             std::optional<std::string> merkmal, Ablage ablage, bool stand_beschaedigt)
    : datenordner_(std::move(datenordner)),
      speicher_(std::move(speicher)),
      umgebung_(std::move(umgebung)),
      merkmal_(std::move(merkmal)),
      ablage_(std::move(ablage)) {
    lage_.stand_beschaedigt = stand_beschaedigt;
}

bool Konto::ist_angemeldet() const {
    std::shared_lock sperre(merkmal_sperre_);
    return merkmal_.has_value();
}

std::optional<std::string> Konto::merkmal() const {
    std::shared_lock sperre(merkmal_sperre_);
    return merkmal_;
}

DienstVerbindung Konto::dienst_fuer_konto() const {
    return dienst_neu(merkmal(), umgebung_.dienst);
}

std::unique_ptr<Dienst> Konto::abgleichdienst_fuer_konto() const {
    std::unique_ptr<Dienst> dienst = std::make_unique<VerbindungsDienst>(dienst_fuer_konto());
    if (umgebung_.dienst_huelle) return umgebung_.dienst_huelle(std::move(dienst));
    return dienst;
}

void Konto::merkmal_setzen(std::optional<std::string> merkmal) {
    std::unique_lock sperre(merkmal_sperre_);
    merkmal_ = std::move(merkmal);
}

Ablage Konto::ablage_kopieren() const {
    std::lock_guard sperre(ablage_sperre_);
    return ablage_;
}

void Konto::ablage_speichern(Ablage ablage) {
    // The operating system's text of the failure is not logged: only the fixed hint.
    if (!ablage_schreiben(datenordner_, ablage)) protokoll_schreiben("hinweis konto stand=nicht_gespeichert");
    std::lock_guard sperre(ablage_sperre_);
    ablage_ = std::move(ablage);
}

Lage Konto::lage() const {
    std::shared_lock sperre(lage_sperre_);
    return lage_;
}

void Konto::lage_lauf_beginnt() {
    std::unique_lock sperre(lage_sperre_);
    lage_.laeuft = true;
}

void Konto::lage_beenden(std::optional<std::string> fehler) {
    std::unique_lock sperre(lage_sperre_);
    lage_.laeuft = false;
    lage_.fehler = std::move(fehler);
}

void Konto::lage_erfolg(std::int64_t unix_sekunden) {
    std::unique_lock sperre(lage_sperre_);
    lage_.laeuft = false;
    lage_.letzter_abgleich = unix_sekunden;
    lage_.fehler.reset();
    lage_.loeschen_wartet.reset();
}

void Konto::lage_loeschen_wartet(std::uint64_t anzahl) {
    std::unique_lock sperre(lage_sperre_);
    lage_.laeuft = false;
    lage_.fehler.reset();
    lage_.loeschen_wartet = anzahl;
}

void Konto::lage_angemeldet() {
    std::unique_lock sperre(lage_sperre_);
    lage_ = Lage{};
}

std::optional<Anmeldung> Konto::anmeldung() const {
    std::lock_guard sperre(anmeldung_sperre_);
    return anmeldung_;
}

std::pair<Lage, std::optional<Anmeldung>> Konto::lage_und_anmeldung() const {
    std::shared_lock lage_gesperrt(lage_sperre_);
    std::lock_guard anmeldung_gesperrt(anmeldung_sperre_);
    return {lage_, anmeldung_};
}

void Konto::konto_rueckruf_setzen(std::function<void()> rueckruf) {
    auto neu = std::make_shared<const std::function<void()>>(std::move(rueckruf));
    std::unique_lock sperre(rueckruf_sperre_);
    rueckruf_.swap(neu);
    // The previous callback is released here, after the lock: its last reference may run any destructor.
    sperre.unlock();
}

void Konto::aenderung_melden() const {
    std::shared_ptr<const std::function<void()>> rueckruf;
    {
        std::shared_lock sperre(rueckruf_sperre_);
        rueckruf = rueckruf_;
    }
    if (rueckruf && *rueckruf) (*rueckruf)();
}

void Konto::anstoss_sender_setzen(AnstossSender sender) {
    std::lock_guard sperre(sender_sperre_);
    sender_.emplace(std::move(sender));
}

void Konto::anstoss_sender_abgeben() {
    std::optional<AnstossSender> alt;
    std::lock_guard sperre(sender_sperre_);
    alt.swap(sender_);
}

void Konto::senden(Anstoss anstoss) {
    std::lock_guard sperre(sender_sperre_);
    // A failed send means the worker has ended; there is nobody left to tell.
    if (sender_) sender_->senden(anstoss);
}

void Konto::konto_abgleichen() {
    senden(Anstoss::Jetzt);
}

void Konto::abgleich_anstossen() {
    senden(Anstoss::Selbst);
}

void Konto::konto_loeschen_bestaetigen() {
    senden(Anstoss::LoeschenBestaetigt);
}

bool Konto::abgleich_selbst_setzen(bool an) {
    const bool vorher = abgleich_selbst_.exchange(an);
    if (!vorher && an) abgleich_anstossen();
    return vorher;
}

}  // namespace kerbo::app
