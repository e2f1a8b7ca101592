// The tests on the X11 desktop run each test process on a virtual desktop of its own, so tests run side by side
// and a changed layout never reaches another test: without one, the process starts itself again inside
// scripts/desktop. Listing the tests needs no desktop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    bool nur_liste = false;
    for (int i = 1; i < argc; ++i) nur_liste = nur_liste || std::string_view(argv[i]) == "--gtest_list_tests";
    if (!nur_liste && std::getenv("KERBO_X11_DESKTOP") == nullptr) {
        ::setenv("KERBO_X11_DESKTOP", "1", 1);
        std::vector<std::string> teile = {"/bin/bash", KERBO_DESKTOP_SKRIPT,
                                          std::filesystem::read_symlink("/proc/self/exe").string()};
        for (int i = 1; i < argc; ++i) teile.emplace_back(argv[i]);
        std::vector<char*> args;
        for (std::string& t : teile) args.push_back(t.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        return 127;
    }
    // A child that has ended (a program quit from its own menu) closes its input: telling it to quit then fails with
    // an error instead of ending the test process.
    std::signal(SIGPIPE, SIG_IGN);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
