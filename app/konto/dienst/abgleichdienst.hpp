// How the sync reaches the account service: the interface Dienst with its seven operations, the six sync endpoints
// on the client (change feed, stored versions, snippet and group changes), and the client behind the interface.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "app/konto/dienst/dienst.hpp"
#include "app/konto/dienst/endpunkte.hpp"
#include "app/konto/dienst/fehler.hpp"
#include "app/konto/dienst/saetze.hpp"

namespace kerbo::app {

// What the sync engine, conflict resolution and the preview know of the account service. Each operation is at
// most one request; none logs or retries.
class Dienst {
  public:
    virtual ~Dienst() = default;

    virtual std::expected<Ich, DienstFehler> ich() = 0;
    virtual std::expected<Seite, DienstFehler> seite_holen(std::int64_t seit) = 0;
    virtual std::expected<Fassung, DienstFehler> fassung_holen(std::string_view id) = 0;
    virtual std::expected<Gespeichert, DienstFehler> baustein_senden(std::string_view id, std::string_view gruppe_id,
                                                                     std::string_view dateiname,
                                                                     std::optional<std::int64_t> basis_fassung,
                                                                     std::string_view inhalt) = 0;
    virtual std::expected<void, DienstFehler> baustein_entfernen(std::string_view id, std::int64_t basis_fassung) = 0;
    virtual std::expected<void, DienstFehler> gruppe_senden(std::string_view id, std::string_view ordnername) = 0;
    virtual std::expected<void, DienstFehler> gruppe_entfernen(std::string_view id) = 0;

  protected:
    Dienst() = default;
    Dienst(const Dienst&) = default;
    Dienst& operator=(const Dienst&) = default;
};

// The sync endpoints. An id goes into the path in its 36-character lower-case form; an id that is no UUID is
// NichtGefunden at once, without a request.

// GET "/api/app/v1/abgleich?seit=" and the position; a negative position is sent as 0.
std::expected<Seite, DienstFehler> seite_holen(DienstVerbindung& verbindung, std::int64_t seit);
// GET "/api/app/v1/bausteine/" and the id.
std::expected<Fassung, DienstFehler> fassung_holen(DienstVerbindung& verbindung, std::string_view id);
// PUT "/api/app/v1/bausteine/" and the id with {"basis_fassung" (null for a snippet new to the service),
// "dateiname", "gruppe_id", "inhalt"}.
std::expected<Gespeichert, DienstFehler> baustein_senden(DienstVerbindung& verbindung, std::string_view id,
                                                         std::string_view gruppe_id, std::string_view dateiname,
                                                         std::optional<std::int64_t> basis_fassung,
                                                         std::string_view inhalt);
// DELETE "/api/app/v1/bausteine/", the id, "?basis_fassung=" and the number. Any successful answer is success.
std::expected<void, DienstFehler> baustein_entfernen(DienstVerbindung& verbindung, std::string_view id,
                                                     std::int64_t basis_fassung);
// PUT "/api/app/v1/gruppen/" and the id with {"ordnername"}. Any successful answer is success.
std::expected<void, DienstFehler> gruppe_senden(DienstVerbindung& verbindung, std::string_view id,
                                                std::string_view ordnername);
// DELETE "/api/app/v1/gruppen/" and the id. Any successful answer is success.
std::expected<void, DienstFehler> gruppe_entfernen(DienstVerbindung& verbindung, std::string_view id);

// The client of the linked device as the sync sees it.
class VerbindungsDienst final : public Dienst {
  public:
    explicit VerbindungsDienst(DienstVerbindung verbindung) : verbindung_(std::move(verbindung)) {}

    DienstVerbindung& verbindung() { return verbindung_; }

    std::expected<Ich, DienstFehler> ich() override;
    std::expected<Seite, DienstFehler> seite_holen(std::int64_t seit) override;
    std::expected<Fassung, DienstFehler> fassung_holen(std::string_view id) override;
    std::expected<Gespeichert, DienstFehler> baustein_senden(std::string_view id, std::string_view gruppe_id,
                                                             std::string_view dateiname,
                                                             std::optional<std::int64_t> basis_fassung,
                                                             std::string_view inhalt) override;
    std::expected<void, DienstFehler> baustein_entfernen(std::string_view id, std::int64_t basis_fassung) override;
    std::expected<void, DienstFehler> gruppe_senden(std::string_view id, std::string_view ordnername) override;
    std::expected<void, DienstFehler> gruppe_entfernen(std::string_view id) override;

  private:
    DienstVerbindung verbindung_;
};

}  // namespace kerbo::app
