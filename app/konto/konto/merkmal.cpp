// Mapping the credential store's outcomes to the token store's: a missing entry is no token, or already deleted;
// a missing credential store holds no entry and takes none.
#include "app/konto/konto/merkmal.hpp"

#include "app/speicher/programm.hpp"

namespace kerbo::app {
namespace {

std::unexpected<std::string> fehler() {
    return std::unexpected(std::string(schluesselbund_fehler));
}

}  // namespace

MerkmalSpeicher::MerkmalSpeicher(std::shared_ptr<plattform::Schluesselbund> schluesselbund)
    : schluesselbund_(std::move(schluesselbund)) {}

std::expected<std::optional<std::string>, std::string> MerkmalSpeicher::merkmal_laden(std::string_view benutzer) const {
    if (!schluesselbund_) return std::optional<std::string>();
    auto gelesen = schluesselbund_->lesen(anwendungskennung, benutzer);
    if (gelesen) return std::optional<std::string>(std::move(*gelesen));
    if (gelesen.error() == plattform::Schluesselfehler::kein_eintrag) return std::optional<std::string>();
    return fehler();
}

std::expected<void, std::string> MerkmalSpeicher::merkmal_speichern(std::string_view benutzer,
                                                                    std::string_view merkmal) const {
    if (!schluesselbund_) return fehler();
    if (!schluesselbund_->schreiben(anwendungskennung, benutzer, merkmal)) return fehler();
    return {};
}

std::expected<void, std::string> MerkmalSpeicher::merkmal_loeschen(std::string_view benutzer) const {
    if (!schluesselbund_) return {};
    const auto geloescht = schluesselbund_->loeschen(anwendungskennung, benutzer);
    if (geloescht || geloescht.error() == plattform::Schluesselfehler::kein_eintrag) return {};
    return fehler();
}

}  // namespace kerbo::app
