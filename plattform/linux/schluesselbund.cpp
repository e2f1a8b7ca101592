// Entries of one schema of our own, found by the attributes "dienst" and "benutzer", stored in the default
// collection (the login keyring), with the secret as text.
#include "plattform/linux/schluesselbund.hpp"

#include <libsecret/secret.h>

#include <string>

namespace kerbo::plattform {
namespace {

const SecretSchema* schema() {
    static const SecretSchema wert = [] {
        SecretSchema schema{};
        schema.name = "ch.kerbo.Schluesselbund";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0].name = "dienst";
        schema.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        schema.attributes[1].name = "benutzer";
        schema.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return schema;
    }();
    return &wert;
}

// The Secret Service's attributes and text secrets are UTF-8 without NUL; anything else could not come back
// unchanged, so it is refused before it reaches the store.
bool speicherbar(std::string_view text) {
    return text.find('\0') == std::string_view::npos &&
           g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

class Geheimdienst final : public Schluesselbund {
  public:
    std::expected<std::string, Schluesselfehler> lesen(std::string_view dienst, std::string_view benutzer) override {
        if (!speicherbar(dienst) || !speicherbar(benutzer)) return std::unexpected(Schluesselfehler::gescheitert);
        const std::string d(dienst), b(benutzer);
        GError* fehler = nullptr;
        gchar* geheimnis = secret_password_lookup_sync(schema(), nullptr, &fehler, "dienst", d.c_str(), "benutzer",
                                                       b.c_str(), nullptr);
        if (fehler != nullptr) {
            g_error_free(fehler);
            return std::unexpected(Schluesselfehler::gescheitert);
        }
        if (geheimnis == nullptr) return std::unexpected(Schluesselfehler::kein_eintrag);
        std::string text(geheimnis);
        secret_password_free(geheimnis);
        return text;
    }

    std::expected<void, Schluesselfehler> schreiben(std::string_view dienst, std::string_view benutzer,
                                                    std::string_view geheimnis) override {
        if (!speicherbar(dienst) || !speicherbar(benutzer) || !speicherbar(geheimnis)) {
            return std::unexpected(Schluesselfehler::gescheitert);
        }
        const std::string d(dienst), b(benutzer), g(geheimnis);
        const std::string bezeichnung = d + " (" + b + ")";
        GError* fehler = nullptr;
        const gboolean gespeichert =
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, bezeichnung.c_str(), g.c_str(), nullptr,
                                       &fehler, "dienst", d.c_str(), "benutzer", b.c_str(), nullptr);
        if (fehler != nullptr) g_error_free(fehler);
        if (!gespeichert) return std::unexpected(Schluesselfehler::gescheitert);
        return {};
    }

    std::expected<void, Schluesselfehler> loeschen(std::string_view dienst, std::string_view benutzer) override {
        if (!speicherbar(dienst) || !speicherbar(benutzer)) return std::unexpected(Schluesselfehler::gescheitert);
        const std::string d(dienst), b(benutzer);
        GError* fehler = nullptr;
        const gboolean geloescht =
            secret_password_clear_sync(schema(), nullptr, &fehler, "dienst", d.c_str(), "benutzer", b.c_str(), nullptr);
        if (fehler != nullptr) {
            g_error_free(fehler);
            return std::unexpected(Schluesselfehler::gescheitert);
        }
        if (!geloescht) return std::unexpected(Schluesselfehler::kein_eintrag);
        return {};
    }
};

}  // namespace

std::shared_ptr<Schluesselbund> geheimdienst_schluesselbund() {
    return std::make_shared<Geheimdienst>();
}

}  // namespace kerbo::plattform
