// A process with the processes it started (the web view's processes of a program), found through /proc, and the
// memory of that tree as the kernel counts it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kerbo::test {

// The process and all its descendants that are alive now.
inline std::vector<pid_t> prozessbaum(pid_t wurzel) {
    std::map<pid_t, pid_t> eltern;
    std::error_code fehler;
    for (const auto& eintrag : std::filesystem::directory_iterator("/proc", fehler)) {
        const std::string name = eintrag.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(eintrag.path() / "stat");
        std::string zeile;
        std::getline(stat, zeile);
        const auto ende = zeile.rfind(')');
        if (ende == std::string::npos || ende + 2 > zeile.size()) continue;
        std::istringstream rest(zeile.substr(ende + 2));
        char zustand = 0;
        pid_t ppid = 0;
        rest >> zustand >> ppid;
        // A process that has ended and waits to be reaped holds no memory.
        if (zustand == 'Z') continue;
        eltern[std::stoi(name)] = ppid;
    }
    std::vector<pid_t> baum;
    for (const auto& [pid, ppid] : eltern) {
        for (pid_t p = pid; p > 1;) {
            if (p == wurzel) {
                baum.push_back(pid);
                break;
            }
            const auto it = eltern.find(p);
            p = it != eltern.end() ? it->second : 0;
        }
    }
    return baum;
}

// The process's command name, as the kernel keeps it (at most 15 characters).
inline std::string kommandoname(pid_t pid) {
    std::ifstream datei("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(datei, name);
    return name;
}

// The web view's processes below the process: web content and network.
inline int webprozesse(pid_t wurzel) {
    int anzahl = 0;
    for (const pid_t pid : prozessbaum(wurzel)) anzahl += kommandoname(pid).starts_with("WebKit");
    return anzahl;
}

struct Baumspeicher {
    long pss_kib = 0;        // the pages shared out among the processes that map them
    long privat_kib = 0;     // pages no other process maps, clean or written (Private_Clean + Private_Dirty)
    long schmutzig_kib = 0;  // of those, the written ones (Private_Dirty)
    int webprozesse = 0;
};

// The memory of the process and its descendants, summed from each one's smaps_rollup.
inline Baumspeicher baumspeicher(pid_t wurzel) {
    Baumspeicher summe;
    for (const pid_t pid : prozessbaum(wurzel)) {
        summe.webprozesse += kommandoname(pid).starts_with("WebKitWebProces");
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string zeile; std::getline(rollup, zeile);) {
            const auto wert = [&](std::string_view name) { return std::stol(zeile.substr(name.size())); };
            if (zeile.starts_with("Pss:")) {
                summe.pss_kib += wert("Pss:");
            } else if (zeile.starts_with("Private_Clean:")) {
                summe.privat_kib += wert("Private_Clean:");
            } else if (zeile.starts_with("Private_Dirty:")) {
                const long kib = wert("Private_Dirty:");
                summe.privat_kib += kib;
                summe.schmutzig_kib += kib;
            }
        }
    }
    return summe;
}

}  // namespace kerbo::test
