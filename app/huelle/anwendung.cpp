// The application handle's registry of shared states, and sending events.
#include "app/huelle/anwendung.hpp"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "kern/json_voll.hpp"

namespace kerbo::app {

struct Anwendung::Zustaende {
    mutable std::shared_mutex sperre;
    std::map<const void*, std::shared_ptr<void>> nach_art;
};

Anwendung::Anwendung(std::shared_ptr<Huelle> huelle)
    : huelle_(std::move(huelle)), zustaende_(std::make_shared<Zustaende>()) {}

Anwendung::Anwendung(std::shared_ptr<Huelle> huelle, Aufgabenlaeufer laeufer, std::shared_ptr<Zustaende> zustaende)
    : huelle_(std::move(huelle)), laeufer_(std::move(laeufer)), zustaende_(std::move(zustaende)) {}

void Anwendung::ablegen(const void* art, std::shared_ptr<void> zustand) {
    std::unique_lock lock(zustaende_->sperre);
    zustaende_->nach_art[art] = std::move(zustand);
}

std::shared_ptr<void> Anwendung::holen(const void* art) const {
    std::shared_lock lock(zustaende_->sperre);
    const auto treffer = zustaende_->nach_art.find(art);
    return treffer == zustaende_->nach_art.end() ? nullptr : treffer->second;
}

SchwacheAnwendung::SchwacheAnwendung(const Anwendung& app)
    : huelle_(app.huelle_), laeufer_(app.laeufer_), zustaende_(app.zustaende_) {}

std::optional<Anwendung> SchwacheAnwendung::sperren() const {
    auto huelle = huelle_.lock();
    auto zustaende = zustaende_.lock();
    if (!huelle || !zustaende) return std::nullopt;
    return Anwendung(std::move(huelle), laeufer_, std::move(zustaende));
}

void ereignis_senden(const Anwendung& app, std::string_view name, const kern::Json& nutzlast) {
    app.huelle().ereignis_an_alle(std::string(name), kern::json_kompakt(nutzlast));
}

void ereignis_senden(const Anwendung& app, std::string_view name) {
    ereignis_senden(app, name, nullptr);
}

}  // namespace kerbo::app
