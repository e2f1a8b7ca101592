// Runs a built program as a child process with its own environment and working folder, and collects its
// standard output, standard error and exit code; or gives a child's argument and environment lists to a caller that
// starts it itself.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace kerbo::test {

struct Lauf {
    std::string aus;
    std::string fehler;
    int code = -1;  // the exit code; -1 when the child did not exit normally
};

namespace detail {

inline std::string alles_lesen(std::FILE* datei) {
    std::rewind(datei);
    std::string text;
    char puffer[4096];
    while (const std::size_t n = std::fread(puffer, 1, sizeof puffer, datei)) text.append(puffer, n);
    return text;
}

}  // namespace detail

// This process's environment with `umgebung` laid over it (an empty value removes a variable), as NAME=VALUE texts.
inline std::vector<std::string> umgebung_ueberlagert(const std::map<std::string, std::string>& umgebung) {
    std::map<std::string, std::string> env;
    for (char** eintrag = environ; *eintrag != nullptr; ++eintrag) {
        const std::string text = *eintrag;
        const std::size_t gleich = text.find('=');
        if (gleich != std::string::npos) env[text.substr(0, gleich)] = text.substr(gleich + 1);
    }
    for (const auto& [name, wert] : umgebung) {
        if (wert.empty())
            env.erase(name);
        else
            env[name] = wert;
    }
    std::vector<std::string> env_texte;
    for (const auto& [name, wert] : env) env_texte.push_back(name + "=" + wert);
    return env_texte;
}

// A child's argv and envp, with the texts they point into kept alive until execve.
struct Aufruf {
    Aufruf(const std::filesystem::path& programm, const std::vector<std::string>& argumente,
           const std::map<std::string, std::string>& umgebung)
        : argv_texte{programm.string()}, env_texte(umgebung_ueberlagert(umgebung)) {
        argv_texte.insert(argv_texte.end(), argumente.begin(), argumente.end());
        for (std::string& text : argv_texte) argv.push_back(text.data());
        argv.push_back(nullptr);
        for (std::string& text : env_texte) envp.push_back(text.data());
        envp.push_back(nullptr);
    }
    Aufruf(const Aufruf&) = delete;
    Aufruf& operator=(const Aufruf&) = delete;

    std::vector<std::string> argv_texte;
    std::vector<std::string> env_texte;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// The child gets this process's environment with `umgebung` laid over it (an empty value removes a variable).
inline Lauf programm_ausfuehren(const std::filesystem::path& programm, const std::vector<std::string>& argumente,
                                const std::map<std::string, std::string>& umgebung = {},
                                const std::filesystem::path& arbeitsordner = {}) {
    Aufruf aufruf(programm, argumente, umgebung);

    std::FILE* aus = std::tmpfile();
    std::FILE* fehler = std::tmpfile();
    if (aus == nullptr || fehler == nullptr) std::abort();
    std::fflush(nullptr);
    const pid_t kind = ::fork();
    if (kind < 0) std::abort();
    if (kind == 0) {
        ::dup2(::fileno(aus), STDOUT_FILENO);
        ::dup2(::fileno(fehler), STDERR_FILENO);
        if (!arbeitsordner.empty() && ::chdir(arbeitsordner.c_str()) != 0) ::_exit(126);
        ::execve(aufruf.argv[0], aufruf.argv.data(), aufruf.envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
    }
    Lauf lauf;
    lauf.aus = detail::alles_lesen(aus);
    lauf.fehler = detail::alles_lesen(fehler);
    lauf.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::fclose(aus);
    std::fclose(fehler);
    return lauf;
}

// Starts the program without waiting for it, its standard output and error into the file (or inherited when
// empty); the environment as for programm_ausfuehren. The caller ends and reaps the child.
inline pid_t programm_starten(const std::filesystem::path& programm, const std::vector<std::string>& argumente,
                              const std::map<std::string, std::string>& umgebung,
                              const std::filesystem::path& ausgabe = {}) {
    Aufruf aufruf(programm, argumente, umgebung);
    std::fflush(nullptr);
    const pid_t kind = ::fork();
    if (kind < 0) std::abort();
    if (kind == 0) {
        if (!ausgabe.empty()) {
            const int fd = ::open(ausgabe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) ::_exit(126);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        ::execve(aufruf.argv[0], aufruf.argv.data(), aufruf.envp.data());
        ::_exit(127);
    }
    return kind;
}

// What a shell command prints on its standard output.
inline std::string befehl_ausgabe(const std::string& befehl) {
    std::string text;
    std::FILE* rohr = ::popen(befehl.c_str(), "r");
    if (rohr == nullptr) return text;
    char puffer[4096];
    for (std::size_t n; (n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0;) text.append(puffer, n);
    ::pclose(rohr);
    return text;
}

}  // namespace kerbo::test
