// The engine thread works on one snapshot per typed text and copies nothing from it: the snapshot carries the
// matching index, and a hit's snippet stays alive in it for the whole insertion.
#include "app/motor/schleife.hpp"

#include <chrono>
#include <thread>
#include <utility>

#include "app/speicher/protokoll.hpp"

namespace kerbo::app {

Motorzustand::Motorzustand(std::shared_ptr<Motorumgebung> umgebung, std::shared_ptr<Kern> kern, Hinweisruf hinweis,
                           Eingaberuf eingabe, Dazwischengetippt dazwischen)
    : umgebung_(std::move(umgebung)),
      kern_(std::move(kern)),
      hinweis_(std::move(hinweis)),
      eingabe_(std::move(eingabe)),
      dazwischen_(std::move(dazwischen)) {}

void Motorzustand::verarbeiten(const Tastenereignis& ereignis) {
    if (const auto* text = std::get_if<ereignis::Text>(&ereignis))
        text_verarbeiten(text->zeichen);
    else if (std::holds_alternative<ereignis::Ruecktaste>(ereignis))
        puffer_.ruecktaste();
    else
        puffer_.leeren();
}

void Motorzustand::text_verarbeiten(std::string_view text) {
    if (kern_->pausiert()) {
        puffer_.leeren();
        return;
    }
    // The window in front is remembered for bringing its program back later.
    const std::uint32_t pid = vordergrund_pid(*umgebung_->platz.fenster, umgebung_->fenstercache);
    const bool eigenes = pid != 0 && pid == umgebung_->platz.fenster->eigene_pid();
    if (pid != letzte_pid_) {
        puffer_.leeren();
        letzte_pid_ = pid;
        // Once per switch into one of our own windows, not once per key.
        if (eigenes) protokoll_schreiben("hinweis uebersprungen grund=eigene_app");
    }
    if (eigenes) {
        puffer_.leeren();
        return;
    }
    puffer_.anhaengen(text);

    const Ausloeserschnappschuss schnappschuss = kern_->ausloeser_schnappschuss();
    const std::optional<Treffer> treffer = kuerzel_finden(puffer_, schnappschuss.bestand->kuerzelindex);
    if (!treffer) return;
    puffer_.leeren();
    baustein_einsetzen(*umgebung_, *kern_, *schnappschuss.bausteine()[treffer->index], Quelle::kuerzel,
                       treffer->zu_loeschen,
                       Einsatzkontext{.getippt = treffer->getippt, .werte = {}, .trennzeichen = treffer->trennzeichen},
                       hinweis_, eingabe_, dazwischen_);
}

void motor_schleife(Ereigniskanal::Empfaenger empfaenger, std::shared_ptr<Motorumgebung> umgebung,
                    std::shared_ptr<Kern> kern, Hinweisruf hinweis, Eingaberuf eingabe) {
    // The hooks send every key press and click in input order: one waiting behind the abbreviation came after it.
    Motorzustand zustand(std::move(umgebung), std::move(kern), std::move(hinweis), std::move(eingabe),
                         [&empfaenger] { return empfaenger.wartet(); });
    while (const std::optional<Tastenereignis> ereignis = empfaenger.empfangen()) {
        try {
            zustand.verarbeiten(*ereignis);
        } catch (...) {
            // A run that fails has logged itself through its guard; typing detection goes on with the next key.
        }
    }
}

Motorlauf::Motorlauf(std::shared_ptr<Kern> kern, Hinweisruf hinweis, Eingaberuf eingabe,
                     std::shared_ptr<Motorumgebung> umgebung)
    : umgebung_(std::move(umgebung)) {
    auto [sender, empfaenger] = Ereigniskanal::anlegen();
    haken_ = std::jthread([this, sender = std::move(sender)](std::stop_token halt) mutable {
        tastatur_beobachten(std::move(sender), umgebung_->platz, halt);
        std::lock_guard sperre(sperre_);
        haken_beendet_ = true;
        wecker_.notify_all();
    });
    motor_ = std::jthread(motor_schleife, std::move(empfaenger), umgebung_, std::move(kern), std::move(hinweis),
                          std::move(eingabe));
}

bool Motorlauf::beobachtung_abwarten(std::chrono::milliseconds grenze) {
    // The hooks are installed on the hook thread, which tells nobody; they are there in a few milliseconds.
    const auto ende = std::chrono::steady_clock::now() + grenze;
    while (!umgebung_->platz.tasten->beobachtet()) {
        if (std::chrono::steady_clock::now() >= ende) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Motorlauf::beenden() {
    if (!haken_.joinable()) return;
    haken_.request_stop();
    {
        // A stop that comes while the hook thread is between two attempts finds no loop to end; ask until the
        // thread has seen it.
        std::unique_lock sperre(sperre_);
        while (!haken_beendet_) {
            umgebung_->platz.tasten->beenden();
            wecker_.wait_for(sperre, std::chrono::milliseconds(10));
        }
    }
    haken_.join();
    // With the hook thread gone, the slot no longer holds this channel's sender: the channel closes once the
    // engine thread has read it empty.
    motor_.join();
}

std::unique_ptr<Motorlauf> motor_starten(std::shared_ptr<Kern> kern, Hinweisruf hinweis, Eingaberuf eingabe,
                                         std::shared_ptr<Motorumgebung> umgebung) {
    return std::make_unique<Motorlauf>(std::move(kern), std::move(hinweis), std::move(eingabe), std::move(umgebung));
}

}  // namespace kerbo::app
