// Generic credentials named "service:user", with the user as the credential's user name and the secret's UTF-8
// bytes as its blob, kept on this machine for this user across log-ons. In both names "%" and ":" are written as
// "%25" and "%3A", so that no two pairs of names share an entry.
#include "plattform/win32/schluesselbund.hpp"

#include <windows.h>
// Needs the types of windows.h.
#include <wincred.h>

#include <vector>

#include "plattform/win32/text.hpp"

namespace kerbo::plattform::win32 {
namespace {

std::string maskiert(std::string_view name) {
    std::string text;
    for (const char c : name) {
        if (c == '%')
            text += "%25";
        else if (c == ':')
            text += "%3A";
        else
            text += c;
    }
    return text;
}

std::wstring zielname(std::string_view dienst, std::string_view benutzer) {
    return utf16(maskiert(dienst) + ":" + maskiert(benutzer));
}

Schluesselfehler fehler() {
    return GetLastError() == ERROR_NOT_FOUND ? Schluesselfehler::kein_eintrag : Schluesselfehler::gescheitert;
}

class Anmeldeinformationen final : public Schluesselbund {
  public:
    std::expected<std::string, Schluesselfehler> lesen(std::string_view dienst, std::string_view benutzer) override {
        CREDENTIALW* eintrag = nullptr;
        if (CredReadW(zielname(dienst, benutzer).c_str(), CRED_TYPE_GENERIC, 0, &eintrag) == 0)
            return std::unexpected(fehler());
        std::string geheimnis(reinterpret_cast<const char*>(eintrag->CredentialBlob), eintrag->CredentialBlobSize);
        CredFree(eintrag);
        return geheimnis;
    }

    std::expected<void, Schluesselfehler> schreiben(std::string_view dienst, std::string_view benutzer,
                                                    std::string_view geheimnis) override {
        std::wstring ziel = zielname(dienst, benutzer);
        std::wstring name = utf16(benutzer);
        std::vector<BYTE> blob(geheimnis.begin(), geheimnis.end());
        CREDENTIALW eintrag{};
        eintrag.Type = CRED_TYPE_GENERIC;
        eintrag.TargetName = ziel.data();
        eintrag.UserName = name.data();
        eintrag.CredentialBlobSize = static_cast<DWORD>(blob.size());
        eintrag.CredentialBlob = blob.empty() ? nullptr : blob.data();
        eintrag.Persist = CRED_PERSIST_LOCAL_MACHINE;
        if (CredWriteW(&eintrag, 0) == 0) return std::unexpected(Schluesselfehler::gescheitert);
        return {};
    }

    std::expected<void, Schluesselfehler> loeschen(std::string_view dienst, std::string_view benutzer) override {
        if (CredDeleteW(zielname(dienst, benutzer).c_str(), CRED_TYPE_GENERIC, 0) == 0)
            return std::unexpected(fehler());
        return {};
    }
};

}  // namespace

std::shared_ptr<Schluesselbund> windows_schluesselbund() {
    return std::make_shared<Anmeldeinformationen>();
}

}  // namespace kerbo::plattform::win32
