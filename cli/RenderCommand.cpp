// SPDX-License-Identifier: MIT
// cellweave-render: renders a hex grid from a settings file, the defaults and the options given,
// without any window.
#include "canvas/FontHandle.h"
#include "cli/CommandLine.h"
#include "cli/DescriptorSink.h"
#include "cli/PosterOutput.h"
#include "cli/VectorOutput.h"
#include "faults/FailureReport.h"
#include "files/AtomicFileWriter.h"
#include "files/TemporaryFileCleanup.h"
#include "output/BmpWriter.h"
#include "output/PngWriter.h"
#include "render/HexGeometry.h"
#include "render/HexGrid.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsFile.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace cellweave;

namespace {

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

void SayError(const std::string& message) {
    std::fprintf(stderr, "cellweave-render: %s\n", message.c_str());
}

bool WantsImage(const CommandOptions& options) {
    return options.OutputGiven || (!options.SaveSettingsPath && !options.ShowSettings);
}

// "-", or a name for the same file, such as /dev/stdout or a terminal's device.
bool ImageToStandardOutput(const CommandOptions& options) {
    if (!WantsImage(options)) return false;
    if (options.OutputPath == StandardOutputName) return true;
    struct stat output {
    }, standard{};
    return stat(options.OutputPath.c_str(), &output) == 0 && fstat(STDOUT_FILENO, &standard) == 0 &&
           output.st_dev == standard.st_dev && output.st_ino == standard.st_ino;
}

// Informational lines: on standard output, unless the image goes there; none when quiet.
class Messages {
  public:
    explicit Messages(const CommandOptions& options)
        : stream_(ImageToStandardOutput(options) ? stderr : stdout), quiet_(options.Quiet) {}
    void Line(const std::string& text) const {
        if (quiet_) return;
        std::fprintf(stream_, "%s\n", text.c_str());
        std::fflush(stream_);
    }
    std::FILE* Stream() const { return stream_; }

  private:
    std::FILE* stream_;
    bool quiet_;
};

// A one-line bar on standard error, redrawn in place; only on a terminal and when not quiet.
class ProgressLine {
  public:
    explicit ProgressLine(bool enabled) : enabled_(enabled) {}
    void Show(const char* what, int percent) {
        if (!enabled_) return;
        percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        if (std::string_view(what) == last_ && percent == lastPercent_) return;
        last_ = what, lastPercent_ = percent;
        constexpr int Width = 40;
        const int filled = percent * Width / 100;
        std::fprintf(stderr, "\r%-10s [%.*s%*s] %3d%%", what, filled,
                     "########################################", Width - filled, "", percent);
        std::fflush(stderr);
        shown_ = true;
    }
    void End() {
        if (shown_) std::fputc('\n', stderr);
        shown_ = false;
    }

  private:
    bool enabled_;
    bool shown_ = false;
    std::string last_;
    int lastPercent_ = -1;
};

class TerminalReporter : public RenderReporter {
  public:
    TerminalReporter(ProgressLine& progress, const Messages& messages)
        : progress_(progress), messages_(messages) {}
    void ShowSizeText(const std::string& text) override { messages_.Line(text); }
    void ShowError(const std::string& message) override {
        progress_.End();
        SayError(message);
    }
    void ShowProgress() override { progress_.Show("Rendering", 0); }
    void SetProgress(int value) override { progress_.Show("Rendering", value); }
    void HideProgress() override { progress_.End(); }
    void ReportCreationFailure(const char* procedure, int line) override {
        progress_.End();
        std::fprintf(stderr, "cellweave-render: internal failure in %s() at line %d\n", procedure,
                     line);
    }

  private:
    ProgressLine& progress_;
    const Messages& messages_;
};

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return path;
    std::string dir = buffer;
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + path;
}

bool IsVector(ImageFormat format) {
    return format == ImageFormat::Svg || format == ImageFormat::Pdf;
}

// What the output asks for that this run cannot give, found before any work is done.
std::optional<std::string> RefusedOutput(const CommandOptions& options) {
    if (!WantsImage(options)) return std::nullopt;
    if (IsVector(options.Format)) {
        const std::string kind = options.Format == ImageFormat::Svg ? "svg" : "pdf";
        if (!WriteVectorOutputTakes(options.OutputPath)) {
            return "SVG and PDF output needs a file name ending in ." + kind;
        }
    }
    if (ImageToStandardOutput(options) && isatty(STDOUT_FILENO)) {
        return "will not write image data to a terminal; redirect standard output or use "
               "-o FILE";
    }
    return std::nullopt;
}

Result<SettingsFile> LoadSettings(const CommandOptions& options) {
    if (!options.SettingsPath) return MakeSettingsFile(DefaultSettings);
    const std::string& path = *options.SettingsPath;
    // Settings files are about a kilobyte; what is no settings file is refused after a megabyte.
    const Result<std::string> bytes = ReadSettingsFileBytes(path, 1 << 20);
    if (!bytes)
        return Result<SettingsFile>::Failure("cannot read the settings file: " + bytes.Error());
    if (const std::optional<SettingsLineFault> fault = FindFirstBadSettingsLine(*bytes)) {
        return Result<SettingsFile>::Failure("\"" + path +
                                             "\" is not a settings file: " + fault->Problem);
    }
    return ParseSettingsFile(*bytes);
}

std::shared_ptr<const FontHandle> NumberFont(const GridSettings& settings, int dpi) {
    if (!settings.Numbering) return nullptr;
    auto font = FontHandle::Create(settings.NumberFont.Face, settings.NumberFont.Size,
                                   settings.NumberFont.Style, dpi);
    if (font) return *font;
    // As in the window: the grid is still drawn, its numbers in the default font.
    SayError("That font is not present on the system (" + font.Error() + ")");
    return nullptr;
}

// What can be known about the output before rendering is known before rendering: whether the
// grid fits a BMP's size fields, and, by creating the fresh file, whether the folder takes it.
Status OpenOutput(AtomicFileWriter& file, const CommandOptions& options,
                  const GridSettings& settings) {
    // Settings no grid can be drawn with are the renderer's to report.
    if (options.Format == ImageFormat::Bmp && settings.HexSide >= 1 && settings.HexesPerRow >= 1 &&
        settings.HexesPerColumn >= 1 && settings.LineThickness >= 1) {
        const HexGeometry geometry =
            ComputeHexGeometry(settings, settings.HexesPerColumn, settings.HexesPerRow);
        if (const auto header = BuildBmpHeader(geometry.GridWidth, geometry.GridHeight); !header) {
            return Status::Failure("Cannot write \"" + options.OutputPath +
                                   "\": " + header.Error());
        }
    }
    if (options.OutputPath == StandardOutputName) return Status::Ok();
    return file.Open(options.OutputPath);
}

Status WriteImage(const CommandOptions& options, AtomicFileWriter& file, const RasterImage& image,
                  const WriteProgress& saving) {
    const bool bmp = options.Format == ImageFormat::Bmp;
    if (options.OutputPath != StandardOutputName) {
        return bmp ? WriteBmpFile(file, image, saving) : WritePngFile(file, image, saving);
    }
    DescriptorSink sink(STDOUT_FILENO);
    return bmp ? EncodeBmp(image, sink, saving) : EncodePng(image, sink, saving);
}

// Grid pixels per inch on a poster's paper, which sets the size the grid is printed at.
double PagePixelsPerInch(const CommandOptions&, const GridSettings&) {
    return 96;
}

int RenderAndWrite(const CommandOptions& options, const GridSettings& settings,
                   const Messages& messages) {
    if (options.Poster.Paper) {
        return WritePosterOutput(options.OutputPath, settings, NumberFont(settings, options.Dpi),
                                 PagePixelsPerInch(options, settings), options.Poster,
                                 [&messages](const std::string& line) { messages.Line(line); });
    }
    if (IsVector(options.Format)) {
        return *WriteVectorOutput(options.OutputPath, settings, NumberFont(settings, options.Dpi));
    }
    AtomicFileWriter outputFile;
    if (Status opened = OpenOutput(outputFile, options, settings); !opened) {
        SayError(opened.Error());
        return ExitFailed;
    }
    const std::shared_ptr<const FontHandle> numberFont = NumberFont(settings, options.Dpi);
    ProgressLine progress(!options.Quiet && isatty(STDERR_FILENO));
    TerminalReporter reporter(progress, messages);
    HexGridRenderer renderer(reporter);
    if (renderer.CreateHexGrid(settings, numberFont, settings.HexesPerColumn,
                               settings.HexesPerRow) != 1)
        return ExitFailed;

    const WriteProgress saving = [&progress](int percent) { progress.Show("Saving", percent); };
    const Status written = WriteImage(options, outputFile, *renderer.GridImage(), saving);
    progress.End();
    if (!written) {
        SayError(written.Error());
        return ExitFailed;
    }
    if (!outputFile.Warning().empty()) SayError("warning: " + outputFile.Warning());
    messages.Line(options.OutputPath == StandardOutputName
                      ? "Image written to standard output"
                      : "Image file saved as: " + AbsolutePath(options.OutputPath));
    return ExitWritten;
}

int Run(const CommandOptions& options) {
    if (const std::optional<std::string> refused = RefusedOutput(options)) {
        SayError(*refused);
        return ExitUsage;
    }
    Result<SettingsFile> file = LoadSettings(options);
    if (!file) {
        SayError(file.Error());
        return ExitUsage;
    }
    ApplyOverrides(options.Overrides, *file);
    const GridSettings settings = DeriveGridSettings(*file);
    const Messages messages(options);

    if (options.SaveSettingsPath) {
        const Status saved = SaveSettingsFile(*options.SaveSettingsPath, *file);
        if (!saved) {
            SayError(saved.Error());
            return ExitFailed;
        }
        messages.Line("Settings saved to " + AbsolutePath(*options.SaveSettingsPath));
    }
    if (options.ShowSettings) {
        // Asked for, so not an informational line that --quiet silences.
        std::fputs(FormatSettingsInForce(settings).c_str(), messages.Stream());
        std::fflush(messages.Stream());
    }
    if (!WantsImage(options)) return ExitWritten;
    return RenderAndWrite(options, settings, messages);
}

} // namespace

int main(int argc, char** argv) {
    // A fault is reported on standard error (no window to show it in) and ends the run with 1;
    // a signal that ends the run first removes the fresh output file.
    InstallFatalFaultHandler("");
    InstallTemporaryFileCleanup();
    // A reader of standard output that goes away is then a failed write with its reason, not a
    // silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    const Result<CommandOptions> options = ParseCommandLine(argc, argv);
    if (!options) {
        SayError(options.Error());
        std::fputs("Try 'cellweave-render --help'.\n", stderr);
        return ExitUsage;
    }
    if (options->Help) {
        std::fputs(UsageText(), stdout);
        return ExitWritten;
    }
    if (options->Version) {
        std::printf("%s\n", VersionLine().c_str());
        return ExitWritten;
    }
    return Run(*options);
}
