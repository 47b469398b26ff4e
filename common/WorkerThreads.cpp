// SPDX-License-Identifier: MIT
#include "common/WorkerThreads.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace cellweave {
namespace {

// The CPUs of the process's affinity mask (taskset, a container's cpuset), which
// hardware_concurrency does not look at; every CPU of the machine when the mask cannot be read.
int AvailableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

std::optional<int> ParseThreadCount(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    long long value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        value = std::min<long long>(value * 10 + (*c - '0'), MaxWorkerThreads + 1);
    }
    if (value <= 0) return std::nullopt;
    return static_cast<int>(std::min<long long>(value, MaxWorkerThreads));
}

int WorkerThreads() {
    const char* text = std::getenv("CELLWEAVE_THREADS");
    if (const std::optional<int> asked = ParseThreadCount(text)) return *asked;
    const int available = std::min(AvailableCpus(), MaxWorkerThreads);
    // A value that is set but not taken is said once, so that a typing error does not pass for
    // a setting in force.
    if (text != nullptr && *text != '\0') {
        static std::once_flag said;
        std::call_once(said, [&] {
            std::fprintf(stderr,
                         "warning: CELLWEAVE_THREADS=\"%s\" is not a whole number of threads from "
                         "1 to %d; using %d\n",
                         text, MaxWorkerThreads, available);
        });
    }
    return available;
}

void ShareOut(int parts, const std::function<void(int part)>& work) {
    std::vector<std::thread> pool;
    std::vector<int> unstarted;
    for (int part = 1; part < parts; ++part) {
        try {
            pool.emplace_back(work, part);
        } catch (const std::system_error&) {
            unstarted.push_back(part);
        }
    }
    work(0);
    for (const int part : unstarted) work(part);
    for (std::thread& thread : pool) thread.join();
}

} // namespace cellweave
