// SPDX-License-Identifier: MIT
#include "faults/FailureReport.h"
#include "testing/Sanitizers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cellweave {
namespace {

namespace fs = std::filesystem;

TEST(FailureReport, CreationFailureTexts) {
    EXPECT_EQ(CreationFailureText("", 57),
              "Error in C:\\Cellweave401\\Cellweave401, () at line 57");
    EXPECT_EQ(CreationFailureText("SaveData", 1203),
              "Error in C:\\Cellweave401\\Cellweave401, SaveData() at line 1203");
}

TEST(FailureReport, FaultDescriptions) {
    const struct {
        int signal, code;
        bool stackGuard;
        const char* expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "Invalid memory access"},
        {SIGSEGV, SEGV_ACCERR, true, "Stack overflow"},
        {SIGBUS, BUS_ADRALN, false, "Misaligned data access"},
        {SIGBUS, BUS_ADRERR, false, "Memory page error"},
        {SIGFPE, FPE_INTDIV, false, "Division by zero "},
        {SIGFPE, FPE_INTOVF, false, "Integer overflow"},
        {SIGFPE, FPE_FLTDIV, false, "Division by zero (floating-point)"},
        {SIGFPE, FPE_FLTOVF, false, "Floating-point overflow (exponent to great)"},
        {SIGFPE, FPE_FLTUND, false, "Floating-point underflow (exponent too small)"},
        {SIGFPE, FPE_FLTRES, false, "Inexact floating-point result"},
        {SIGFPE, FPE_FLTINV, false, "Invalid floating-point operation"},
        {SIGFPE, FPE_FLTSUB, false, "Array bounds exceeded"},
        {SIGFPE, 0, false, "Unknown error code"},
        {SIGILL, ILL_ILLOPC, false, "Illegal instruction"},
        {SIGILL, ILL_PRVOPC, false, "Privileged instruction"},
        {SIGTRAP, TRAP_BRKPT, false, "Debugger breakpoint reached"},
        {SIGTRAP, TRAP_TRACE, false, "Single step trap"},
        {SIGABRT, 0, false, "Unknown error code"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FaultDescription(c.signal, c.code, c.stackGuard), c.expected)
            << c.signal << "/" << c.code;
}

volatile int zero = 0;
volatile int seven = 7;
volatile bool deepEnough = false;
volatile int* volatile nowhere = nullptr;

int Recurse(int depth) {
    if (deepEnough) return depth;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

TEST(FailureReport, RealFaultsAreReportedThroughAProcessOfTheirOwn) {
    if (test::UnderAddressSanitizer) GTEST_SKIP() << "the sanitizers handle faults themselves";
    const fs::path folder =
        fs::temp_directory_path() / ("cellweave-fault-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path reporter = folder / "reporter.sh";
    std::ofstream(reporter)
        << "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > \"$(dirname \"$0\")/report.txt\"\n";
    fs::permissions(reporter, fs::perms::owner_all);

    const struct {
        const char* name;
        void (*fault)();
        const char* description;
    } cases[] = {
        {"null write", [] { *nowhere = 1; }, "Invalid memory access"},
        {"integer division", [] { zero = seven / zero; }, "Division by zero "},
        {"stack overflow", [] { zero = Recurse(0); }, "Stack overflow"},
        {"trap", [] { __builtin_trap(); }, "Illegal instruction"},
        // Faults without a description of their own: abort() and an exception nobody caught.
        {"abort", [] { std::abort(); }, "Unknown error code"},
        {"uncaught exception", [] { std::thread([] { throw std::runtime_error("lost"); }).join(); },
         "Unknown error code"},
    };
    const std::string program = ProgramFileName();
    for (const auto& c : cases) {
        fs::remove(folder / "report.txt");
        const pid_t child = fork();
        if (child == 0) {
            InstallFatalFaultHandler(reporter.string());
            CurrentLine.store(4242);
            c.fault();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), FailureExitCode) << c.name;
        std::ifstream in(folder / "report.txt");
        const std::string report((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        EXPECT_EQ(report,
                  program + " Fatal Error|" + c.description + " in Cellweave401 at line 4242")
            << c.name;
    }
    fs::remove_all(folder);
}

// Waits for the child up to the deadline; a child still running then is killed and counts as
// hung.
struct ChildEnd {
    bool hung = true;
    int status = 0;
};
ChildEnd WaitWithDeadline(pid_t child, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    ChildEnd end;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &end.status, WNOHANG) == child) {
            end.hung = false;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &end.status, 0);
    return end;
}

// Runs the fault in a child whose standard error goes to a pipe; returns what it wrote.
std::string StandardErrorOfFault(const char* reporter, ChildEnd* end, void (*prepare)()) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        InstallFatalFaultHandler(reporter);
        CurrentLine.store(4242);
        if (prepare != nullptr) prepare();
        *nowhere = 1;
        _exit(0);
    }
    close(pipeEnds[1]);
    *end = WaitWithDeadline(child, std::chrono::seconds(20));
    std::string written;
    char chunk[256];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) written.append(chunk, n);
    close(pipeEnds[0]);
    return written;
}

TEST(FailureReport, WithoutAHelperTheReportGoesToStandardError) {
    if (test::UnderAddressSanitizer) GTEST_SKIP() << "the sanitizers handle faults themselves";
    const std::string expected =
        ProgramFileName() + " Fatal Error: Invalid memory access in Cellweave401 at line 4242\n";
    for (const char* reporter : {"", "/nonexistent/cellweave-report"}) {
        ChildEnd end;
        EXPECT_EQ(StandardErrorOfFault(reporter, &end, nullptr), expected) << reporter;
        ASSERT_FALSE(end.hung) << reporter;
        ASSERT_TRUE(WIFEXITED(end.status)) << reporter;
        EXPECT_EQ(WEXITSTATUS(end.status), FailureExitCode) << reporter;
    }
}

std::mutex heldByTheFaultingThread;

// A fault while the faulting thread holds a lock that starting a process with fork() needs, as
// a fault inside malloc holds the heap's lock: the fork handler stands in for the C library's
// own, and a second thread keeps the heap busy. The report must still arrive.
TEST(FailureReport, ArrivesWhenTheFaultingThreadHoldsALockThatForkNeeds) {
    if (test::UnderAddressSanitizer) GTEST_SKIP() << "the sanitizers handle faults themselves";
    ChildEnd end;
    // The helper cannot be started, so the report comes on standard error after the attempt.
    const std::string written = StandardErrorOfFault("/nonexistent/cellweave-report", &end, [] {
        pthread_atfork([] { heldByTheFaultingThread.lock(); }, nullptr, nullptr);
        std::thread([] {
            for (;;) std::free(std::malloc(1 + std::rand() % 4096));
        }).detach();
        heldByTheFaultingThread.lock();
    });
    ASSERT_FALSE(end.hung) << "the report hung";
    EXPECT_NE(written.find("Invalid memory access in Cellweave401 at line 4242"), std::string::npos)
        << written;
    ASSERT_TRUE(WIFEXITED(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), FailureExitCode);
}

} // namespace
} // namespace cellweave
