// The device token store: the one credential-store entry (service = the application identifier) that keeps the
// device token between runs of the process.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plattform/schluesselbund.hpp"

namespace kerbo::app {

// Every failure is this code; the credential store's own error is neither kept nor logged nor shown.
inline constexpr std::string_view schluesselbund_fehler = "schluesselbund";

// Holds nothing but the credential store it reaches the entry through: each operation finds the entry anew.
// Without a credential store (null) there is never a token: loading finds none, deleting succeeds, and storing
// fails with "schluesselbund", so the account stays logged out. Safe to call from several threads at once.
class MerkmalSpeicher {
  public:
    explicit MerkmalSpeicher(std::shared_ptr<plattform::Schluesselbund> schluesselbund);

    // The stored token; none when there is no entry.
    std::expected<std::optional<std::string>, std::string> merkmal_laden(std::string_view benutzer) const;
    // Creates the entry or replaces its token.
    std::expected<void, std::string> merkmal_speichern(std::string_view benutzer, std::string_view merkmal) const;
    // An entry that does not exist counts as deleted.
    std::expected<void, std::string> merkmal_loeschen(std::string_view benutzer) const;

  private:
    std::shared_ptr<plattform::Schluesselbund> schluesselbund_;
};

}  // namespace kerbo::app
