// The floor under loading a base folder, as a whole process: list the group folders, open and read every ".md" file
// of them into memory, nothing else. It links nothing of the program, so its start costs what a plain reader's does.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The entries of a folder that are not hidden, as the listing names them; d_type as it says.
std::vector<std::pair<std::string, unsigned char>> auflisten(int ordner) {
    std::vector<std::pair<std::string, unsigned char>> eintraege;
    const int kopie = ::openat(ordner, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (kopie < 0) return eintraege;
    DIR* liste = ::fdopendir(kopie);
    if (liste == nullptr) {
        ::close(kopie);
        return eintraege;
    }
    while (const dirent* eintrag = ::readdir(liste)) {
        if (eintrag->d_name[0] != '.') eintraege.emplace_back(eintrag->d_name, eintrag->d_type);
    }
    ::closedir(liste);
    return eintraege;
}

std::string lesen(int ordner, const std::string& name) {
    std::string inhalt;
    const int fd = ::openat(ordner, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return inhalt;
    char puffer[65536];
    for (ssize_t n; (n = ::read(fd, puffer, sizeof puffer)) > 0;) inhalt.append(puffer, static_cast<std::size_t>(n));
    ::close(fd);
    return inhalt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kerbo_leseboden BASE_FOLDER\n", stderr);
        return 2;
    }
    const int basis = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (basis < 0) return 1;
    // Kept until the end, as the loader keeps its snippets.
    auto& texte = *new std::vector<std::string>;
    for (const auto& [gruppe, art] : auflisten(basis)) {
        if (art != DT_DIR) continue;
        const int ordner = ::openat(basis, gruppe.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (ordner < 0) continue;
        for (const auto& [name, dateiart] : auflisten(ordner)) {
            if (dateiart == DT_REG && name.ends_with(".md")) texte.push_back(lesen(ordner, name));
        }
        ::close(ordner);
    }
    ::close(basis);
    std::printf("%zu\n", texte.size());
    return 0;
}
