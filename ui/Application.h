// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "ui/CommandContext.h"
#include "ui/ControlId.h"
#include "ui/MapWindow.h"
#include "ui/OutputCommands.h"
#include "ui/Platform.h"
#include "ui/SettingsCommands.h"
#include "ui/SwatchCommands.h"
#include "ui/WindowReporter.h"
#include "ui/Windows.h"

#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace cellweave {

// The desktop program: its windows, and the dispatcher from control events to the commands.
// Every control event goes through one table from control identity to handler.
class Application : public QObject {
  public:
    // endProgram is how the program ends, with exit code 0 after the quit question is answered
    // Yes and FailureExitCode after a failure report; the app passes one that leaves the event
    // loop with that code.
    using EndHandler = std::function<void(int exitCode)>;
    Application(Platform& platform, EndHandler endProgram);
    ~Application() override;

    // Swatches, windows and the default settings; afterwards the event loop takes over.
    void Start();
    bool Ended() const { return ended_; }
    int ExitCode() const { return exitCode_; }

    // How the swatch images are made; tests replace it to see a creation failure reported.
    void SetSwatchFactory(SwatchCommands::ImageFactory factory) {
        swatchFactory_ = std::move(factory);
    }
    // Where the installed help document is looked for after the current folder: the folder of
    // the program's executable.
    void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

    void ConfirmQuit();
    void OpenHelp();
    // Shows the map window, with the picture when one is named.
    void ShowMap(const std::string& picturePath = {});
    MapWindow* Map() { return map_.get(); }

    AppWindows& Windows() { return *windows_; }
    SettingsCommands& Settings() { return settings_; }
    SwatchCommands& Swatches() { return swatches_; }
    OutputCommands& Output() { return output_; }
    RenderReporter& Reporter() { return reporter_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildHandlers();
    void BuildMap();
    void ConnectControls();
    void ConnectShortcuts();
    void Dispatch(ControlId id);
    void EndProgram(int exitCode);
    void ReportCreationFailure(const char* procedure, int line);

    EndHandler endProgram_;
    SwatchCommands::ImageFactory swatchFactory_;
    std::string programFolder_;
    CommandContext context_;
    WindowReporter reporter_;
    SwatchCommands swatches_;
    SettingsCommands settings_;
    OutputCommands output_;
    std::unique_ptr<AppWindows> windows_;
    std::unique_ptr<MapWindow> map_;

    std::map<ControlId, std::function<void()>> handlers_;
    std::deque<ControlId> pending_;
    bool busy_ = false;
    bool ended_ = false;
    int exitCode_ = 0;
};

} // namespace cellweave
