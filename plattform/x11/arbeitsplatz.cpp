// The seams of the typing engine on an X11 desktop.
#include "plattform/x11/arbeitsplatz.hpp"

#include <unistd.h>

#include "plattform/x11/ablage.hpp"
#include "plattform/x11/tastatur.hpp"

namespace kerbo::plattform::x11 {
namespace {

// No window is known to be in front: the engine then matches what is typed anywhere.
class KeinFenster final : public Fenster {
  public:
    std::optional<Fensterkennung> vorn() override { return std::nullopt; }
    std::uint32_t prozess(Fensterkennung) override { return 0; }
    std::optional<std::string> programmpfad(std::uint32_t) override { return std::nullopt; }
    bool nach_vorn(Fensterkennung) override { return false; }
    std::uint32_t eigene_pid() override { return static_cast<std::uint32_t>(::getpid()); }
};

}  // namespace

Arbeitsplatz x11_arbeitsplatz(const std::string& anzeigename) {
    auto tastatur = std::make_shared<X11Tastatur>(anzeigename);
    return {echte_uhr(),
            tastatur,
            tastatur,
            tastatur,
            std::make_shared<X11Ablage>(anzeigename),
            std::make_shared<KeinFenster>()};
}

}  // namespace kerbo::plattform::x11
