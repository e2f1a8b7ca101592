// The memory of a process tree as the kernel shares it out: the PSS of a process and its descendants.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace kerbo::bench {

// The PSS of a process and all its descendants (the web view's processes), in KiB; the number of web processes
// among them into `webprozesse` when given.
inline long pss_kib(pid_t wurzel, int* webprozesse = nullptr) {
    if (webprozesse != nullptr) *webprozesse = 0;
    std::map<pid_t, pid_t> eltern;
    for (const auto& eintrag : std::filesystem::directory_iterator("/proc")) {
        const std::string name = eintrag.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(eintrag.path() / "stat");
        std::string zeile;
        std::getline(stat, zeile);
        const auto ende = zeile.rfind(')');
        if (ende == std::string::npos) continue;
        std::istringstream rest(zeile.substr(ende + 2));
        char zustand = 0;
        pid_t ppid = 0;
        rest >> zustand >> ppid;
        eltern[std::stoi(name)] = ppid;
    }
    long summe = 0;
    for (const auto& [pid, ppid] : eltern) {
        bool nachfahre = false;
        for (pid_t p = pid; p > 1; p = eltern.contains(p) ? eltern[p] : 0) {
            if (p == wurzel) {
                nachfahre = true;
                break;
            }
        }
        if (!nachfahre) continue;
        std::ifstream name("/proc/" + std::to_string(pid) + "/comm");
        std::string kommando;
        std::getline(name, kommando);
        if (webprozesse != nullptr) *webprozesse += kommando.starts_with("WebKitWebProces");
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string z; std::getline(rollup, z);) {
            if (z.starts_with("Pss:")) summe += std::stol(z.substr(4));
        }
    }
    return summe;
}

}  // namespace kerbo::bench
