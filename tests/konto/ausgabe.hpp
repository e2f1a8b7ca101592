// Readable failure messages for the account records: GoogleTest finds these printers by argument lookup.
#pragma once

#include <ostream>

#include "app/konto/abgleich/ablage.hpp"
#include "app/konto/konto/konto.hpp"

namespace kerbo::app {

inline void PrintTo(const Ablage& ablage, std::ostream* aus) {
    *aus << ablage_als_text(ablage);
}

inline void PrintTo(const Lage& lage, std::ostream* aus) {
    *aus << "{laeuft " << lage.laeuft << ", letzter_abgleich " << lage.letzter_abgleich.value_or(-1) << ", fehler "
         << lage.fehler.value_or("-") << ", loeschen_wartet ";
    if (lage.loeschen_wartet)
        *aus << *lage.loeschen_wartet;
    else
        *aus << "-";
    *aus << ", stand_beschaedigt " << lage.stand_beschaedigt << "}";
}

}  // namespace kerbo::app
