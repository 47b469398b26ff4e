// SPDX-License-Identifier: MIT
#include "common/DescriptorWrite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace cellweave {
namespace {

std::atomic<int> alarms{0};
extern "C" void CountAlarm(int) {
    alarms.fetch_add(1);
}

// A reader slower than the writer and a timer interrupting the writer every millisecond: the
// pipe takes part of a write, or none before a signal, and every byte must still arrive in order.
TEST(WriteFully, DeliversEverythingThroughShortAndInterruptedWrites) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string sent(4 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 251);

    // The reader thread must not take the signals, or its reads would be the ones cut short.
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
    std::string received;
    std::thread reader([&] {
        char chunk[8192];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
            received.append(chunk, static_cast<std::size_t>(n));
            usleep(50);
        }
    });
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);

    struct sigaction action {};
    action.sa_handler = CountAlarm; // no SA_RESTART: write returns early
    struct sigaction previous {};
    sigaction(SIGALRM, &action, &previous);
    const itimerval every{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every, nullptr);

    const int error = WriteFully(ends[1], sent.data(), sent.size());

    const itimerval stop{};
    setitimer(ITIMER_REAL, &stop, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    close(ends[1]);
    reader.join();
    close(ends[0]);

    EXPECT_EQ(error, 0);
    EXPECT_GT(alarms.load(), 0); // the writes were interrupted
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

TEST(WriteFully, ReturnsTheErrnoOfTheFailedWrite) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const char bytes[] = "\x89PNG";
    EXPECT_EQ(WriteFully(ends[1], bytes, sizeof bytes), EPIPE);
    EXPECT_EQ(WriteFully(1000, bytes, sizeof bytes), EBADF);
    std::signal(SIGPIPE, previous);
    close(ends[1]);
}

} // namespace
} // namespace cellweave
