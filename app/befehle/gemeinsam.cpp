// Helpers of the command bodies.
#include "app/befehle/gemeinsam.hpp"

#include <cerrno>

#include "app/speicher/kern.hpp"
#include "kern/betriebsfehler.hpp"
#include "kern/sprache.hpp"
#include "kern/unicode.hpp"

namespace kerbo::app {

std::string pfad_als_text(const std::filesystem::path& pfad) {
    const std::string& bytes = pfad.native();
    if (kern::unicode::ist_gueltig(bytes)) return bytes;
    return kern::unicode::kodieren(kern::unicode::dekodieren_ersetzend(bytes));
}

bool hat_nul(const std::filesystem::path& pfad) {
    return pfad.native().find('\0') != std::string::npos;
}

std::string basis_unlesbar(const std::filesystem::path& basis, const std::string& fehler) {
    return kern::uebersetzen("base.unreadable", {{"path", pfad_als_text(basis)}, {"error", fehler}});
}

std::expected<std::filesystem::path, std::string> basis_fuer_dateien(const Kern& kern) {
    auto basis = kern.basisordner_nutzbar();
    if (basis && hat_nul(*basis)) return std::unexpected(kern::betriebsfehler_text(EINVAL));
    return basis;
}

void neu_laden_und_melden(const Aufruf& aufruf) {
    aufruf.kern->neu_laden();
    ereignis_senden(aufruf.app, ereignis_bausteine_geaendert);
}

}  // namespace kerbo::app
