// The update scheduler's due rule, its pass and its thread.
#include "app/aktualisierung/planer.hpp"

#include <mutex>
#include <system_error>
#include <thread>

namespace kerbo::app {
namespace {

constexpr std::chrono::seconds erste_wartezeit{90};
constexpr std::chrono::seconds wartezeit{3600};

}  // namespace

std::optional<std::int64_t> pruefabstand(std::string_view einstellung) {
    if (einstellung == "taeglich") return 86400;
    if (einstellung == "woechentlich") return 604800;
    return std::nullopt;
}

bool pruefung_faellig(std::optional<std::int64_t> letzte, std::int64_t jetzt, std::string_view einstellung) {
    const auto abstand = pruefabstand(einstellung);
    if (!abstand) return false;
    if (!letzte || jetzt < *letzte) return true;
    // jetzt >= letzte, so the unsigned difference is exact even where the signed one would overflow.
    const std::uint64_t vergangen = static_cast<std::uint64_t>(jetzt) - static_cast<std::uint64_t>(*letzte);
    return vergangen >= static_cast<std::uint64_t>(*abstand);
}

void planer_durchgang(const Anwendungsgriff& griff) {
    const std::string einstellung = griff.einstellung ? griff.einstellung() : std::string();
    bool vorgemerkt = false;
    {
        const std::lock_guard sperre(griff.lage->sperre);
        vorgemerkt = griff.lage->vorgemerkte_version.has_value();
    }
    if (vorgemerkt) {
        if (einstellung == "manuell" || im_gebrauch(griff)) return;
        // It logs its own failures; a failed one stays remembered and is tried at the next pass.
        (void)laden_und_installieren(griff);
        return;
    }
    const auto ordner = daten_ordner(griff);
    const auto letzte = ordner ? letzte_suche_lesen(*ordner) : std::nullopt;
    if (pruefung_faellig(letzte, unixzeit(*griff.uhr), einstellung)) hintergrund_pruefung(griff);
}

void planer_schleife(const Anwendungsgriff& griff, std::stop_token halt) {
    griff.uhr->schlafen(erste_wartezeit);
    while (!halt.stop_requested()) {
        planer_durchgang(griff);
        griff.uhr->schlafen(wartezeit);
    }
}

std::expected<bool, std::string> planer_starten(std::shared_ptr<const Anwendungsgriff> griff) {
    if (!griff || !aktualisierung_an(*griff)) return false;
    try {
        std::thread([griff = std::move(griff)] { planer_schleife(*griff, {}); }).detach();
    } catch (const std::system_error& fehler) {
        return std::unexpected(std::string(fehler.what()));
    }
    return true;
}

}  // namespace kerbo::app
