// The desktop seams the typing engine works on, handed to it as one value; the composition root picks the backend.
#pragma once

#include <memory>

#include "plattform/belegung.hpp"
#include "plattform/fenster.hpp"
#include "plattform/tasten.hpp"
#include "plattform/tastenlage.hpp"
#include "plattform/uhr.hpp"
#include "plattform/zwischenablage.hpp"

namespace kerbo::plattform {

struct Arbeitsplatz {
    std::shared_ptr<Uhr> uhr;
    std::shared_ptr<Tasten> tasten;
    std::shared_ptr<Tastenlage> tastenlage;
    std::shared_ptr<Belegung> belegung;
    std::shared_ptr<Zwischenablage> zwischenablage;
    std::shared_ptr<Fenster> fenster;
};

}  // namespace kerbo::plattform
