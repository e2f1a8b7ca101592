// Named pipes where a file is expected, and a guard for code that must never wait on one: reading a pipe waits
// for a writer, and a reader caught there would hold its thread for good.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <utility>

namespace kerbo::test {

// A named pipe at `pfad` in place of whatever stood there.
inline ::testing::AssertionResult rohr_anlegen(const std::filesystem::path& pfad) {
    std::error_code fehler;
    std::filesystem::remove(pfad, fehler);
    if (::mkfifo(pfad.c_str(), 0600) != 0) return ::testing::AssertionFailure() << "mkfifo " << pfad;
    return ::testing::AssertionSuccess();
}

// Runs `lauf` on a thread of its own. When it has not ended after a few seconds it is waiting on the pipe: a writer
// then opens and closes the pipe until the reader has seen the pipe's end and gone on, and the wait is reported.
template <typename Lauf>
::testing::AssertionResult ohne_warten(const std::filesystem::path& rohr, Lauf&& lauf) {
    std::promise<void> fertig;
    std::future<void> ende = fertig.get_future();
    std::thread faden([&] {
        lauf();
        fertig.set_value();
    });
    if (ende.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        faden.join();
        return ::testing::AssertionSuccess();
    }
    for (int versuch = 0; ende.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++versuch) {
        if (versuch == 100) {
            std::fputs("a reader could not be released from a pipe\n", stderr);
            std::abort();
        }
        const int fd = ::open(rohr.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    faden.join();
    return ::testing::AssertionFailure() << "waited on the pipe " << rohr;
}

}  // namespace kerbo::test
