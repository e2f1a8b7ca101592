// The import commands on the effective base folder.
#include "app/befehle/import_befehle.hpp"

#include <system_error>

#include "app/befehle/datensaetze.hpp"
#include "app/befehle/gemeinsam.hpp"
#include "app/import/import.hpp"
#include "app/speicher/kern.hpp"
#include "app/speicher/protokoll.hpp"
#include "kern/json_voll.hpp"

namespace kerbo::app {

Antwort import_vorschau(const Aufruf& aufruf, std::vector<std::string> dateien) {
    const std::filesystem::path basis = aufruf.kern->basisordner_wirksam();
    BelegtePfade belegt;
    std::vector<ImportDatei> vorschau;
    vorschau.reserve(dateien.size());
    for (const std::string& datei : dateien) vorschau.push_back(import_lesen(basis, datei, belegt));
    return import_dateien_json(vorschau);
}

Antwort import_ausfuehren(const Aufruf& aufruf, std::vector<std::string> dateien) {
    ImportErgebnis ergebnis;
    if (const auto basis = basis_fuer_dateien(*aufruf.kern); basis) {
        // A base folder that cannot be made shows up per group.
        std::error_code ignoriert;
        std::filesystem::create_directories(*basis, ignoriert);
        ergebnis = import_schreiben(*basis, dateien);
    } else {
        ergebnis.fehler.push_back(basis.error());
    }
    protokoll_schreiben("hinweis import angelegt=" + std::to_string(ergebnis.angelegt) + " umbenannt=" +
                        std::to_string(ergebnis.umbenannt) + " fehler=" + std::to_string(ergebnis.fehler.size()));
    neu_laden_und_melden(aufruf);
    return import_ergebnis_json(ergebnis);
}

}  // namespace kerbo::app
