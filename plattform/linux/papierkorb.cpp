// The recycle bin through GIO, which follows the freedesktop.org trash rules (home trash or the volume's).
#include "plattform/papierkorb.hpp"

#include <gio/gio.h>

namespace kerbo::plattform {

std::expected<void, std::string> in_den_papierkorb(const std::vector<std::filesystem::path>& pfade) {
    for (const auto& pfad : pfade) {
        GFile* datei = g_file_new_for_path(pfad.c_str());
        GError* fehler = nullptr;
        const bool ok = g_file_trash(datei, nullptr, &fehler);
        g_object_unref(datei);
        if (!ok) {
            std::string text = fehler != nullptr ? fehler->message : "trash failed";
            g_clear_error(&fehler);
            return std::unexpected(std::move(text));
        }
    }
    return {};
}

}  // namespace kerbo::plattform
