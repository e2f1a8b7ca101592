// Reads a page's message: its kind, then the members that kind needs, each of the type the bridge sends.
#include "app/huelle/botschaft.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "kern/json_voll.hpp"

namespace kerbo::app {

namespace {

constexpr std::array<std::pair<std::string_view, Seitenvorgang>, 5> vorgaenge{{
    {"verbergen", Seitenvorgang::verbergen},
    {"schliessen", Seitenvorgang::schliessen},
    {"fokussieren", Seitenvorgang::fokussieren},
    {"ziehen", Seitenvorgang::ziehen},
    {"bereit", Seitenvorgang::bereit},
}};

const kern::Json* text_an(const kern::Json& n, const char* schluessel) {
    const auto it = n.find(schluessel);
    return it != n.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

std::expected<Seitenbotschaft, std::string> seitenbotschaft_lesen(const kern::Json& n) {
    const std::unexpected<std::string> unlesbar("malformed message");
    if (!n.is_object()) return unlesbar;
    const kern::Json* art = text_an(n, "art");
    if (art == nullptr) return unlesbar;
    if (*art == "fenster") {
        const kern::Json* vorgang = text_an(n, "vorgang");
        if (vorgang == nullptr) return unlesbar;
        const std::string& name = vorgang->get_ref<const std::string&>();
        for (const auto& [wort, v] : vorgaenge)
            if (name == wort) return v;
        return std::unexpected("unknown window operation " + name);
    }
    if (*art != "befehl") return unlesbar;
    const kern::Json* name = text_an(n, "name");
    if (name == nullptr) return unlesbar;
    // The bridge always sends the arguments as text; a message without them asks with none.
    std::string args = "{}";
    if (const auto it = n.find("args"); it != n.end()) {
        if (!it->is_string()) return unlesbar;
        args = it->get<std::string>();
    }
    return Seitenaufruf{name->get<std::string>(), std::move(args)};
}

}  // namespace kerbo::app
