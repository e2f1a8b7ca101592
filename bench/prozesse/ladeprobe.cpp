// A process that loads one base folder and ends: the load as a whole process, timed from outside by its parent.
#include <cstdio>

#include "kern/basis.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kerbo_ladeprobe BASE_FOLDER\n", stderr);
        return 2;
    }
    // Kept until the end, as the plain reader keeps its texts: both processes are timed for reading, and the
    // system takes back their memory at once.
    const auto* inhalt = new kerbo::kern::Basisinhalt(kerbo::kern::basisordner_laden(argv[1]));
    // The count is printed so that nothing of the load can be left out.
    std::printf("%zu\n", inhalt->bausteine.size());
    return inhalt->fehler ? 1 : 0;
}
