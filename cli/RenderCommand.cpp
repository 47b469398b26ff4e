// SPDX-License-Identifier: MIT
// cellweave-render: renders a hex grid from a settings file, the defaults and the options given,
// without any window.
#include "canvas/FontHandle.h"
#include "canvas/MemoryBudget.h"
#include "cli/CommandLine.h"
#include "cli/DescriptorSink.h"
#include "cli/PhysicalSize.h"
#include "cli/PosterOutput.h"
#include "export/GridExport.h"
#include "export/PictureUnderlay.h"
#include "faults/FailureReport.h"
#include "files/TemporaryFileCleanup.h"
#include "gridfind/GridFinder.h"
#include "render/HexLayout.h"
#include "settings/ControlRanges.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsFile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

bool SettingsToStandardOutput(const CommandOptions& options) {
    return options.SaveSettingsPath == StandardOutputName;
}

// Informational lines: on standard output, unless the image or the settings file goes there;
// none when quiet.
class Messages {
  public:
    explicit Messages(const CommandOptions& options)
        : stream_(ImageToStandardOutput(options) || SettingsToStandardOutput(options) ||
                          options.DryRun
                      ? stderr
                      : stdout),
          quiet_(options.Quiet) {}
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
    // The bar of a rendering saved as it is drawn, with the rows done, their rate and the time
    // left at that rate.
    void ShowRows(const char* what, std::int64_t rows, std::int64_t total) {
        if (!enabled_ || total <= 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (!started_) started_ = now;
        const double seconds = std::chrono::duration<double>(now - *started_).count();
        const double rate = seconds > 0 ? static_cast<double>(rows) / seconds : 0;
        Show(what, static_cast<int>(rows * 100 / total));
        if (rate > 0) {
            std::fprintf(stderr, "  %lld/%lld rows, %.0f rows/s, %.0f s left   ",
                         static_cast<long long>(rows), static_cast<long long>(total), rate,
                         static_cast<double>(total - rows) / rate);
            std::fflush(stderr);
        }
    }
    void End() {
        if (shown_) std::fputc('\n', stderr);
        shown_ = false;
    }

  private:
    std::optional<std::chrono::steady_clock::time_point> started_;
    bool enabled_;
    bool shown_ = false;
    std::string last_;
    int lastPercent_ = -1;
};

// The export's lines on the messages' stream, its progress on the bar, warnings on standard
// error.
class TerminalReporter : public ExportReporter {
  public:
    TerminalReporter(ProgressLine& progress, const Messages& messages)
        : progress_(progress), messages_(messages) {}
    void Line(const std::string& text) override { messages_.Line(text); }
    void Warning(const std::string& text) override { SayError("warning: " + text); }
    void Progress(const char* stage, std::int64_t done, std::int64_t total) override {
        if (std::string_view(stage) == "Working") {
            progress_.ShowRows(stage, done, total);
        } else {
            progress_.Show(stage, static_cast<int>(total > 0 ? done * 100 / total : 0));
        }
    }
    void Finished() override { progress_.End(); }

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
        // Standard output takes an SVG or a PDF as it is written; a poster needs a file.
        const bool stream = options.OutputPath == StandardOutputName && !options.Poster.Paper;
        if (!stream && !NameEndsInFormat(options.OutputPath, options.Format)) {
            return "SVG and PDF output needs a file name ending in ." + kind;
        }
    }
    if (!options.DryRun && ImageToStandardOutput(options) && isatty(STDOUT_FILENO)) {
        return "will not write image data to a terminal; redirect standard output or use "
               "-o FILE";
    }
    return std::nullopt;
}

Result<SettingsFile> LoadSettings(const CommandOptions& options) {
    if (!options.SettingsPath) return MakeSettingsFile(DefaultSettings);
    const std::string& path = *options.SettingsPath;
    const bool standardInput = path == StandardInputName;
    const std::string named = standardInput ? "standard input" : "\"" + path + "\"";
    // One byte past the limit tells a file over it from one that just fills it.
    const Result<std::string> bytes =
        standardInput ? ReadSettingsBytes(STDIN_FILENO, "standard input",
                                          MaxSettingsSourceBytes + 1, ReadUntil::Limit)
                      : ReadSettingsFileBytes(path, MaxSettingsSourceBytes + 1, ReadUntil::Limit);
    if (!bytes)
        return Result<SettingsFile>::Failure("cannot read the settings file: " + bytes.Error());
    // What --show-settings prints, perhaps edited by hand, over the defaults.
    if (bytes->size() <= MaxSettingsSourceBytes && IsSettingsInForceText(*bytes)) {
        const Result<SettingOverrides> shown = ParseSettingsInForce(*bytes);
        if (!shown) return Result<SettingsFile>::Failure(named + " " + shown.Error());
        SettingsFile file = MakeSettingsFile(DefaultSettings);
        ApplyOverrides(*shown, file);
        return file;
    }
    // Read as the window's Load reads it, so that the same file gives the same grid; what the
    // window would have read leniently is said, once per line.
    Result<LenientSettings> read = ReadSettingsLeniently(*bytes);
    if (!read)
        return Result<SettingsFile>::Failure(named + " is not a settings file: " + read.Error());
    for (const std::string& warning : read->Warnings)
        SayError((standardInput ? "standard input" : path) + ": " + warning);
    return std::move(read->File);
}

// A grid sized in lengths is meant for print at --ppi, where a number font of 8 points should
// measure 8 points; --dpi still decides when given.
int NumberFontDpi(const CommandOptions& options) {
    // The font is made at no more than the --dpi limit.
    return options.HexSize && !options.DpiGiven ? std::min(options.PixelsPerInch, MaximumDpi)
                                                : options.Dpi;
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

// What --hex-size and --onto bring to the rendering: the side chosen and the picture read.
struct Physical {
    std::optional<HexSideChoice> Choice;
    std::unique_ptr<RasterImage> Picture;
};

// Grid pixels per inch on a page, which sets the size the grid is printed at: with --hex-size,
// one grid pixel is the asked length across flats over the pixels the chosen hexes measure, so
// the page shows the hexes at exactly that length.
double PagePixelsPerInch(const Physical& physical) {
    return physical.Choice ? physical.Choice->ExactPixelsPerInch : 96;
}

// The real-valued placement the options ask for, on the settings' side unless --side has
// decimals.
MapPlacement PlacementOf(const CommandOptions& options, const GridSettings& settings) {
    MapPlacement map;
    map.Side = options.RealSide.value_or(settings.HexSide);
    map.OriginX = options.OriginX.value_or(0);
    map.OriginY = options.OriginY.value_or(0);
    map.Angle = options.Angle.value_or(0);
    map.Stretch = options.Stretch.value_or(1);
    return map;
}

// What --dry-run tells: the image's size and the hex's, as "name = value" lines or one JSON
// object, on standard output whatever -o says.
int ShowDryRun(const CommandOptions& options, const HexLayout& layout, const Physical& physical) {
    const std::int64_t width = physical.Picture ? physical.Picture->Width() : layout.ImageWidth();
    const std::int64_t height =
        physical.Picture ? physical.Picture->Height() : layout.ImageHeight();
    const double side = layout.Map() ? layout.Map()->Side : layout.Settings().HexSide;
    const double flats = layout.Map() ? side * std::sqrt(3.0) * layout.Map()->Stretch
                                      : 2.0 * static_cast<double>(layout.Geometry().LongLeg);
    char number[64];
    auto decimal = [&number](double value) {
        std::snprintf(number, sizeof number, "%.10g", value);
        return std::string(number);
    };
    std::vector<std::pair<std::string, std::string>> values = {
        {"image_width", std::to_string(width)},
        {"image_height", std::to_string(height)},
        {"hex_side", decimal(side)},
        {"hex_across_flats", decimal(flats)},
        {"columns", std::to_string(layout.Columns())},
        {"rows", std::to_string(layout.Rows())},
    };
    if (options.HexSize) {
        values.emplace_back("pixels_per_inch", std::to_string(options.PixelsPerInch));
        values.emplace_back("hex_across_flats_mm", decimal(flats / options.PixelsPerInch * 25.4));
    }
    std::string text;
    if (options.Json) {
        text = "{";
        for (std::size_t k = 0; k < values.size(); ++k)
            text += (k == 0 ? "\"" : ", \"") + values[k].first + "\": " + values[k].second;
        text += "}\n";
    } else {
        for (const auto& [name, value] : values) text += name + " = " + value + "\n";
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return ExitWritten;
}

int RenderAndWrite(const CommandOptions& options, const GridSettings& settings,
                   const Messages& messages, Physical& physical) {
    // Settings no grid can be drawn with are refused here, each output in its own words.
    const Result<HexLayout> layout =
        WantsMapGeometry(options) ? HexLayout::CreateOnMap(settings, PlacementOf(options, settings))
                                  : HexLayout::Create(settings);
    if (!layout) {
        SayError(options.Poster.Paper
                     ? "Cannot write \"" + options.OutputPath + "\": " + layout.Error()
                     : layout.Error());
        return ExitFailed;
    }
    if (options.DryRun) return ShowDryRun(options, *layout, physical);
    ExportRequest request;
    request.Format = options.Format;
    request.Path = options.OutputPath;
    DescriptorSink standardOutput(STDOUT_FILENO);
    if (options.OutputPath == StandardOutputName) request.Stream = &standardOutput;
    // A PNG states its resolution only when a physical size was asked for.
    if (options.HexSize) request.Metadata.PixelsPerInch = options.PixelsPerInch;
    request.PagePixelsPerInch = PagePixelsPerInch(physical);
    if (options.Poster.Paper) {
        request.Poster = SheetOf(options.Poster);
        request.PaperName = PaperText(options.Poster);
    }
    request.Picture = physical.Picture.get();
    request.GridOnly = options.GridOnly;
    // A whole --origin over a picture is the pixel grid's offset.
    request.OffsetX =
        options.OriginX ? static_cast<std::int64_t>(*options.OriginX) : options.OffsetX;
    request.OffsetY =
        options.OriginY ? static_cast<std::int64_t>(*options.OriginY) : options.OffsetY;
    request.MemoryBudget = options.MaxMemory.value_or(0);
    request.Gis = options.Gis;
    request.Svg = options.Svg;
    request.MaxPixels = options.MaxPixels.value_or(DefaultMaxPixels);

    ProgressLine progress(!options.Quiet && isatty(STDERR_FILENO));
    TerminalReporter reporter(progress, messages);
    const Status written =
        ExportGrid(*layout, NumberFont(settings, NumberFontDpi(options)), request, reporter);
    progress.End();
    if (!written) {
        SayError(written.Error());
        return ExitFailed;
    }
    messages.Line(request.Stream != nullptr
                      ? "Image written to standard output"
                      : "Image file saved as: " + AbsolutePath(options.OutputPath));
    return ExitWritten;
}

// --hex-size puts the chosen HexSide into the settings file, and --fit the counts that cover the
// picture, so that --show-settings and --save-settings see what is rendered. 0, or the exit code.
int ApplyPhysicalOptions(const CommandOptions& options, SettingsFile& file,
                         const Messages& messages, Physical& physical) {
    SettingOverrides chosen;
    if (options.HexSize) {
        const Result<HexSideChoice> choice =
            ChooseHexSide(DeriveGridSettings(file), options.HexSize->Inches, options.PixelsPerInch);
        if (!choice) {
            SayError("--hex-size \"" + options.HexSizeText.value_or("") + "\": " + choice.Error());
            return ExitUsage;
        }
        physical.Choice = *choice;
        chosen.HexSide = choice->HexSide;
        ApplyOverrides(chosen, file);
        // A vector page is scaled to the exact length, which is then what is achieved.
        const double ppi =
            IsVector(options.Format) ? choice->ExactPixelsPerInch : options.PixelsPerInch;
        messages.Line(AchievedSizeText(*choice, options.HexSize->Unit, ppi));
    }
    if (!options.OntoPath) return 0;
    if (!physical.Picture) {
        Result<std::unique_ptr<RasterImage>> picture =
            ReadPicture(*options.OntoPath, options.MaxMemory.value_or(0));
        if (!picture) {
            SayError(picture.Error());
            return ExitFailed;
        }
        physical.Picture = std::move(*picture);
    }
    const GridSettings settings = DeriveGridSettings(file);
    // Settings no grid can be drawn with are the renderer's to report.
    // The fit finds the counts, so the grid's own do not matter.
    if (const Result<HexLayout> layout = HexLayout::Create(settings, 1, 1); options.Fit && layout) {
        const FitCounts counts =
            WantsMapGeometry(options)
                ? FitMapGridToPicture(settings, PlacementOf(options, settings),
                                      physical.Picture->Width(), physical.Picture->Height())
                : FitGridToPicture(*layout, physical.Picture->Width(), physical.Picture->Height(),
                                   options.OriginX ? static_cast<std::int64_t>(*options.OriginX)
                                                   : options.OffsetX,
                                   options.OriginY ? static_cast<std::int64_t>(*options.OriginY)
                                                   : options.OffsetY);
        chosen.HexesPerRow = counts.HexesPerRow;
        chosen.HexesPerColumn = counts.HexesPerColumn;
        ApplyOverrides(chosen, file);
        messages.Line(FitText(counts));
    }
    return 0;
}

std::string Decimals(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::string_view(text).find_first_not_of("-0.") == std::string_view::npos)
        std::snprintf(text, sizeof text, "%.*f", decimals, 0.0);
    return text;
}

// The grid found on a picture and the placement that draws it there.
struct GridOnPicture {
    std::unique_ptr<RasterImage> Picture;
    FoundGrid Grid;
    MapPlacement Placement;
};

// Reads the picture and finds its grid: 0, or the exit code after saying why not (`unreadable`
// for a picture that cannot be read).
int FindGridOn(const std::string& path, int unreadable, const GridSettings& settings,
               GridOnPicture& found) {
    Result<std::unique_ptr<RasterImage>> picture = ReadPicture(path);
    if (!picture) {
        SayError(picture.Error());
        return unreadable;
    }
    const Result<std::optional<FoundGrid>> grid = FindHexGrid(**picture);
    if (!grid) {
        SayError("Cannot search the picture \"" + path + "\": " + grid.Error());
        return unreadable;
    }
    if (!*grid) {
        std::fputs("no hex grid found\n", stderr);
        return ExitFailed;
    }
    found.Grid = AsPrinted(**grid);
    const Result<MapPlacement> placement = PlacementForGrid(found.Grid, settings);
    if (!placement) {
        SayError(placement.Error());
        return ExitFailed;
    }
    found.Placement = *placement;
    found.Picture = std::move(*picture);
    return 0;
}

// --find-grid PICTURE: the grid's lines on standard output, nothing there when there is none.
int FindGridAndPrint(const CommandOptions& options, const GridSettings& settings) {
    GridOnPicture found;
    if (const int failed = FindGridOn(*options.FindGridPath, ExitUsage, settings, found))
        return failed;
    const FoundGrid& grid = found.Grid;
    const MapPlacement& placement = found.Placement;
    const char* orientation = grid.Orientation == Orientation::Vertical ? "flat" : "pointy";
    std::string lines;
    lines += "orientation = " + std::string(orientation) + "\n";
    lines += "side = " + Decimals(grid.Side, 4) + "\n";
    lines += "centre = " + Decimals(grid.CentreX, 3) + "," + Decimals(grid.CentreY, 3) + "\n";
    lines += "angle = " + Decimals(grid.Angle, 3) + "\n";
    lines += "stretch = " + Decimals(grid.Stretch, 4) + "\n";
    lines += "confidence = " + Decimals(grid.Confidence, 2) + "\n";
    lines += "options = --orientation " + std::string(orientation) + " --side " +
             Decimals(grid.Side, 4) + " --origin " + Decimals(placement.OriginX, 3) + "," +
             Decimals(placement.OriginY, 3) + " --angle " + Decimals(grid.Angle, 3) +
             " --stretch " + Decimals(grid.Stretch, 4) + " --fit\n";
    DescriptorSink standardOutput(STDOUT_FILENO);
    if (const Status written = standardOutput.Write(lines.data(), lines.size()); !written) {
        SayError("cannot write to standard output: " + written.Error());
        return ExitFailed;
    }
    return ExitWritten;
}

// --onto PICTURE --find-grid: the options the found grid gives, as if typed; the picture is
// kept for the drawing, read once.
int FindGridOnto(CommandOptions& options, const GridSettings& settings, Physical& physical) {
    GridOnPicture found;
    if (const int failed = FindGridOn(*options.OntoPath, ExitFailed, settings, found))
        return failed;
    const FoundGrid& grid = found.Grid;
    const MapPlacement& placement = found.Placement;
    options.Overrides.Orientation = grid.Orientation;
    options.Overrides.HexSide = static_cast<std::int32_t>(std::lround(grid.Side));
    options.RealSide = grid.Side;
    options.OriginX = std::round(placement.OriginX * 1e3) / 1e3;
    options.OriginY = std::round(placement.OriginY * 1e3) / 1e3;
    options.Angle = grid.Angle;
    options.Stretch = grid.Stretch;
    options.Fit = true;
    physical.Picture = std::move(found.Picture);
    return 0;
}

int Run(const CommandOptions& given) {
    CommandOptions options = given;
    if (const std::optional<std::string> refused = RefusedOutput(options)) {
        SayError(*refused);
        return ExitUsage;
    }
    Result<SettingsFile> file = LoadSettings(options);
    if (!file) {
        SayError(file.Error());
        return ExitUsage;
    }
    Physical physical;
    if (options.FindGrid) {
        if (options.FindGridPath) return FindGridAndPrint(options, DeriveGridSettings(*file));
        if (const int failed = FindGridOnto(options, DeriveGridSettings(*file), physical);
            failed != 0)
            return failed;
    }
    ApplyOverrides(options.Overrides, *file);
    const Messages messages(options);
    if (const int failed = ApplyPhysicalOptions(options, *file, messages, physical); failed != 0)
        return failed;
    GridSettings settings = DeriveGridSettings(*file);
    // Drawn as the window draws it: within its controls' ranges, said in one line.
    if (const std::vector<std::string> changed = BringIntoControlRanges(settings);
        !changed.empty()) {
        std::string line = "warning: settings outside the window's ranges were brought into them:";
        for (const std::string& change : changed)
            line += (&change == &changed[0] ? " " : ", ") + change;
        SayError(line);
    }

    if (SettingsToStandardOutput(options)) {
        // Through the descriptor as it is: a pipe, a socket or a file opened for appending.
        const std::string bytes = FormatSettingsFile(*file);
        DescriptorSink standardOutput(STDOUT_FILENO);
        if (const Status written = standardOutput.Write(bytes.data(), bytes.size()); !written) {
            SayError("cannot write the settings to standard output: " + written.Error());
            return ExitFailed;
        }
    } else if (options.SaveSettingsPath) {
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
    return RenderAndWrite(options, settings, messages, physical);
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
    if (options->CompletionShell) {
        const std::optional<std::string> script = CompletionScript(*options->CompletionShell);
        if (!script) {
            SayError("--completion takes bash, zsh or fish, not \"" + *options->CompletionShell +
                     "\"");
            return ExitUsage;
        }
        std::fputs(script->c_str(), stdout);
        return ExitWritten;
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
