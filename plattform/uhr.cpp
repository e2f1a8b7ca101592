// The process's real clocks: the steady clock, a plain sleep and the system clock.
#include "plattform/uhr.hpp"

#include <thread>

namespace kerbo::plattform {
namespace {

class Echtuhr final : public Uhr {
  public:
    std::chrono::steady_clock::time_point jetzt() override { return std::chrono::steady_clock::now(); }
    void schlafen(std::chrono::milliseconds dauer) override { std::this_thread::sleep_for(dauer); }
    std::chrono::system_clock::time_point systemzeit() override { return std::chrono::system_clock::now(); }
};

}  // namespace

std::shared_ptr<Uhr> echte_uhr() {
    return std::make_shared<Echtuhr>();
}

}  // namespace kerbo::plattform
