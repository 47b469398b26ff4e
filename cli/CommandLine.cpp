// SPDX-License-Identifier: MIT
#include "cli/CommandLine.h"

#include "cli/OptionValues.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <getopt.h>
#include <sstream>
#include <string_view>
#include <strings.h>
#include <utility>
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

// "X,Y": the two numbers read by `parse`, or none when either is not one.
template <class T, class Parse>
std::optional<std::pair<T, T>> ParsePair(const std::string& text, Parse parse) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const Result<T> x = parse(text.substr(0, comma)), y = parse(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return std::pair<T, T>{*x, *y};
}

// "X,Y" with decimals, either negative.
Problem TakeOrigin(Parsing& p, const std::string& name, const char* value) {
    const auto origin = ParsePair<double>(value, [&](const std::string& part) {
        return ParseDecimal(name, part.c_str(), -1e9, 1e9);
    });
    if (!origin) return name + " takes X,Y in pixels such as 12.5,-7.25, not \"" + value + "\"";
    p.Options.OriginX = origin->first, p.Options.OriginY = origin->second;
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
    const auto offset = ParsePair<std::int32_t>(value, [&](const std::string& part) {
        return ParseWholeNumber(name, part.c_str(), -INT32_MAX, INT32_MAX);
    });
    if (!offset) return name + " takes X,Y in whole pixels such as 10,-20, not \"" + value + "\"";
    p.Options.OffsetX = offset->first, p.Options.OffsetY = offset->second;
    p.Options.OffsetGiven = true;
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

// --edges, --georef X0,Y0,SIZE, --crs EPSG:N and --world-file.

Problem SetEdges(Parsing& p, const std::string&, const char*) {
    p.Options.Gis.Edges = true;
    return std::nullopt;
}

Problem SetWorldFile(Parsing& p, const std::string&, const char*) {
    p.Options.Gis.WorldFile = true;
    return std::nullopt;
}

// --svg-groups, --svg-hexes and --svg-text.

template <bool SvgStructure::*Field> Problem SetSvg(Parsing& p, const std::string&, const char*) {
    p.Options.Svg.*Field = true;
    return std::nullopt;
}

Problem TakeGeoreference(Parsing& p, const std::string& name, const char* value) {
    const std::string text = value;
    const std::string takes =
        name + " takes X0,Y0,SIZE in map units such as 500000,4100000,0.5, not \"" + text + "\"";
    const std::size_t first = text.find(','), second = text.find(',', first + 1);
    if (first == std::string::npos || second == std::string::npos) return takes;
    const Result<double> x = ParseDecimal(name, text.substr(0, first).c_str(), -1e12, 1e12);
    const Result<double> y =
        ParseDecimal(name, text.substr(first + 1, second - first - 1).c_str(), -1e12, 1e12);
    const Result<double> size = ParseDecimal(name, text.substr(second + 1).c_str(), 0, 1e9);
    if (!x || !y || !size || *size <= 0) return takes;
    p.Options.Gis.Georef = Georeference{*x, *y, *size};
    return std::nullopt;
}

Problem TakeCrs(Parsing& p, const std::string& name, const char* value) {
    const std::string text = value;
    const std::string takes = name + " takes EPSG:N such as EPSG:32633, not \"" + text + "\"";
    if (text.size() < 6 || strncasecmp(value, "epsg:", 5) != 0) return takes;
    const Result<std::int32_t> code = ParseWholeNumber(name, text.c_str() + 5, 1, 999999);
    if (!code) return takes;
    p.Options.Gis.Epsg = *code;
    return std::nullopt;
}

Problem SetLandscape(Parsing& p, const std::string&, const char*) {
    p.Options.Poster.Landscape = p.Options.Poster.PageOptionsGiven = true;
    return std::nullopt;
}

// --find-grid takes its picture as --find-grid=PICTURE or as the one argument after the options.
Problem TakeFindGrid(Parsing& p, const std::string&, const char* value) {
    p.Options.FindGrid = true;
    if (value != nullptr) p.Options.FindGridPath = value;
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
    {"dry-run", Alone, 0, SetOption<&C::DryRun>},
    {"completion", Value, 0, TakeFileName<&C::CompletionShell>},
    {"json", Alone, 0, SetOption<&C::Json>},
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
    {"find-grid", optional_argument, 0, TakeFindGrid},
    {"grid-only", Alone, 0, SetOption<&C::GridOnly>},
    {"max-memory", Value, 0, TakeMaxMemory},
    {"max-pixels", Value, 0, TakeMaxPixels},
    {"poster", Value, 0, TakePoster},
    {"margin", Value, 0, TakePaperLength<&PosterOptions::MarginPoints, &PosterOptions::MarginText>},
    {"overlap", Value, 0,
     TakePaperLength<&PosterOptions::OverlapPoints, &PosterOptions::OverlapText>},
    {"landscape", Alone, 0, SetLandscape},
    {"edges", Alone, 0, SetEdges},
    {"georef", Value, 0, TakeGeoreference},
    {"crs", Value, 0, TakeCrs},
    {"world-file", Alone, 0, SetWorldFile},
    {"svg-groups", Alone, 0, SetSvg<&SvgStructure::Groups>},
    {"svg-hexes", Alone, 0, SetSvg<&SvgStructure::HexPaths>},
    {"svg-text", Alone, 0, SetSvg<&SvgStructure::TextLabels>},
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
               "\" (use .png, .bmp, .jpg, .svg, .pdf, .geojson, .gpkg or .tmx)";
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
    if (o.Json && !o.DryRun) return std::string("--json prints what --dry-run tells; give both");
    if (o.DryRun && (o.ShowSettings || o.SaveSettingsPath == StandardOutputName))
        return std::string("--dry-run writes its sizes to standard output; give it alone");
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
        if (o.GridOnly)
            return std::string(
                "--grid-only writes the grid at the size of the picture of --onto; give both");
        return std::nullopt;
    }
    if (o.OffsetGiven && o.OriginX)
        return std::string("--offset and --origin both place the grid; give one");
    if (o.Fit && (o.Overrides.HexesPerRow || o.Overrides.HexesPerColumn))
        return std::string(
            "--fit chooses the hexes per row and column; give it or --columns and --rows");
    if (o.Format == ImageFormat::Svg || o.Format == ImageFormat::Pdf) {
        return std::string("--onto writes the picture with its grid as PNG, BMP or JPEG, not ") +
               FormatName(o.Format);
    }
    if (o.GridOnly && o.Format != ImageFormat::Png)
        return std::string("--grid-only writes a transparent PNG, not ") + FormatName(o.Format);
    return std::nullopt;
}

// The GIS options go with the formats that carry them: the layers of edges with GeoJSON and
// GeoPackage, a world file with a picture in a file, a coordinate system with a placement.
Problem SettleGis(const CommandOptions& o) {
    const bool gis = IsGisFormat(o.Format);
    const bool picture = o.Format == ImageFormat::Png || o.Format == ImageFormat::Bmp;
    if (o.Gis.Edges && !gis)
        return "--edges adds a layer to GeoJSON and GeoPackage, not to \"" + o.OutputPath + "\"";
    if (o.Gis.WorldFile && (!picture || o.OutputPath == StandardOutputName || o.Poster.Paper))
        return "--world-file goes beside a PNG or BMP file, not \"" + o.OutputPath + "\"";
    if (o.Gis.Georef && !gis && !o.Gis.WorldFile)
        return std::string("--georef places GeoJSON, GeoPackage or --world-file on a map");
    if (o.Gis.Epsg != 0 && !o.Gis.Georef)
        return std::string("--crs names the coordinate system of --georef; give both");
    const bool files = gis || o.Format == ImageFormat::Tmx;
    if (files && o.OutputPath == StandardOutputName)
        return std::string("GeoJSON, GeoPackage and Tiled maps are written to files, not to "
                           "standard output");
    if (files && o.OntoPath)
        return std::string("--onto writes the picture with its grid as PNG, BMP or JPEG, not ") +
               FormatName(o.Format);
    return std::nullopt;
}

// The SVG's structure for editing goes with an SVG of the grid alone.
Problem SettleSvg(const CommandOptions& o) {
    if (!o.Svg.Any() || (o.Format == ImageFormat::Svg && !o.Poster.Paper)) return std::nullopt;
    const char* name = o.Svg.TextLabels ? "--svg-text"
                       : o.Svg.HexPaths ? "--svg-hexes"
                                        : "--svg-groups";
    return std::string(name) + " lays out an SVG for editing, not \"" + o.OutputPath + "\"";
}

// --find-grid chooses the orientation, side and placement itself: alone it prints them, with
// --onto it draws them over that picture.
Problem SettleFindGrid(const CommandOptions& o) {
    if (!o.FindGrid) return std::nullopt;
    if (!o.FindGridPath && !o.OntoPath)
        return std::string("--find-grid needs a picture: --find-grid PICTURE, or --onto PICTURE");
    if (o.FindGridPath && o.OntoPath)
        return std::string("--find-grid with --onto finds the grid on the picture of --onto; "
                           "give the picture once");
    if (o.RealSide || o.Overrides.HexSide || o.Overrides.Orientation || o.OriginX ||
        o.OffsetGiven || o.Angle || o.Stretch || o.HexSize)
        return std::string("--find-grid sets the orientation, side, origin, angle and stretch; "
                           "give it or them");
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
    if (optind == argc - 1 && parsing.Options.FindGrid && !parsing.Options.FindGridPath &&
        !parsing.Options.OntoPath)
        parsing.Options.FindGridPath = argv[optind++];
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
    if (const Problem problem = SettleFindGrid(parsing.Options))
        return Result<CommandOptions>::Failure(*problem);
    if (const Problem problem = SettlePoster(parsing.Options))
        return Result<CommandOptions>::Failure(*problem);
    if (const Problem problem = SettleGis(parsing.Options))
        return Result<CommandOptions>::Failure(*problem);
    if (const Problem problem = SettleSvg(parsing.Options))
        return Result<CommandOptions>::Failure(*problem);
    return parsing.Options;
}

bool WantsMapGeometry(const CommandOptions& o) {
    const bool wholeOrigin = !o.OriginX || (*o.OriginX == std::floor(*o.OriginX) &&
                                            *o.OriginY == std::floor(*o.OriginY) && o.OntoPath);
    return o.RealSide || o.Angle || o.Stretch || !wholeOrigin;
}

std::optional<std::string> CompletionScript(const std::string& shell) {
    std::string script;
    if (shell == "bash") {
        std::string words;
        for (const OptionEntry& entry : OptionTable)
            words += (words.empty() ? "--" : " --") + std::string(entry.Name);
        script = "# bash completion for cellweave-render, made from its option table\n"
                 "_cellweave_render() {\n"
                 "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
                 "    if [[ $cur == -* ]]; then\n"
                 "        COMPREPLY=($(compgen -W \"" +
                 words +
                 "\" -- \"$cur\"))\n"
                 "    else\n"
                 "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                 "    fi\n"
                 "}\n"
                 "complete -o filenames -F _cellweave_render cellweave-render\n";
    } else if (shell == "zsh") {
        script = "#compdef cellweave-render\n# zsh completion for cellweave-render, made from its "
                 "option table\n_arguments";
        for (const OptionEntry& entry : OptionTable) {
            script += " \\\n  '--" + std::string(entry.Name) + "[]" +
                      (entry.HasArgument == required_argument ? ":value:_files'" : "'");
            if (entry.Short != 0)
                script += " '-" + std::string(1, entry.Short) + "[]" +
                          (entry.HasArgument == required_argument ? ":value:_files'" : "'");
        }
        script += "\n";
    } else if (shell == "fish") {
        script = "# fish completion for cellweave-render, made from its option table\n";
        for (const OptionEntry& entry : OptionTable) {
            script += "complete -c cellweave-render -l " + std::string(entry.Name);
            if (entry.Short != 0) script += " -s " + std::string(1, entry.Short);
            if (entry.HasArgument == required_argument) script += " -r";
            script += "\n";
        }
    } else {
        return std::nullopt;
    }
    return script;
}

std::vector<std::string> LongOptionNames() {
    std::vector<std::string> names;
    for (const OptionEntry& entry : OptionTable) names.push_back(entry.Name);
    return names;
}

std::string VersionLine() {
    return std::string("cellweave-render ") + CELLWEAVE_VERSION;
}

namespace {

constexpr std::size_t HelpColumns = 80;
constexpr std::size_t DescriptionColumn = 25;

// The words of the text set in lines of at most HelpColumns: the first after `head`, the rest
// after `indent` blanks. A word longer than a line stands alone.
void SetWords(const std::string& head, const std::string& words, std::size_t indent,
              std::string& out) {
    std::string line = head;
    bool lineHasWords = false;
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        const std::size_t room = line.size() + (lineHasWords ? 1 : 0) + word.size();
        if (lineHasWords && room > HelpColumns) {
            out += line + "\n";
            line = std::string(indent, ' ');
            lineHasWords = false;
        }
        if (lineHasWords) line += ' ';
        line += word;
        lineHasWords = true;
    }
    out += line + "\n";
}

// The help text as written below, its option entries (an option line and the lines indented to
// the description column under it) and paragraphs set again to fit the terminal's 80 columns.
std::string FitToColumns(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string continuation(DescriptionColumn, ' ');
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        std::string words;
        std::size_t next = k + 1;
        for (; next < lines.size() && lines[next].starts_with(continuation); ++next)
            words += " " + lines[next];
        // A paragraph of plain text goes on to the next blank or indented line.
        const bool plain = !line.empty() && line[0] != ' ' && !line.starts_with("Usage:");
        for (; plain && next < lines.size() && !lines[next].empty() && lines[next][0] != ' ';
             ++next)
            words += " " + lines[next];
        const std::size_t lead = line.find_first_not_of(' ');
        if (lead != std::string::npos && lead >= 2 && lead <= 6 && line[lead] == '-') {
            // The description starts after the first run of two blanks past the option's names.
            std::size_t start = line.find("  ", lead);
            while (start != std::string::npos && start < line.size() && line[start] == ' ') ++start;
            if (start == std::string::npos) {
                // Names only: the description, if any, goes beneath.
                out += line + "\n";
                if (!words.empty()) SetWords(continuation, words, DescriptionColumn, out);
                k = next - 1;
                continue;
            }
            std::string head = line.substr(0, start);
            if (head.size() < DescriptionColumn)
                head.resize(DescriptionColumn, ' ');
            else if (!head.ends_with(' '))
                head += ' ';
            const std::string first = line.substr(start);
            // An option whose names fill the line puts its description on the next.
            if (head.size() + first.size() > HelpColumns && head.size() > DescriptionColumn) {
                out += head.substr(0, head.find_last_not_of(' ') + 1) + "\n";
                head = continuation;
            }
            SetWords(head, first + words, DescriptionColumn, out);
        } else if (line.size() > HelpColumns || !words.empty()) {
            const std::size_t indent = line.find_first_not_of(' ');
            SetWords(std::string(indent == std::string::npos ? 0 : indent, ' '), line + words,
                     indent == std::string::npos ? 0 : indent, out);
        } else {
            out += line + "\n";
        }
        k = next - 1;
    }
    return out;
}

const char* WrittenUsage() {
    return R"(Usage: cellweave-render [OPTION]...
Renders a hex grid without any window. A setting given here beats the settings file, which beats
the defaults.

  -s, --settings FILE    start from the settings FILE holds, read as the window's "Load" reads
                         it (a value read leniently, such as "12x" for 12, is warned about),
                         or FILE in the "name = value" form --show-settings prints; "-" reads
                         standard input; without it, from the defaults
  -o, --output FILE      the image to write (default "grid.png"); its name ends in .png, .bmp,
                         .svg, .pdf, .geojson, .gpkg or .tmx, or "-" writes it to standard
                         output; NAME.tmx is a Tiled map with NAME-tile.png and NAME-tile.tsx
                         beside it
      --format png|bmp|jpg  the image format for "-o -" or a name without an extension
                         (default png); svg and pdf need a name ending in .svg or .pdf
      --save-settings FILE  write the settings in force to FILE as "Save" does; "-" writes
                         them to standard output (the messages then go to standard error)
      --show-settings    print the settings in force as "name = value" lines
                         (with either of these, an image is made only when -o is given)
      --dry-run          print the image's size and the hex's as "name = value" lines and
                         draw nothing; with --json, as one JSON object
      --completion bash|zsh|fish  print the shell's completion script for this command
      --dpi N            resolution for the number font, 1 to 10000 (default 96, or the
                         --ppi of a --hex-size)
      --hex-size LENGTH  the hex measured across flats (between two parallel sides), such as
                         16mm, 2cm, 0.5in, 36pt or 90px: the whole hex side in pixels that
                         comes nearest is used instead of the settings file's (not with --side),
                         the size achieved is printed, a PNG states --ppi as its resolution and
                         an SVG or PDF page shows the hexes at exactly LENGTH
      --ppi N            pixels per inch of the image for --hex-size, 1 to 100000 (default 96)
      --onto PICTURE     lay the grid over the picture PICTURE (PNG, JPEG, WebP or TIFF) and
                         write the two as one PNG or BMP of the picture's size; PICTURE is only
                         read, but -o PICTURE replaces it with the result once that is complete
      --grid-only        with --onto, write the grid alone as a transparent PNG of the
                         picture's size, placed where it lies on the picture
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
      --find-grid [PICTURE]  find the hex grid already on PICTURE and print its
                         orientation, side, centre, angle, stretch, confidence and the options
                         that draw it (exit 1 and "no hex grid found" when there is none); with
                         --onto PICTURE instead, draw the found grid over that picture
      --max-memory SIZE  the memory the pixels may take (such as 512M or 2G; default half the
                         memory available): the grid is drawn and saved band by band, in bands
                         that fit, so that grids larger than memory can be made; --onto, SVG,
                         PDF and posters over it are refused with the least budget they need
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
      --line-colour C, --background-colour C, --number-colour C,
      --marker-colour C, --number-background-colour C
                         C is a CSS colour name (red, rebeccapurple), #RGB, #RRGGBB,
                         #RRGGBBAA (AA the opacity) or transparent; defaults #000000,
                         transparent, #404040, #202020, transparent

Posters (a PDF of the grid at its true size over several pages, to trim and glue):
      --poster PAPER     cut the grid into tiles of PAPER: a4, letter, a3, legal, tabloid or
                         WIDTHxHEIGHT with units (200mmx300mm, 8.5inx11in); the output must
                         end in .pdf. Page 1 shows the whole grid with the tiles numbered, then
                         one page per tile with trim marks and its row and column
      --margin LENGTH    unprinted edge of each page, mm, cm, in or pt (default 10mm)
      --overlap LENGTH   drawing repeated on neighbouring tiles for gluing (default 6mm)
      --landscape        turn the paper so that its longer side runs across

GIS (an output name ending in .geojson or .gpkg, or --format geojson|gpkg, writes the grid's
hexes as polygons through GDAL, with the fields label, column, row, q, r, x, y, z (cube:
x = q, z = r, y = -q-r), dcol, drow, centre_x and centre_y):
      --edges            add a layer "edges" with every side once and the number of hexes it
                         borders (for GeoJSON a second file, NAME-edges.geojson)
      --georef X0,Y0,SIZE  place the picture's top-left corner at X0,Y0 in map units, SIZE map
                         units per pixel (default: the picture's pixels, y pointing up)
      --crs EPSG:N       the coordinate system of --georef
      --world-file       write a world file beside a PNG (.pgw) or BMP (.bpw) so that GIS
                         places the picture where the polygons are

Editable SVG (an output name ending in .svg, or --format svg):
      --svg-groups       lay the SVG out for editing in Inkscape: the background, lines,
                         label backgrounds, labels and markers each a group (a layer) with an
                         id of that name; the picture stays the same
      --svg-hexes        and every hex's outline as a clear path of its own under the lines,
                         with an id from its label (hex-0101), ready to be filled
      --svg-text         and the labels as text elements in the number font instead of glyph
                         outlines (the look then depends on the fonts installed)

Exit codes: 0 done, 1 the image could not be made or written, 2 bad usage or a settings file
that cannot be read or is not a settings file.
)";
}

} // namespace

const char* UsageText() {
    static const std::string fitted = FitToColumns(WrittenUsage());
    return fitted.c_str();
}

} // namespace cellweave
