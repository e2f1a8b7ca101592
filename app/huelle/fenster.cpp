// The window table and opening a window: an existing window is shown, restored and focused, a missing one built.
#include "app/huelle/fenster.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "kern/sprache.hpp"

namespace kerbo::app {
namespace {

constexpr std::string_view fester_titel = "kerbo";

constexpr std::array<Fensterzeile, 6> fenstertabelle{{
    {"haupt", "index.html", "", {1200, 780}, {880, 320}},
    {"einstellungen", "einstellungen.html", "window.settings", {720, 760}, {560, 320}},
    {"erster-start", "erster-start.html", "window.first", {720, 760}, {560, 320}},
    {"suche", "suche.html", "window.search", {640, 440}, {480, 320}, false, false, true, false},
    {"eingabe", "eingabe.html", "window.fill", {520, 520}, {400, 320}, true, true, true, false},
    {"ueber", "ueber.html", "window.about", {520, 520}, {440, 320}},
}};

Fensterplan plan_aus(const Fensterzeile& zeile) {
    return Fensterplan{
        .label = std::string(zeile.label),
        .seite = std::string(zeile.seite),
        .titel = fenstertitel(zeile),
        .groesse = zeile.groesse,
        .mindestgroesse = zeile.mindestgroesse,
        .rahmen = zeile.rahmen,
        .groesse_aenderbar = zeile.groesse_aenderbar,
        .immer_oben = zeile.immer_oben,
        .in_taskleiste = zeile.in_taskleiste,
    };
}

// Runs on the main thread, so no other call can build or close the window between the look-up and the build.
void zeigen_im_hauptthread(Huelle& huelle, const std::string& label) {
    if (huelle.fenster_existiert(label)) {
        huelle.fenster_einblenden(label);
        huelle.fenster_wiederherstellen(label);
        huelle.fenster_fokussieren(label);
        return;
    }
    const auto zeile = fensterzeile(label);
    if (!zeile) return;
    if (!huelle.fenster_bauen(plan_aus(*zeile))) return;
    huelle.fenster_fokussieren(label);
}

}  // namespace

std::optional<Fensterzeile> fensterzeile(std::string_view label) {
    const auto treffer = std::find_if(fenstertabelle.begin(), fenstertabelle.end(),
                                      [&](const Fensterzeile& zeile) { return zeile.label == label; });
    if (treffer == fenstertabelle.end()) return std::nullopt;
    return *treffer;
}

std::string fenstertitel(const Fensterzeile& zeile) {
    if (zeile.titelschluessel.empty()) return std::string(fester_titel);
    return kern::uebersetzen(zeile.titelschluessel);
}

void fenster_zeigen(const Anwendung& app, std::string label) {
    app.huelle().jetzt_oder_auf_hauptthread(
        [app, label = std::move(label)] { zeigen_im_hauptthread(app.huelle(), label); });
}

}  // namespace kerbo::app
