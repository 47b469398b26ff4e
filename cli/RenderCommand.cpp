// cellweave-render: renders a hex grid from a settings file (or the defaults) without any window.
#include "canvas/FontHandle.h"
#include "files/AtomicFileWriter.h"
#include "files/TemporaryFileCleanup.h"
#include "output/BmpWriter.h"
#include "output/PngWriter.h"
#include "render/HexGeometry.h"
#include "render/HexGrid.h"
#include "settings/SettingsFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace cellweave;

namespace {

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const char* const Usage =
    "Usage: cellweave-render [--settings FILE] [--output FILE] [--save-settings FILE]\n"
    "                        [--dpi N] [--quiet]\n"
    "\n"
    "Renders a hex grid without any window.\n"
    "\n"
    "  --settings FILE       render the settings FILE holds (a settings file as the window's\n"
    "                        \"Save\" writes it); without it, the default settings\n"
    "  --output FILE         the image to write: BMP when FILE ends in \".bmp\", PNG otherwise\n"
    "                        (default \"grid.png\")\n"
    "  --save-settings FILE  write the settings in use to FILE as \"Save\" does; with no\n"
    "                        --output nothing is rendered\n"
    "  --dpi N               resolution for the number font (default 96)\n"
    "  --quiet               no progress bar\n"
    "  --help                show this text\n"
    "\n"
    "Exit codes: 0 written, 1 the image could not be made or written, 2 bad usage or a\n"
    "settings file that cannot be read.\n";

struct Options {
    std::optional<std::string> settingsPath;
    std::optional<std::string> outputPath;
    std::optional<std::string> saveSettingsPath;
    int dpi = 96;
    bool quiet = false;
    bool help = false;
};

// Returns the options, or a message for a usage error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--settings") {
            if (!value(options.settingsPath)) return std::nullopt;
        } else if (arg == "--output") {
            if (!value(options.outputPath)) return std::nullopt;
        } else if (arg == "--save-settings") {
            if (!value(options.saveSettingsPath)) return std::nullopt;
        } else if (arg == "--dpi") {
            std::optional<std::string> text;
            if (!value(text)) return std::nullopt;
            char* end = nullptr;
            errno = 0;
            const long dpi = std::strtol(text->c_str(), &end, 10);
            if (text->empty() || *end != '\0' || errno != 0 || dpi < 1 || dpi > 10000) {
                error = "--dpi takes a whole number from 1 to 10000, not \"" + *text + "\"";
                return std::nullopt;
            }
            options.dpi = static_cast<int>(dpi);
        } else {
            error = "unknown argument \"" + std::string(arg) + "\"";
            return std::nullopt;
        }
    }
    return options;
}

bool EndsWithBmp(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return tail == ".bmp";
}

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
    explicit TerminalReporter(ProgressLine& progress) : progress_(progress) {}
    void ShowSizeText(const std::string& text) override {
        std::printf("%s\n", text.c_str()), std::fflush(stdout);
    }
    void ShowError(const std::string& message) override {
        progress_.End();
        std::fprintf(stderr, "cellweave-render: %s\n", message.c_str());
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
};

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return path;
    std::string dir = buffer;
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + path;
}

// What can be known about the output before rendering is known before rendering: whether the
// grid fits a BMP's size fields, and, by creating the fresh file, whether the folder takes it.
Status OpenOutput(AtomicFileWriter& file, const std::string& path, const GridSettings& settings) {
    // Settings no grid can be drawn with are the renderer's to report.
    if (EndsWithBmp(path) && settings.HexSide >= 1 && settings.HexesPerRow >= 1 &&
        settings.HexesPerColumn >= 1 && settings.LineThickness >= 1) {
        const HexGeometry geometry =
            ComputeHexGeometry(settings, settings.HexesPerColumn, settings.HexesPerRow);
        if (const auto header = BuildBmpHeader(geometry.GridWidth, geometry.GridHeight); !header) {
            return Status::Failure("Cannot write \"" + path + "\": " + header.Error());
        }
    }
    return file.Open(path);
}

} // namespace

int main(int argc, char** argv) {
    InstallTemporaryFileCleanup();
    std::string usageError;
    const std::optional<Options> parsed = ParseOptions(argc, argv, usageError);
    if (!parsed) {
        std::fprintf(stderr, "cellweave-render: %s\n\n%s", usageError.c_str(), Usage);
        return ExitUsage;
    }
    const Options& options = *parsed;
    if (options.help) {
        std::fputs(Usage, stdout);
        return ExitWritten;
    }

    SettingsFile file = MakeSettingsFile(DefaultSettings);
    if (options.settingsPath) {
        Result<SettingsFile> loaded = LoadSettingsFile(*options.settingsPath);
        if (!loaded) {
            std::fprintf(stderr, "cellweave-render: cannot read the settings file: %s\n",
                         loaded.Error().c_str());
            return ExitUsage;
        }
        file = *loaded;
    }
    const GridSettings settings = DeriveGridSettings(file);

    if (options.saveSettingsPath) {
        const Status saved = SaveSettingsFile(*options.saveSettingsPath, file);
        if (!saved) {
            std::fprintf(stderr, "cellweave-render: %s\n", saved.Error().c_str());
            return ExitFailed;
        }
        std::printf("Settings saved to %s\n", AbsolutePath(*options.saveSettingsPath).c_str());
        if (!options.outputPath) return ExitWritten;
    }

    const std::string output = options.outputPath.value_or("grid.png");
    AtomicFileWriter outputFile;
    if (Status opened = OpenOutput(outputFile, output, settings); !opened) {
        std::fprintf(stderr, "cellweave-render: %s\n", opened.Error().c_str());
        return ExitFailed;
    }

    std::shared_ptr<const FontHandle> numberFont;
    if (settings.Numbering) {
        auto font = FontHandle::Create(settings.NumberFont.Face, settings.NumberFont.Size,
                                       settings.NumberFont.Style, options.dpi);
        if (font) {
            numberFont = *font;
        } else {
            // As in the window: the grid is still drawn, its numbers in the default font.
            std::fprintf(stderr, "cellweave-render: That font is not present on the system (%s)\n",
                         font.Error().c_str());
        }
    }

    ProgressLine progress(!options.quiet && isatty(STDERR_FILENO));
    TerminalReporter reporter(progress);
    HexGridRenderer renderer(reporter);
    if (renderer.CreateHexGrid(settings, numberFont, settings.HexesPerColumn,
                               settings.HexesPerRow) != 1)
        return ExitFailed;

    const WriteProgress saving = [&progress](int percent) { progress.Show("Saving", percent); };
    const Status written = EndsWithBmp(output)
                               ? WriteBmpFile(outputFile, *renderer.GridImage(), saving)
                               : WritePngFile(outputFile, *renderer.GridImage(), saving);
    progress.End();
    if (!written) {
        std::fprintf(stderr, "cellweave-render: %s\n", written.Error().c_str());
        return ExitFailed;
    }
    if (!outputFile.Warning().empty()) {
        std::fprintf(stderr, "cellweave-render: warning: %s\n", outputFile.Warning().c_str());
    }
    std::printf("Image file saved as: %s\n", AbsolutePath(output).c_str());
    return ExitWritten;
}
