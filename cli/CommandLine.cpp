// SPDX-License-Identifier: MIT
#include "cli/CommandLine.h"

#include "cli/OptionValues.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <getopt.h>
#include <string_view>
#include <vector>

namespace cellweave {
namespace {

// The state while the arguments are read: --format is settled against the output's name only
// once every option is in.
struct Parsing {
    CommandOptions Options;
    std::optional<ImageFormat> FormatAsked;
};

using Problem = std::optional<std::string>;
using Handler = Problem (*)(Parsing&, const std::string& name, const char* value);

struct OptionEntry {
    const char* Name;
    int HasArgument;
    char Short; // 0 for none
    Handler Handle;
};

template <class T> Problem Take(std::optional<T>& into, Result<T> value) {
    if (!value) return value.Error();
    into = *value;
    return std::nullopt;
}

template <class T> Problem Set(std::optional<T>& into, T value) {
    into = value;
    return std::nullopt;
}

Problem TakeName(std::optional<std::string>& into, const std::string& name, const char* value) {
    if (*value == '\0') return name + " needs a file name";
    into = value;
    return std::nullopt;
}

// The handlers of the table below, one per kind of option.

template <bool CommandOptions::*Field>
Problem SetOption(Parsing& p, const std::string&, const char*) {
    p.Options.*Field = true;
    return std::nullopt;
}

template <std::optional<std::string> CommandOptions::*Field>
Problem TakeFileName(Parsing& p, const std::string& name, const char* value) {
    return TakeName(p.Options.*Field, name, value);
}

Problem TakeOutput(Parsing& p, const std::string& name, const char* value) {
    if (*value == '\0') return name + " needs a file name";
    p.Options.OutputPath = value, p.Options.OutputGiven = true;
    return std::nullopt;
}

Problem TakeFormat(Parsing& p, const std::string& name, const char* value) {
    return Take(p.FormatAsked, ParseImageFormat(name, value));
}

Problem TakeDpi(Parsing& p, const std::string& name, const char* value) {
    const Result<std::int32_t> dpi = ParseWholeNumber(name, value, 1, MaximumDpi);
    if (!dpi) return dpi.Error();
    p.Options.Dpi = *dpi, p.Options.DpiGiven = true;
    return std::nullopt;
}

template <std::optional<bool> SettingOverrides::*Field, bool Value>
Problem SetSetting(Parsing& p, const std::string&, const char*) {
    return Set(p.Options.Overrides.*Field, Value);
}

template <std::optional<std::int32_t> SettingOverrides::*Field, std::int64_t Low, std::int64_t High>
Problem TakeNumber(Parsing& p, const std::string& name, const char* value) {
    return Take(p.Options.Overrides.*Field, ParseWholeNumber(name, value, Low, High));
}

template <std::optional<std::string> SettingOverrides::*Field>
Problem TakeFirstNumber(Parsing& p, const std::string& name, const char* value) {
    return Take(p.Options.Overrides.*Field, ParseFirstNumberText(name, value));
}

template <ColorIndex Index>
Problem TakeColor(Parsing& p, const std::string& name, const char* value) {
    return Take(p.Options.Overrides.Colors[static_cast<int>(Index)], ParseColor(name, value));
}

Problem TakeOrientation(Parsing& p, const std::string& name, const char* value) {
    return Take(p.Options.Overrides.Orientation, ParseOrientation(name, value));
}

Problem TakeSideless(Parsing& p, const std::string& name, const char* value) {
    SettingOverrides& o = p.Options.Overrides;
    if (IsOff(value)) return Set(o.Sideless, false);
    o.Sideless = true;
    return Take(o.StubSize, ParseWholeNumber(name, value, 5, 20));
}

Problem TakeMarkers(Parsing& p, const std::string& name, const char* value) {
    SettingOverrides& o = p.Options.Overrides;
    if (IsOff(value)) return Set(o.CenterMarkers, false);
    o.CenterMarkers = true;
    return Take(o.MarkerStyle, ParseMarkerStyle(name, value));
}

Problem TakeNumbering(Parsing& p, const std::string& name, const char* value) {
    const Result<int> scheme = ParseNumberingChoice(name, value);
    if (!scheme) return scheme.Error();
    SettingOverrides& o = p.Options.Overrides;
    o.Numbering = *scheme != 0;
    if (*scheme != 0) o.NumberingScheme = static_cast<NumberingScheme>(*scheme);
    return std::nullopt;
}

Problem TakeFont(Parsing& p, const std::string& name, const char* value) {
    return Take(p.Options.Overrides.NumberFont, ParseFontSpec(name, value));
}

// --hex-size is read once every option is in, as "px" counts pixels at the --ppi given after it.
Problem TakeHexSize(Parsing& p, const std::string&, const char* value) {
    p.Options.HexSizeText = value;
    return std::nullopt;
}

Problem TakePixelsPerInch(Parsing& p, const std::string& name, const char* value) {
    const Result<std::int32_t> ppi = ParseWholeNumber(name, value, 1, 100000);
    if (!ppi) return ppi.Error();
    p.Options.PixelsPerInch = *ppi, p.Options.PixelsPerInchGiven = true;
    return std::nullopt;
}

Problem TakeMaxMemory(Parsing& p, const std::string& name, const char* value) {
    return Take(p.Options.MaxMemory, ParseMemorySize(name, value));
}

Problem TakeMaxPixels(Parsing& p, const std::string& name, const char* value) {
    return Take(p.Options.MaxPixels, ParsePixelLimit(name, value));
}

// A whole side sets the setting; one with decimals sets it to the nearest whole side too, so
// that --show-settings and --save-settings keep the nearest grid, and draws the real one.
Problem TakeSide(Parsing& p, const std::string& name, const char* value) {
    const Result<double> side = ParseDecimal(name, value, 5, 600);
    if (!side) return side.Error();
    p.Options.Overrides.HexSide = static_cast<std::int32_t>(std::lround(*side));
    if (*side != std::floor(*side)) p.Options.RealSide = *side;
    return std::nullopt;
}

// "X,Y" with decimals, either negative.
Problem TakeOrigin(Parsing& p, const std::string& name, const char* value) {
    const std::string text = value;
    const std::size_t comma = text.find(',');
    const std::string takes =
        name + " takes X,Y in pixels such as 12.5,-7.25, not \"" + text + "\"";
    if (comma == std::string::npos) return takes;
    const Result<double> x = ParseDecimal(name, text.substr(0, comma).c_str(), -1e9, 1e9);
    const Result<double> y = ParseDecimal(name, text.substr(comma + 1).c_str(), -1e9, 1e9);
    if (!x || !y) return takes;
    p.Options.OriginX = *x, p.Options.OriginY = *y;
    return std::nullopt;
}

template <std::optional<double> CommandOptions::*Field, int Low, int High, int Divisor>
Problem TakeDecimal(Parsing& p, const std::string& name, const char* value) {
    const Result<double> number = ParseDecimal(name, value, static_cast<double>(Low) / Divisor,
                                               static_cast<double>(High) / Divisor);
    if (!number) return number.Error();
    p.Options.*Field = *number;
    return std::nullopt;
}

// "X,Y" in pixels, either negative.
Problem TakeOffset(Parsing& p, const std::string& name, const char* value) {
    const std::string text = value;
    const std::size_t comma = text.find(',');
    const std::string takes =
        name + " takes X,Y in whole pixels such as 10,-20, not \"" + text + "\"";
    if (comma == std::string::npos) return takes;
    const Result<std::int32_t> x =
        ParseWholeNumber(name, text.substr(0, comma).c_str(), -INT32_MAX, INT32_MAX);
    const Result<std::int32_t> y =
        ParseWholeNumber(name, text.substr(comma + 1).c_str(), -INT32_MAX, INT32_MAX);
    if (!x || !y) return takes;
    p.Options.OffsetX = *x, p.Options.OffsetY = *y, p.Options.OffsetGiven = true;
    return std::nullopt;
}

// --poster and the options of its pages.

Problem TakePoster(Parsing& p, const std::string& name, const char* value) {
    return Take(p.Options.Poster.Paper, ParsePaperSize(name, value));
}

template <double PosterOptions::*Points, std::string PosterOptions::*Text>
Problem TakePaperLength(Parsing& p, const std::string& name, const char* value) {
    const Result<double> length = ParsePaperLength(name, value);
    if (!length) return length.Error();
    p.Options.Poster.*Points = *length, p.Options.Poster.*Text = value;
    p.Options.Poster.PageOptionsGiven = true;
    return std::nullopt;
}

Problem SetLandscape(Parsing& p, const std::string&, const char*) {
    p.Options.Poster.Landscape = p.Options.Poster.PageOptionsGiven = true;
    return std::nullopt;
}

using C = CommandOptions;
using S = SettingOverrides;
constexpr int Value = required_argument;
constexpr int Alone = no_argument;

// Every option once: getopt_long's tables and what each option does come from here. An option
// without a short form has the id 256 + its index, past every character, as getopt_long needs.
const OptionEntry OptionTable[] = {
    {"settings", Value, 's', TakeFileName<&C::SettingsPath>},
    {"output", Value, 'o', TakeOutput},
    {"format", Value, 0, TakeFormat},
    {"save-settings", Value, 0, TakeFileName<&C::SaveSettingsPath>},
    {"show-settings", Alone, 0, SetOption<&C::ShowSettings>},
    {"dpi", Value, 0, TakeDpi},
    {"quiet", Alone, 'q', SetOption<&C::Quiet>},
    {"help", Alone, 'h', SetOption<&C::Help>},
    {"version", Alone, 'V', SetOption<&C::Version>},
    {"orientation", Value, 0, TakeOrientation},
    {"side", Value, 0, TakeSide},
    {"columns", Value, 0, TakeNumber<&S::HexesPerRow, 1, 1000>},
    {"rows", Value, 0, TakeNumber<&S::HexesPerColumn, 1, 1000>},
    {"thickness", Value, 0, TakeNumber<&S::LineThickness, 1, 9>},
    {"smooth", Alone, 0, SetSetting<&S::AntiAlias, true>},
    {"no-smooth", Alone, 0, SetSetting<&S::AntiAlias, false>},
    {"indent", Alone, 0, SetSetting<&S::IndentFirst, true>},
    {"no-indent", Alone, 0, SetSetting<&S::IndentFirst, false>},
    {"sideless", Value, 0, TakeSideless},
    {"no-sideless", Alone, 0, SetSetting<&S::Sideless, false>},
    {"markers", Value, 0, TakeMarkers},
    {"no-markers", Alone, 0, SetSetting<&S::CenterMarkers, false>},
    {"numbering", Value, 0, TakeNumbering},
    {"no-numbering", Alone, 0, SetSetting<&S::Numbering, false>},
    {"numbers-at-bottom", Alone, 0, SetSetting<&S::NumbersAtBottom, true>},
    {"no-numbers-at-bottom", Alone, 0, SetSetting<&S::NumbersAtBottom, false>},
    {"first-row", Value, 0, TakeFirstNumber<&S::FirstRow>},
    {"first-column", Value, 0, TakeFirstNumber<&S::FirstColumn>},
    {"gap", Value, 0, TakeNumber<&S::NumberingGap, 0, INT32_MAX>},
    {"font", Value, 0, TakeFont},
    {"line-colour", Value, 0, TakeColor<ColorIndex::Line>},
    {"background-colour", Value, 0, TakeColor<ColorIndex::Background>},
    {"number-colour", Value, 0, TakeColor<ColorIndex::Number>},
    {"marker-colour", Value, 0, TakeColor<ColorIndex::Marker>},
    {"number-background-colour", Value, 0, TakeColor<ColorIndex::NumberBack>},
    {"hex-size", Value, 0, TakeHexSize},
    {"ppi", Value, 0, TakePixelsPerInch},
    {"onto", Value, 0, TakeFileName<&C::OntoPath>},
    {"offset", Value, 0, TakeOffset},
    {"origin", Value, 0, TakeOrigin},
    {"angle", Value, 0, TakeDecimal<&C::Angle, -30, 30, 1>},
    {"stretch", Value, 0, TakeDecimal<&C::Stretch, 5, 20, 10>},
    {"fit", Alone, 0, SetOption<&C::Fit>},
    {"max-memory", Value, 0, TakeMaxMemory},
    {"max-pixels", Value, 0, TakeMaxPixels},
    {"poster", Value, 0, TakePoster},
    {"margin", Value, 0, TakePaperLength<&PosterOptions::MarginPoints, &PosterOptions::MarginText>},
    {"overlap", Value, 0,
     TakePaperLength<&PosterOptions::OverlapPoints, &PosterOptions::OverlapText>},
    {"landscape", Alone, 0, SetLandscape},
};
constexpr int FirstLongOnlyId = 256;

// ':' first: getopt_long then tells a missing value from an unknown option.
std::string ShortOptions() {
    std::string options = ":";
    for (const OptionEntry& entry : OptionTable) {
        if (entry.Short == 0) continue;
        options += entry.Short;
        if (entry.HasArgument == Value) options += ':';
    }
    return options;
}

int IdOf(const OptionEntry& entry) {
    return entry.Short != 0 ? entry.Short
                            : FirstLongOnlyId + static_cast<int>(&entry - OptionTable);
}

std::vector<option> LongOptions() {
    std::vector<option> options;
    for (const OptionEntry& entry : OptionTable)
        options.push_back({entry.Name, entry.HasArgument, nullptr, IdOf(entry)});
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

const OptionEntry* FindOption(int id) {
    for (const OptionEntry& entry : OptionTable)
        if (IdOf(entry) == id) return &entry;
    return nullptr;
}

// getopt_long says only "unknown" for a prefix of several names; the user is told which.
std::string UnknownOption(std::string typed) {
    typed = typed.substr(0, typed.find('='));
    if (typed.rfind("--", 0) != 0 || typed.size() == 2) return "unknown option \"" + typed + "\"";
    std::string candidates;
    for (const OptionEntry& entry : OptionTable) {
        if (std::string_view(entry.Name).rfind(typed.substr(2), 0) != 0) continue;
        candidates += (candidates.empty() ? "--" : ", --") + std::string(entry.Name);
    }
    if (candidates.empty()) return "unknown option \"" + typed + "\"";
    return "ambiguous option \"" + typed + "\": could be " + candidates;
}

// What getopt_long refused: the word it stopped at is the last one it took.
std::string RefusedOption(int result, char* const argv[]) {
    const std::string typed = argv[optind - 1];
    const OptionEntry* entry = optopt != 0 ? FindOption(optopt) : nullptr;
    const bool typedLong = typed.rfind("--", 0) == 0;
    const std::string name = entry == nullptr ? ""
                             : typedLong      ? "--" + std::string(entry->Name)
                                              : "-" + std::string(1, static_cast<char>(optopt));
    if (result == ':' && entry != nullptr) return name + " needs a value";
    if (entry != nullptr && typedLong) return name + " takes no value";
    if (optopt != 0 && !typedLong)
        return "unknown option \"-" + std::string(1, static_cast<char>(optopt)) + "\"";
    return UnknownOption(typed);
}

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The format follows the output's name; a name without an extension, standard output included,
// takes --format or PNG, and so does the default name.
Problem SettleFormat(Parsing& p) {
    CommandOptions& o = p.Options;
    if (!o.OutputGiven)
        o.OutputPath = std::string("grid.") + FormatName(p.FormatAsked.value_or(ImageFormat::Png));
    const std::string extension =
        o.OutputPath == StandardOutputName
            ? ""
            : LowerCase(std::filesystem::path(o.OutputPath).filename().extension().string());
    if (extension.empty()) {
        o.Format = p.FormatAsked.value_or(ImageFormat::Png);
        return std::nullopt;
    }
    const std::optional<ImageFormat> named = ImageFormatOfExtension(extension.substr(1));
    if (!named) {
        return "unknown image extension \"" + extension + "\" in \"" + o.OutputPath +
               "\" (use .png, .bmp, .svg or .pdf)";
    }
    if (p.FormatAsked && *p.FormatAsked != *named) {
        return std::string("--format ") + FormatName(*p.FormatAsked) +
               " does not match the output name \"" + o.OutputPath + "\"";
    }
    o.Format = *named;
    return std::nullopt;
}

// Standard output carries one thing.
Problem SettleStandardOutput(Parsing& p) {
    const CommandOptions& o = p.Options;
    if (o.SaveSettingsPath != StandardOutputName) return std::nullopt;
    if (o.ShowSettings)
        return std::string("--save-settings - and --show-settings both write to standard output");
    if (o.OutputGiven && o.OutputPath == StandardOutputName)
        return std::string("--save-settings - and -o - both write to standard output");
    return std::nullopt;
}

// The length is read at the resolution given, and refused when no hex could have it. --side and
// --hex-size both set the hex side: rather than one silently beating the other, both are
// refused.
Problem SettlePhysicalSize(Parsing& p) {
    CommandOptions& o = p.Options;
    if (!o.HexSizeText) {
        if (o.PixelsPerInchGiven)
            return std::string("--ppi is the resolution of --hex-size; give both");
        return std::nullopt;
    }
    if (o.Overrides.HexSide)
        return std::string("--side and --hex-size both set the hex side; give one");
    const double ppi = o.PixelsPerInch;
    const Result<Length> length = ParseLength(*o.HexSizeText, ppi);
    if (!length) return length.Error();
    // The size limits do not depend on the other settings, which are not known yet.
    const Result<HexSideChoice> choice = ChooseHexSide(GridSettings{}, length->Inches, ppi);
    if (!choice) return "--hex-size \"" + *o.HexSizeText + "\": " + choice.Error();
    o.HexSize = *length;
    return std::nullopt;
}

// --offset and --fit say where the grid goes on the picture of --onto, which takes pixels only.
Problem SettleOnto(const Parsing& p) {
    const CommandOptions& o = p.Options;
    if (!o.OntoPath) {
        if (o.OffsetGiven)
            return std::string("--offset places the grid on the picture of --onto; give both");
        if (o.Fit) return std::string("--fit fits the grid to the picture of --onto; give both");
        return std::nullopt;
    }
    if (o.OffsetGiven && o.OriginX)
        return std::string("--offset and --origin both place the grid; give one");
    if (o.Fit && (o.Overrides.HexesPerRow || o.Overrides.HexesPerColumn))
        return std::string(
            "--fit chooses the hexes per row and column; give it or --columns and --rows");
    if (o.Format == ImageFormat::Svg || o.Format == ImageFormat::Pdf) {
        return std::string("--onto writes the picture with its grid as PNG or BMP, not ") +
               FormatName(o.Format);
    }
    return std::nullopt;
}

// A poster is a PDF of whole pages: its options are checked once the output's format is
// known.
Problem SettlePoster(const CommandOptions& o) {
    if (!o.Poster.Paper) {
        if (!o.Poster.PageOptionsGiven) return std::nullopt;
        return "--margin, --overlap and --landscape shape the pages of --poster, which is not "
               "given";
    }
    if (o.Format != ImageFormat::Pdf) {
        return "--poster writes a PDF: the output name must end in .pdf, not \"" + o.OutputPath +
               "\"";
    }
    return RefusedPosterPage(o.Poster);
}

} // namespace

Result<CommandOptions> ParseCommandLine(int argc, char* const argv[]) {
    static const std::vector<option> longOptions = LongOptions();
    static const std::string shortOptions = ShortOptions();
    Parsing parsing;
    optind = 0; // 0, not 1: glibc then starts afresh, as a second parse in one process needs
    opterr = 0;
    for (int id;
         (id = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1;) {
        const OptionEntry* entry = id == '?' || id == ':' ? nullptr : FindOption(id);
        if (entry == nullptr) return Result<CommandOptions>::Failure(RefusedOption(id, argv));
        const Problem problem = entry->Handle(parsing, "--" + std::string(entry->Name), optarg);
        if (problem) return Result<CommandOptions>::Failure(*problem);
    }
    if (optind < argc) {
        return Result<CommandOptions>::Failure("unexpected argument \"" +
                                               std::string(argv[optind]) + "\"");
    }
    for (Problem (*settle)(Parsing&) : {SettleFormat, SettlePhysicalSize, SettleStandardOutput}) {
        if (const Problem problem = settle(parsing))
            return Result<CommandOptions>::Failure(*problem);
    }
    if (const Problem problem = SettleOnto(parsing))
        return Result<CommandOptions>::Failure(*problem);
    if (const Problem problem = SettlePoster(parsing.Options))
        return Result<CommandOptions>::Failure(*problem);
    return parsing.Options;
}

bool WantsMapGeometry(const CommandOptions& o) {
    const bool wholeOrigin = !o.OriginX || (*o.OriginX == std::floor(*o.OriginX) &&
                                            *o.OriginY == std::floor(*o.OriginY) && o.OntoPath);
    return o.RealSide || o.Angle || o.Stretch || !wholeOrigin;
}

std::vector<std::string> LongOptionNames() {
    std::vector<std::string> names;
    for (const OptionEntry& entry : OptionTable) names.push_back(entry.Name);
    return names;
}

std::string VersionLine() {
    return std::string("cellweave-render ") + CELLWEAVE_VERSION;
}

const char* UsageText() {
    return R"(Usage: cellweave-render [OPTION]...
Renders a hex grid without any window. A setting given here beats the settings file, which beats
the defaults.

  -s, --settings FILE    start from the settings FILE holds, read as the window's "Load" reads
                         it (a value read leniently, such as "12x" for 12, is warned about),
                         or FILE in the "name = value" form --show-settings prints; "-" reads
                         standard input; without it, from the defaults
  -o, --output FILE      the image to write (default "grid.png"); its name ends in .png, .bmp,
                         .svg or .pdf, or "-" writes it to standard output
      --format png|bmp   the image format for "-o -" or a name without an extension
                         (default png); svg and pdf need a name ending in .svg or .pdf
      --save-settings FILE  write the settings in force to FILE as "Save" does; "-" writes
                         them to standard output, and leaves out the messages as --quiet does
      --show-settings    print the settings in force as "name = value" lines
                         (with either of these, an image is made only when -o is given)
      --dpi N            resolution for the number font, 1 to 10000 (default 96, or the
                         --ppi of a --hex-size)
      --hex-size LENGTH  the hex measured across flats (between two parallel sides), such as
                         16mm, 2cm, 0.5in, 36pt or 90px: the whole hex side in pixels that
                         comes nearest is used instead of the settings file's (not with --side),
                         the size achieved is printed, a PNG states --ppi as its resolution and
                         an SVG or PDF page shows the hexes at exactly LENGTH
      --ppi N            pixels per inch of the image for --hex-size, 1 to 100000 (default 96)
      --onto PICTURE     lay the grid over the PNG file PICTURE and write the two as one PNG or
                         BMP of the picture's size; PICTURE is only read, but -o PICTURE
                         replaces it with the result once that is complete
      --offset X,Y       where the grid's top-left corner goes on the picture, in pixels, either
                         of them negative (default 0,0)
      --fit              the fewest hexes per row and column whose grid reaches from the offset
                         to the picture's right and bottom edges, instead of --columns and
                         --rows; a positive offset leaves the picture left of and above it bare
      --origin X,Y       like --offset with decimals, such as 12.5,7.25; without --onto the
                         image reaches from 0,0 to the grid's far corner
      --angle DEG        turn the grid by DEG degrees about its top-left corner, clockwise,
                         -30 to 30 (default 0)
      --stretch K        stretch the grid across its flats by K, 0.5 to 2 (default 1), for maps
                         printed slightly squashed
                         A --side with decimals, --origin, --angle or --stretch draws the grid
                         with real-valued geometry (as the SVG and PDF do); a whole --side alone
                         keeps the pixel grid
      --max-memory SIZE  the memory the pixels may take (such as 512M or 2G; default half the
                         memory available): the grid is drawn and saved band by band, in bands
                         that fit, so that grids larger than memory can be made
      --max-pixels N|none  refuse images of more than N pixels before drawing anything
                         (default 10000000000, 10 Gpx: the 1000 x 1000 grid of side 44 is
                         5 Gpx); none lifts the limit
  -q, --quiet            no progress bar and no messages but errors
  -h, --help             show this text
  -V, --version          show the program's name and version

Settings:
      --orientation flat|pointy   flat sides up (default) or points up
      --side N           length of a hex side in pixels, 5 to 600, decimals allowed (default 44)
      --columns N        hexes in a row, 1 to 1000 (default 10)
      --rows N           hexes in a column, 1 to 1000 (default 10)
      --thickness N      line thickness in pixels, 1 to 9 (default 1)
      --smooth, --no-smooth       smooth the slanted lines (default on)
      --indent, --no-indent       indent the first column or row (default off)
      --sideless N|off   only stubs of N percent of each side, N from 5 to 20 (default off)
      --no-sideless      whole sides
      --markers dots|crosshairs|off  centre markers (default off)
      --no-markers       no centre markers
      --numbering SCHEME|off  numbers in the hexes (default columns-digits), SCHEME one of
                           1 columns-digits    0101, 0201, 0301: columns on left
                           2 rows-digits       0101, 0102, 0103: rows on left
                           3 columns-letters   AA01, AB01, AC01: columns on left
                           4 rows-letters      AA01, AA02, AA03: rows on left
                           5 column-row        1,1 2,1 3,1
                           6 row-column        1,1 1,2 1,3
                         by number or name; 0 or off for no numbers
      --no-numbering     no numbers
      --numbers-at-bottom, --no-numbers-at-bottom  numbers at the bottom of the hex
      --first-row TEXT   number or letters of the first row, such as 1, 05 or AA (default 1)
      --first-column TEXT  the same for the first column
      --gap N            hexes left blank between numbered ones, 0 or more (default 0)
      --font "FACE SIZE [bold] [italic]"  the number font, size in points
                         (default "Arial Narrow 8")
      --line-colour C, --background-colour C, --number-colour C, --marker-colour C,
      --number-background-colour C
                         C is #RRGGBB, #RRGGBBAA (AA the opacity) or transparent; defaults
                         #000000, transparent, #404040, #202020, transparent

Posters (a PDF of the grid at its true size over several pages, to trim and glue):
      --poster PAPER     cut the grid into tiles of PAPER: a4, letter, a3, legal, tabloid or
                         WIDTHxHEIGHT with units (200mmx300mm, 8.5inx11in); the output must
                         end in .pdf. Page 1 shows the whole grid with the tiles numbered, then
                         one page per tile with trim marks and its row and column
      --margin LENGTH    unprinted edge of each page, mm, cm, in or pt (default 10mm)
      --overlap LENGTH   drawing repeated on neighbouring tiles for gluing (default 6mm)
      --landscape        turn the paper so that its longer side runs across

Exit codes: 0 done, 1 the image could not be made or written, 2 bad usage or a settings file
that cannot be read or is not a settings file.
)";
}

} // namespace cellweave
