#include "faults/FailureReport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif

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
    if (UnderSanitizer) GTEST_SKIP() << "the sanitizers handle faults themselves";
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

} // namespace
} // namespace cellweave
