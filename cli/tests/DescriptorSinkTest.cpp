// SPDX-License-Identifier: MIT
#include "cli/DescriptorSink.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace cellweave {
namespace {

TEST(DescriptorSink, FailuresCarryTheSystemsReason) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const struct {
        const char* what;
        int fd;
        const char* reason;
    } cases[] = {
        {"reader gone", ends[1], "Cannot write the image to standard output: Broken pipe"},
        {"closed descriptor", 1000,
         "Cannot write the image to standard output: Bad file descriptor"},
    };
    const char bytes[] = "\x89PNG";
    for (const auto& c : cases) {
        DescriptorSink sink(c.fd);
        const Status status = sink.Write(bytes, sizeof bytes);
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.Error(), c.reason) << c.what;
    }
    std::signal(SIGPIPE, previous);
    close(ends[1]);
}

} // namespace
} // namespace cellweave
