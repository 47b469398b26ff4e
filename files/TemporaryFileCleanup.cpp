// SPDX-License-Identifier: MIT
#include "files/TemporaryFileCleanup.h"
#include "files/TemporaryFileRegistry_p.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cellweave {
namespace {

// A signal handler may only touch lock-free atomics and plain data published through them.
static_assert(std::atomic<int>::is_always_lock_free);

enum SlotState : int { Free, Filling, Ready };

struct Slot {
    std::atomic<int> state{Free};
    int folderFd = -1;
    char name[NAME_MAX + 1] = {};
};

// More than a program has writers open at once: the settings file and one image.
constexpr int SlotCount = 16;
Slot slots[SlotCount];

extern "C" void RemoveTemporaryFilesAndExit(int signal) {
    RemoveRegisteredTemporaryFiles();
    _exit(128 + signal);
}

} // namespace

int RegisterTemporaryFile(int folderFd, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Filling)) continue;
        slots[i].folderFd = folderFd;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].state.store(Ready, std::memory_order_release);
        return i;
    }
    return -1;
}

void UnregisterTemporaryFile(int slot) {
    if (slot >= 0 && slot < SlotCount) slots[slot].state.store(Free, std::memory_order_release);
}

void RemoveRegisteredTemporaryFiles() {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == Ready) {
            unlinkat(slot.folderFd, slot.name, 0);
        }
    }
}

void InstallTemporaryFileCleanup() {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndExit;
    sigemptyset(&action.sa_mask);
    // A second signal during the clean-up would end the process before every file is removed.
    for (int signal : signals) sigaddset(&action.sa_mask, signal);
    for (int signal : signals) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

} // namespace cellweave
