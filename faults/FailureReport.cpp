// SPDX-License-Identifier: MIT
#include "faults/FailureReport.h"

#include "common/ProgramPath.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cellweave {

std::atomic<int> CurrentLine{0};

namespace {

constexpr const char* SourceFile = "C:\\Cellweave401\\Cellweave401";
constexpr const char* SourceFilePart = "Cellweave401";
// SIGABRT covers abort() and an exception nobody caught: std::terminate ends in abort().
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// How long the handler waits for the report helper before it ends the process anyway; the
// helper's box stays on screen.
constexpr long ReporterWaitMilliseconds = 30'000;

// Everything the handler needs, prepared when it is installed: a faulting process may hold the
// heap's lock or have a broken heap, so the handler allocates nothing and takes no lock.
char reporterPath[4096];
// A copy of the environment for the helper (it needs DISPLAY and the like), made at
// installation because the live one may be changed, or be what got corrupted.
char environmentText[32 * 1024];
char* environment[512];
std::uintptr_t stackTop = 0;
std::uintptr_t stackLimitBytes = 0;
alignas(16) char alternateStack[1 << 16];

// Appends to a fixed buffer; what does not fit is cut off.
struct FixedText {
    char text[1024];
    std::size_t length = 0;
    void Add(const char* s) {
        while (*s != '\0' && length + 1 < sizeof text) text[length++] = *s++;
        text[length] = '\0';
    }
    void AddNumber(long value) {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        unsigned long v =
            negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative) digits[n++] = '-';
        char reversed[24];
        for (int i = 0; i < n; ++i) reversed[i] = digits[n - 1 - i];
        reversed[n] = '\0';
        Add(reversed);
    }
};

// The file name of the running program, from the system, without allocating.
void AddProgramFileName(FixedText& out) {
    char path[4096];
    if (ReadProgramPath(path, sizeof path) == 0) {
        out.Add("cellweave");
        return;
    }
    const char* slash = std::strrchr(path, '/');
    out.Add(slash != nullptr ? slash + 1 : path);
}

bool OnStackGuard(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    // The stack grows down from stackTop; a fault within its limit and a little below it is an
    // overflow.
    constexpr std::uintptr_t Slack = 1 << 20;
    return stackTop != 0 && a < stackTop && stackTop - a <= stackLimitBytes + Slack;
}

void WriteReportToStandardError(const FixedText& title, const FixedText& text) {
    FixedText line;
    line.Add(title.text);
    line.Add(": ");
    line.Add(text.text);
    line.Add("\n");
    const ssize_t ignored = write(STDERR_FILENO, line.text, line.length);
    (void)ignored;
}

// Starts the helper with _Fork, which unlike fork runs no fork handlers and takes none of the
// C library's locks (a fault inside malloc holds the heap's), and waits a bounded time for it.
// False when there is no helper, it could not be started, or it did not end well in time.
bool ShowReportInHelper(char* title, char* text) {
    if (reporterPath[0] == '\0') return false;
    const pid_t child = _Fork();
    if (child < 0) return false;
    if (child == 0) {
        char* const argv[] = {reporterPath, title, text, nullptr};
        execve(reporterPath, argv, environment);
        _exit(127);
    }
    const timespec tick{0, 10'000'000};
    for (long waited = 0; waited < ReporterWaitMilliseconds; waited += 10) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR) return false;
        nanosleep(&tick, nullptr);
    }
    return false;
}

void CopyEnvironment() {
    std::size_t used = 0;
    std::size_t count = 0;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::size_t length = std::strlen(*entry) + 1;
        if (count + 1 >= std::size(environment) || used + length > sizeof environmentText) break;
        std::memcpy(environmentText + used, *entry, length);
        environment[count++] = environmentText + used;
        used += length;
    }
    environment[count] = nullptr;
}

void FatalFaultHandler(int signal, siginfo_t* info, void*) {
    FixedText title;
    AddProgramFileName(title);
    title.Add(" Fatal Error");
    FixedText text;
    text.Add(FaultDescription(signal, info != nullptr ? info->si_code : 0,
                              signal == SIGSEGV && info != nullptr && OnStackGuard(info->si_addr)));
    text.Add(" in ");
    text.Add(SourceFilePart);
    text.Add(" at line ");
    text.AddNumber(CurrentLine.load(std::memory_order_relaxed));

    // The message box runs in a process of its own: nothing of this one, its heap included, can
    // be trusted any more.
    if (!ShowReportInHelper(title.text, text.text)) WriteReportToStandardError(title, text);
    _exit(FailureExitCode);
}

} // namespace

std::string CreationFailureText(const std::string& procedure, int line) {
    return std::string("Error in ") + SourceFile + ", " + procedure + "() at line " +
           std::to_string(line);
}

const char* FaultDescription(int signal, int code, bool faultAddressOnStackGuard) {
    switch (signal) {
    case SIGSEGV:
        return faultAddressOnStackGuard ? "Stack overflow" : "Invalid memory access";
    case SIGBUS:
        return code == BUS_ADRALN ? "Misaligned data access" : "Memory page error";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return "Division by zero ";
        case FPE_INTOVF:
            return "Integer overflow";
        case FPE_FLTDIV:
            return "Division by zero (floating-point)";
        case FPE_FLTOVF:
            return "Floating-point overflow (exponent to great)";
        case FPE_FLTUND:
            return "Floating-point underflow (exponent too small)";
        case FPE_FLTRES:
            return "Inexact floating-point result";
        case FPE_FLTINV:
            return "Invalid floating-point operation";
        case FPE_FLTSUB:
            return "Array bounds exceeded";
        default:
            return "Unknown error code";
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? "Privileged instruction"
                                                        : "Illegal instruction";
    case SIGTRAP:
        return code == TRAP_TRACE ? "Single step trap" : "Debugger breakpoint reached";
    default:
        return "Unknown error code";
    }
}

std::string ProgramFileName() {
    FixedText name;
    AddProgramFileName(name);
    return name.text;
}

void InstallFatalFaultHandler(const std::string& reporter) {
    std::strncpy(reporterPath, reporter.c_str(), sizeof reporterPath - 1);
    CopyEnvironment();
    int local = 0;
    stackTop = reinterpret_cast<std::uintptr_t>(&local);
    rlimit limit{};
    stackLimitBytes = getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                          ? static_cast<std::uintptr_t>(limit.rlim_cur)
                          : std::uintptr_t{8} << 20;

    stack_t alternate{};
    alternate.ss_sp = alternateStack;
    alternate.ss_size = sizeof alternateStack;
    sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    action.sa_sigaction = FatalFaultHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : FaultSignals) sigaction(signal, &action, nullptr);
}

void RemoveFatalFaultHandler() {
    for (int signal : FaultSignals) std::signal(signal, SIG_DFL);
}

} // namespace cellweave
