// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <string>

namespace cellweave {

// The source line the program is at, for the fault report. Commands mark it where they start and
// at the steps that can fault (CELLWEAVE_MARK_LINE()); a fault reports the last mark.
extern std::atomic<int> CurrentLine;
#define CELLWEAVE_MARK_LINE() (::cellweave::CurrentLine.store(__LINE__, std::memory_order_relaxed))

// Exit code after a failure report, so that whoever started the program does not take it for a
// normal end.
inline constexpr int FailureExitCode = 1;

// "Error in C:\Cellweave401\Cellweave401, <procedure>() at line <line>"; the start-up code has an
// empty procedure name.
std::string CreationFailureText(const std::string& procedure, int line);

// The description of a fault from its signal and si_code, e.g. "Invalid memory access";
// "Unknown error code" for anything without one. Safe in a signal handler (returns a literal).
// faultAddressOnStackGuard marks a SIGSEGV just below the stack: a stack overflow.
const char* FaultDescription(int signal, int code, bool faultAddressOnStackGuard = false);

// The running program's file name without its folder, e.g. "cellweave".
std::string ProgramFileName();

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and SIGABRT (abort() and
// uncaught exceptions), on an alternate signal stack so that a stack overflow is reported too.
// On a fault it shows the report by running reporterPath with two arguments, the title
// ("<program> Fatal Error") and the text, waits for it to end (30 seconds at most) and ends the
// process with FailureExitCode. With an empty reporterPath, or when the helper cannot be started
// or fails, the report goes to standard error as "<title>: <text>". Nothing in the handler
// allocates or takes a lock: the report must work when the heap is what got corrupted.
void InstallFatalFaultHandler(const std::string& reporterPath);

// Restores the default handling (EndProgram removes the handler before the process ends).
void RemoveFatalFaultHandler();

} // namespace cellweave
