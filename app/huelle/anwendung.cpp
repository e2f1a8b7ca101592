// The application handle's registry of shared states, and sending events.
#include "app/huelle/anwendung.hpp"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace kerbo::app {

struct Anwendung::Zustaende {
    mutable std::shared_mutex sperre;
    std::map<const void*, std::shared_ptr<void>> nach_art;
};

Anwendung::Anwendung(std::shared_ptr<Huelle> huelle)
    : huelle_(std::move(huelle)), zustaende_(std::make_shared<Zustaende>()) {}

void Anwendung::ablegen(const void* art, std::shared_ptr<void> zustand) {
    std::unique_lock lock(zustaende_->sperre);
    zustaende_->nach_art[art] = std::move(zustand);
}

std::shared_ptr<void> Anwendung::holen(const void* art) const {
    std::shared_lock lock(zustaende_->sperre);
    const auto treffer = zustaende_->nach_art.find(art);
    return treffer == zustaende_->nach_art.end() ? nullptr : treffer->second;
}

void ereignis_senden(const Anwendung& app, std::string_view name, const kern::Json& nutzlast) {
    app.huelle().ereignis_an_alle(std::string(name), kern::json_kompakt(nutzlast));
}

}  // namespace kerbo::app
