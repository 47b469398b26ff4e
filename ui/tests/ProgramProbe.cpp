// SPDX-License-Identifier: MIT
// The desktop program's start-up and end with test-only triggers, which the shipped program does
// not have: CELLWEAVE_PROBE names what to do, CELLWEAVE_PROBE_LOG receives the message boxes and
// CELLWEAVE_PROBE_REPORTER replaces the report helper. Each marked line is printed first, so the
// test knows which line a report must name.
#include "faults/FailureReport.h"
#include "ui/Application.h"
#include "ui/ProgramMain.h"
#include "ui/QtPlatform.h"

#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace cellweave;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Message boxes go to the log instead of the screen; the quit question is answered Yes.
class RecordingPlatform : public QtPlatform {
  public:
    MessageAnswer ShowMessage(const std::string& title, const std::string& text,
                              MessageButtons buttons) override {
        std::ofstream(Env("CELLWEAVE_PROBE_LOG"), std::ios::app) << title << '\n' << text << '\n';
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
    }
};

void PrintMark(int line) {
    std::printf("marked line %d\n", line);
    std::fflush(stdout);
}

volatile int seven = 7; // not a constant 1, which GCC divides by comparing, without a divide
volatile int zero = 0;
volatile int* volatile nowhere = nullptr;

[[gnu::noinline]] int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    // the depth never comes back to -1 before the stack is gone; the test only hides that from
    // the compiler's warning about endless recursion
    return depth == -1 ? 0 : Recurse(depth + 1) + frame[0];
}

void Fault(const std::string& kind) {
    if (kind == "segv") {
        CELLWEAVE_MARK_LINE();
        PrintMark(__LINE__ - 1);
        *nowhere = 1;
    } else if (kind == "divide") {
        CELLWEAVE_MARK_LINE();
        PrintMark(__LINE__ - 1);
        std::printf("%d\n", seven / zero);
    } else if (kind == "stack") {
        CELLWEAVE_MARK_LINE();
        PrintMark(__LINE__ - 1);
        std::printf("%d\n", Recurse(0));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string probe = Env("CELLWEAVE_PROBE");
    RecordingPlatform platform;
    ProgramHooks hooks;
    hooks.ReporterPath = Env("CELLWEAVE_PROBE_REPORTER");
    hooks.Platform = &platform;
    if (probe == "swatch") {
        hooks.BeforeStart = [](Application& app) {
            app.SetSwatchFactory(
                [calls = 0](std::int64_t w, std::int64_t h, PixelFormat format) mutable {
                    return ++calls == 3 ? nullptr : CreateRasterImage(w, h, format);
                });
        };
    }
    hooks.AfterStart = [probe](Application& app) {
        QTimer::singleShot(0, [probe, &app] {
            if (probe == "quit") {
                app.Windows().ExitButton->click();
            } else {
                Fault(probe);
            }
        });
    };
    return RunProgram(argc, argv, hooks);
}
