// The consumer's quiet period and the exchange of watcher pairs.
#include "app/speicher/waechter.hpp"

#include <utility>

#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/bausteindateien.hpp"
#include "kern/betriebsfehler.hpp"

namespace kerbo::app {

void Aenderungskanal::senden() {
    {
        std::lock_guard sperre(sperre_);
        if (geschlossen_) return;
        signal_ = true;
    }
    bedingung_.notify_one();
}

void Aenderungskanal::schliessen() {
    {
        std::lock_guard sperre(sperre_);
        geschlossen_ = true;
    }
    bedingung_.notify_all();
}

Aenderungskanal::Ergebnis Aenderungskanal::warten() {
    std::unique_lock sperre(sperre_);
    bedingung_.wait(sperre, [this] { return signal_ || geschlossen_; });
    if (signal_) {
        signal_ = false;
        return Ergebnis::signal;
    }
    return Ergebnis::geschlossen;
}

Aenderungskanal::Ergebnis Aenderungskanal::warten_hoechstens(std::chrono::steady_clock::duration dauer) {
    std::unique_lock sperre(sperre_);
    if (!bedingung_.wait_for(sperre, dauer, [this] { return signal_ || geschlossen_; })) return Ergebnis::zeit_um;
    if (signal_) {
        signal_ = false;
        return Ergebnis::signal;
    }
    return Ergebnis::geschlossen;
}

Waechteraufgaben waechteraufgaben(std::shared_ptr<Kern> kern, std::function<void()> melden,
                                  std::function<void()> abgleich_anstossen) {
    return {
        .basisordner = [kern] { return kern->basisordner_wirksam(); },
        .neu_laden = [kern] { kern->neu_laden(); },
        .melden = std::move(melden),
        .abgleich_anstossen = std::move(abgleich_anstossen),
    };
}

void ordner_waechter(Signalquelle& kanal, const Waechteraufgaben& aufgaben, std::chrono::steady_clock::duration ruhe) {
    while (kanal.warten() == Signalquelle::Ergebnis::signal) {
        Signalquelle::Ergebnis ergebnis;
        do {
            ergebnis = kanal.warten_hoechstens(ruhe);
        } while (ergebnis == Signalquelle::Ergebnis::signal);
        aufgaben.neu_laden();
        aufgaben.melden();
        if (aufgaben.abgleich_anstossen) aufgaben.abgleich_anstossen();
        if (ergebnis == Signalquelle::Ergebnis::geschlossen) return;
    }
}

// The watcher stops and the channel closes before the consumer is joined, so the join cannot wait forever.
struct BeobachterPlatz::Paar {
    std::shared_ptr<Aenderungskanal> kanal = std::make_shared<Aenderungskanal>();
    std::jthread verbraucher;
    std::unique_ptr<plattform::Ordnerbeobachter> beobachter;

    ~Paar() {
        beobachter.reset();
        kanal->schliessen();
    }
};

BeobachterPlatz::BeobachterPlatz(Waechteraufgaben aufgaben, std::chrono::steady_clock::duration ruhe)
    : aufgaben_(std::move(aufgaben)), ruhe_(ruhe) {}

BeobachterPlatz::~BeobachterPlatz() {
    std::unique_ptr<Paar> altes;
    {
        std::lock_guard sperre(sperre_);
        altes = std::move(paar_);
    }
}

void BeobachterPlatz::beobachter_starten() {
    const std::filesystem::path basis = aufgaben_.basisordner();
    auto paar = std::make_unique<Paar>();
    paar->verbraucher = std::jthread(
        [kanal = paar->kanal, aufgaben = aufgaben_, ruhe = ruhe_] { ordner_waechter(*kanal, aufgaben, ruhe); });
    auto beobachter = plattform::ordner_beobachten(basis, [kanal = paar->kanal] { kanal->senden(); });
    if (beobachter) {
        paar->beobachter = std::move(*beobachter);
    } else {
        // Without a watcher, changes from outside reach the store only through other reloads; the log says why.
        protokoll_schreiben("hinweis beobachter basis=" + protokollfeld(kern::name_als_text(basis.native())) +
                            " fehler=" + protokollfeld(kern::betriebsfehler_text(beobachter.error())));
        paar->kanal->schliessen();
    }

    std::unique_ptr<Paar> altes;
    {
        std::lock_guard sperre(sperre_);
        altes = std::exchange(paar_, std::move(paar));
    }
    // The old pair stops outside the lock; its consumer finishes a pass that is running.
}

bool BeobachterPlatz::beobachtet() const {
    std::lock_guard sperre(sperre_);
    return paar_ && paar_->beobachter;
}

}  // namespace kerbo::app
