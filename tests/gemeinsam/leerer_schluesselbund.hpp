// A credential store without entries that takes every write: for account states whose token does not matter.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "plattform/schluesselbund.hpp"

namespace kerbo::test {

class LeererSchluesselbund : public plattform::Schluesselbund {
  public:
    std::expected<std::string, plattform::Schluesselfehler> lesen(std::string_view, std::string_view) override {
        return std::unexpected(plattform::Schluesselfehler::kein_eintrag);
    }
    std::expected<void, plattform::Schluesselfehler> schreiben(std::string_view, std::string_view,
                                                               std::string_view) override {
        return {};
    }
    std::expected<void, plattform::Schluesselfehler> loeschen(std::string_view, std::string_view) override {
        return {};
    }
};

}  // namespace kerbo::test
