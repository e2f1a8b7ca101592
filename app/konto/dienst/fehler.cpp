// The code texts of the account side's errors.
#include "app/konto/dienst/fehler.hpp"

namespace kerbo::app {
namespace {

template <typename... F>
struct Faelle : F... {
    using F::operator()...;
};

}  // namespace

std::string fehler_code(const DienstFehler& fehler) {
    return std::visit(
        Faelle{
            [](const DienstFehler::NichtAngemeldet&) -> std::string { return "nicht_angemeldet"; },
            [](const DienstFehler::Konflikt&) -> std::string { return "konflikt"; },
            [](const DienstFehler::Abgewiesen409& f) { return f.code; },
            [](const DienstFehler::NichtGefunden&) -> std::string { return "nicht_gefunden"; },
            [](const DienstFehler::Abgelehnt& f) { return f.code; },
            [](const DienstFehler::ZuViele&) -> std::string { return "zu_viele"; },
            [](const DienstFehler::Netz&) -> std::string { return "netz"; },
            [](const DienstFehler::Dienst& f) { return "dienst_" + std::to_string(f.status) + "_" + f.code; },
        },
        fehler.art);
}

DienstFehler antwortfehler() {
    return {DienstFehler::Dienst{"antwort", 200}};
}

std::string abgleich_fehler_code(const AbgleichFehler& fehler) {
    return std::visit(
        Faelle{
            [](const DienstFehler& f) { return fehler_code(f); },
            [](const AbgleichFehler::Datei&) -> std::string { return "datei"; },
            [](const AbgleichFehler::LoeschenBestaetigen&) -> std::string { return "loeschen_bestaetigen"; },
            [](const AbgleichFehler::ZielBelegt&) -> std::string { return "ziel_belegt"; },
        },
        fehler.art);
}

}  // namespace kerbo::app
