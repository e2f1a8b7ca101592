// The autostart folder under the user's configuration folder: a desktop entry whose command is the program's own
// path, quoted so that the session runs that one file whatever characters its path holds.
#include "plattform/linux/autostart.hpp"

#include <glib.h>

#include <string>
#include <system_error>

namespace kerbo::plattform {
namespace {

// The path as one word of the entry's command line: in double quotes with the shell's special characters escaped,
// then the key file's own escape of the backslash, and a percent sign doubled so that it is no field code.
std::string befehlszeile(const std::string& programm) {
    std::string zitiert = "\"";
    for (const char c : programm) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') zitiert += '\\';
        zitiert += c;
    }
    zitiert += '"';
    std::string zeile;
    for (const char c : zitiert) {
        if (c == '\\')
            zeile += "\\\\";
        else if (c == '%')
            zeile += "%%";
        else
            zeile += c;
    }
    return zeile;
}

class Sitzungseintrag final : public Autostart {
  public:
    explicit Sitzungseintrag(std::string name) : name_(std::move(name)) {}

    std::expected<void, std::string> eintragen(const std::filesystem::path& programm) override {
        const std::filesystem::path ordner = autostartordner();
        std::error_code fehler;
        std::filesystem::create_directories(ordner, fehler);
        if (fehler) return std::unexpected(fehler.message());
        const std::string inhalt = "[Desktop Entry]\nType=Application\nName=" + name_ +
                                   "\nExec=" + befehlszeile(programm.string()) + "\nX-GNOME-Autostart-enabled=true\n";
        GError* gfehler = nullptr;
        const std::filesystem::path datei = ordner / (name_ + ".desktop");
        if (!g_file_set_contents(datei.c_str(), inhalt.c_str(), static_cast<gssize>(inhalt.size()), &gfehler)) {
            std::string text = gfehler->message;
            g_clear_error(&gfehler);
            return std::unexpected(text);
        }
        return {};
    }

    std::expected<void, std::string> entfernen() override {
        std::error_code fehler;
        std::filesystem::remove(autostartordner() / (name_ + ".desktop"), fehler);
        if (fehler) return std::unexpected(fehler.message());
        return {};
    }

  private:
    static std::filesystem::path autostartordner() {
        return std::filesystem::path(g_get_user_config_dir()) / "autostart";
    }

    std::string name_;
};

}  // namespace

std::shared_ptr<Autostart> sitzungs_autostart(std::string_view eintragsname) {
    return std::make_shared<Sitzungseintrag>(std::string(eintragsname));
}

}  // namespace kerbo::plattform
