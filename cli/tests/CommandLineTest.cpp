// SPDX-License-Identifier: MIT
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cellweave {
namespace {

Result<CommandOptions> Parse(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("cellweave-render")};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

std::string Shown(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += " [" + arg + "]";
    return text;
}

CommandOptions Expected(const std::function<void(CommandOptions&)>& change) {
    CommandOptions options;
    change(options);
    return options;
}

void Output(CommandOptions& o, const char* path, ImageFormat format) {
    o.OutputPath = path, o.OutputGiven = true, o.Format = format;
}

TEST(CommandLine, AcceptedFormsGiveTheirOptions) {
    using O = CommandOptions&;
    const auto settings = [](O o) { o.SettingsPath = "a.dat"; };
    const struct {
        std::vector<std::string> args;
        CommandOptions expected;
    } cases[] = {
        {{}, CommandOptions{}},
        {{"-s", "a.dat"}, Expected(settings)},
        {{"-sa.dat"}, Expected(settings)},
        {{"--settings=a.dat"}, Expected(settings)},
        {{"--settings", "a.dat"}, Expected(settings)},
        {{"--sett", "a.dat"}, Expected(settings)}, // a unique abbreviation
        {{"-qo", "out.BMP"},
         Expected([](O o) { o.Quiet = true, Output(o, "out.BMP", ImageFormat::Bmp); })},
        {{"-o", "-"}, Expected([](O o) { Output(o, "-", ImageFormat::Png); })},
        {{"-o", "-", "--format", "BMP"}, Expected([](O o) { Output(o, "-", ImageFormat::Bmp); })},
        {{"--format=bmp"},
         Expected([](O o) { o.OutputPath = "grid.bmp", o.Format = ImageFormat::Bmp; })},
        {{"--output=Grid.PNG", "--format", "png"},
         Expected([](O o) { Output(o, "Grid.PNG", ImageFormat::Png); })},
        {{"-o", "maps.d/grid"}, Expected([](O o) { Output(o, "maps.d/grid", ImageFormat::Png); })},
        {{"-o", "x.svg"}, Expected([](O o) { Output(o, "x.svg", ImageFormat::Svg); })},
        {{"-o", "x.pdf"}, Expected([](O o) { Output(o, "x.pdf", ImageFormat::Pdf); })},
        {{"-h"}, Expected([](O o) { o.Help = true; })},
        {{"--version"}, Expected([](O o) { o.Version = true; })},
        {{"-qV", "--"}, Expected([](O o) { o.Quiet = o.Version = true; })},
        {{"--dpi", "300", "--save-settings", "s.dat", "--show-settings"}, Expected([](O o) {
             o.Dpi = 300, o.DpiGiven = true, o.SaveSettingsPath = "s.dat", o.ShowSettings = true;
         })},
        {{"-s", "-"}, Expected([](O o) { o.SettingsPath = "-"; })},
        // Standard output then carries the file alone.
        {{"--save-settings", "-", "-o", "g.png"}, Expected([](O o) {
             o.SaveSettingsPath = "-";
             Output(o, "g.png", ImageFormat::Png);
         })},
        {{"--orientation", "pointy"},
         Expected([](O o) { o.Overrides.Orientation = Orientation::Horizontal; })},
        {{"--orientation=FLAT"},
         Expected([](O o) { o.Overrides.Orientation = Orientation::Vertical; })},
        {{"--side", "600", "--columns", "1", "--rows=1000", "--thickness", "9"}, Expected([](O o) {
             o.Overrides.HexSide = 600, o.Overrides.HexesPerRow = 1,
             o.Overrides.HexesPerColumn = 1000;
             o.Overrides.LineThickness = 9;
         })},
        {{"--side", "+5"}, Expected([](O o) { o.Overrides.HexSide = 5; })},
        {{"--no-smooth"}, Expected([](O o) { o.Overrides.AntiAlias = false; })},
        {{"--no-smooth", "--smooth"},
         Expected([](O o) { o.Overrides.AntiAlias = true; })}, // last wins
        {{"--indent"}, Expected([](O o) { o.Overrides.IndentFirst = true; })},
        {{"--no-indent"}, Expected([](O o) { o.Overrides.IndentFirst = false; })},
        {{"--sideless", "5"},
         Expected([](O o) { o.Overrides.Sideless = true, o.Overrides.StubSize = 5; })},
        {{"--sideless", "off"}, Expected([](O o) { o.Overrides.Sideless = false; })},
        {{"--no-sideless"}, Expected([](O o) { o.Overrides.Sideless = false; })},
        {{"--markers", "Crosshairs"}, Expected([](O o) {
             o.Overrides.CenterMarkers = true, o.Overrides.MarkerStyle = MarkerStyle::Crosshairs;
         })},
        {{"--markers=dots"}, Expected([](O o) {
             o.Overrides.CenterMarkers = true, o.Overrides.MarkerStyle = MarkerStyle::Dots;
         })},
        {{"--no-markers"}, Expected([](O o) { o.Overrides.CenterMarkers = false; })},
        {{"--numbering", "4"}, Expected([](O o) {
             o.Overrides.Numbering = true,
             o.Overrides.NumberingScheme = NumberingScheme::RowsLeftLetters;
         })},
        {{"--numbering", "row-column"}, Expected([](O o) {
             o.Overrides.Numbering = true,
             o.Overrides.NumberingScheme = NumberingScheme::RowCommaColumn;
         })},
        {{"--numbering", "0"}, Expected([](O o) { o.Overrides.Numbering = false; })},
        {{"--numbering", "off"}, Expected([](O o) { o.Overrides.Numbering = false; })},
        {{"--no-numbering"}, Expected([](O o) { o.Overrides.Numbering = false; })},
        {{"--numbers-at-bottom"}, Expected([](O o) { o.Overrides.NumbersAtBottom = true; })},
        {{"--first-row", "aa", "--first-column", "05b"},
         Expected([](O o) { o.Overrides.FirstRow = "AA", o.Overrides.FirstColumn = "05B"; })},
        {{"--gap", "2147483647"}, Expected([](O o) { o.Overrides.NumberingGap = 2147483647; })},
        {{"--font", "Liberation Sans Narrow 11 italic bold"}, Expected([](O o) {
             o.Overrides.NumberFont = NumberFontSpec{"Liberation Sans Narrow", 11, Bold | Italic};
         })},
        {{"--font=  DejaVu   Sans 8 "}, Expected([](O o) {
             o.Overrides.NumberFont = NumberFontSpec{"DejaVu Sans", 8, 0};
         })},
        {{"--line-colour", "#FF8000", "--background-colour", "Transparent",
          "--number-colour=#11223344", "--marker-colour", "#abcdef", "--number-background-colour",
          "#000000"},
         Expected([](O o) {
             o.Overrides.Colors = {MakeColor(255, 128, 0), Transparent,
                                   MakeColor(0x11, 0x22, 0x33, 0x44), MakeColor(0xAB, 0xCD, 0xEF),
                                   MakeColor(0, 0, 0)};
         })},
        // CSS names in any case, and #RGB with each digit doubled.
        {{"--line-colour", "RebeccaPurple", "--background-colour", "#f80", "--number-colour",
          "navy", "--marker-colour", "#FFF", "--number-background-colour", "lightgoldenrodyellow"},
         Expected([](O o) {
             o.Overrides.Colors = {MakeColor(0x66, 0x33, 0x99), MakeColor(0xFF, 0x88, 0x00),
                                   MakeColor(0, 0, 0x80), MakeColor(255, 255, 255),
                                   MakeColor(0xFA, 0xFA, 0xD2)};
         })},
    };
    for (const auto& c : cases) {
        const Result<CommandOptions> got = Parse(c.args);
        ASSERT_TRUE(got) << Shown(c.args) << ": " << got.Error();
        EXPECT_TRUE(*got == c.expected) << Shown(c.args);
    }
}

TEST(CommandLine, PosterOptionsShapeItsPages) {
    const auto a4 = *ParsePaperSize("--poster", "a4");
    const struct {
        std::vector<std::string> args;
        PosterOptions expected;
    } cases[] = {
        {{"--poster", "A4", "-o", "p.pdf"}, PosterOptions{.Paper = a4}},
        {{"-o", "p.PDF", "--poster=a4", "--margin", "5mm", "--overlap", "0", "--landscape"},
         PosterOptions{.Paper = a4,
                       .MarginPoints = 5 * 72 / 25.4,
                       .MarginText = "5mm",
                       .OverlapPoints = 0,
                       .OverlapText = "0",
                       .Landscape = true,
                       .PageOptionsGiven = true}},
        {{"--poster", "8.5inx11in", "--overlap=1cm", "-o", "p.pdf"},
         PosterOptions{.Paper = PaperSize{"8.5inx11in", 612, 792},
                       .OverlapPoints = 10 * 72 / 25.4,
                       .OverlapText = "1cm",
                       .PageOptionsGiven = true}},
    };
    for (const auto& c : cases) {
        const Result<CommandOptions> got = Parse(c.args);
        ASSERT_TRUE(got) << Shown(c.args) << ": " << got.Error();
        EXPECT_EQ(got->Format, ImageFormat::Pdf) << Shown(c.args);
        EXPECT_EQ(got->Poster.Paper, c.expected.Paper) << Shown(c.args);
        EXPECT_NEAR(got->Poster.MarginPoints, c.expected.MarginPoints, 1e-9) << Shown(c.args);
        EXPECT_NEAR(got->Poster.OverlapPoints, c.expected.OverlapPoints, 1e-9) << Shown(c.args);
        EXPECT_EQ(got->Poster.MarginText, c.expected.MarginText) << Shown(c.args);
        EXPECT_EQ(got->Poster.OverlapText, c.expected.OverlapText) << Shown(c.args);
        EXPECT_EQ(got->Poster.Landscape, c.expected.Landscape) << Shown(c.args);
    }
}

TEST(CommandLine, UsageErrorsAreOneLineNamingTheOption) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--save-settings", "-", "--show-settings"},
         "--save-settings - and --show-settings both write to standard output"},
        {{"-o", "-", "--save-settings=-"},
         "--save-settings - and -o - both write to standard output"},
        {{"--bogus=3"}, "unknown option \"--bogus\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"--num", "1"},
         "ambiguous option \"--num\": could be --numbering, --numbers-at-bottom, --number-colour, "
         "--number-background-colour"},
        {{"--settings"}, "--settings needs a value"},
        {{"-s"}, "-s needs a value"},
        {{"-qs"}, "-s needs a value"},
        {{"--settings="}, "--settings needs a file name"},
        {{"-o", ""}, "--output needs a file name"},
        {{"--quiet=1"}, "--quiet takes no value"},
        {{"extra"}, "unexpected argument \"extra\""},
        {{"--", "-q"}, "unexpected argument \"-q\""},
        {{"--side", "4"}, "--side takes a number from 5 to 600, not \"4\""},
        {{"--side", "601"}, "--side takes a number from 5 to 600, not \"601\""},
        {{"--side", "44px"}, "--side takes a number from 5 to 600, not \"44px\""},
        {{"--side", " 44"}, "--side takes a number from 5 to 600, not \" 44\""},
        {{"--side", "99999999999999999999"},
         "--side takes a number from 5 to 600, not \"99999999999999999999\""},
        {{"--columns", "0"}, "--columns takes a whole number from 1 to 1000, not \"0\""},
        {{"--rows", "1001"}, "--rows takes a whole number from 1 to 1000, not \"1001\""},
        {{"--thickness", "10"}, "--thickness takes a whole number from 1 to 9, not \"10\""},
        {{"--sideless", "21"}, "--sideless takes a whole number from 5 to 20, not \"21\""},
        {{"--gap", "-1"}, "--gap takes a whole number from 0 to 2147483647, not \"-1\""},
        {{"--dpi", "0"}, "--dpi takes a whole number from 1 to 10000, not \"0\""},
        {{"--orientation", "vertical"}, "--orientation takes flat or pointy, not \"vertical\""},
        {{"--markers", "stars"}, "--markers takes dots, crosshairs or off, not \"stars\""},
        {{"--numbering", "7"},
         "--numbering takes 0 to 6 or off, columns-digits, rows-digits, columns-letters, "
         "rows-letters, column-row, row-column, not \"7\""},
        {{"--first-row", "-1"},
         "--first-row takes a number or letters such as 1, 05 or AA, not \"-1\""},
        {{"--first-column", ""},
         "--first-column takes a number or letters such as 1, 05 or AA, not \"\""},
        {{"--line-colour", "reddish"},
         "--line-colour takes a colour name such as red, #RGB, #RRGGBB, #RRGGBBAA or transparent, "
         "not \"reddish\""},
        {{"--marker-colour", "#12345"},
         "--marker-colour takes a colour name such as red, #RGB, #RRGGBB, #RRGGBBAA or "
         "transparent, not \"#12345\""},
        {{"--number-colour", "#GG0000"},
         "--number-colour takes a colour name such as red, #RGB, #RRGGBB, #RRGGBBAA or "
         "transparent, not \"#GG0000\""},
        {{"--number-colour", "#GG0"},
         "--number-colour takes a colour name such as red, #RGB, #RRGGBB, #RRGGBBAA or "
         "transparent, not \"#GG0\""},
        {{"--font", "Arial"},
         "--font takes \"FACE SIZE [bold] [italic]\" with a size from 1 to 1000 points, such as "
         "\"Arial Narrow 8 bold\", not \"Arial\""},
        {{"--font", "Arial 0 bold"},
         "--font takes \"FACE SIZE [bold] [italic]\" with a size from 1 to 1000 points, such as "
         "\"Arial Narrow 8 bold\", not \"Arial 0 bold\""},
        {{"--format", "gif"},
         "--format takes png, bmp, jpg, svg, pdf, geojson, gpkg or tmx, not \"gif\""},
        {{"-o", "out.gif"},
         "unknown image extension \".gif\" in \"out.gif\" (use .png, .bmp, .jpg, .svg, .pdf, "
         ".geojson, .gpkg or .tmx)"},
        {{"-o", "grid."},
         "unknown image extension \".\" in \"grid.\" (use .png, .bmp, .jpg, .svg, .pdf, "
         ".geojson, .gpkg or .tmx)"},
        {{"-o", "out.png", "--format", "bmp"},
         "--format bmp does not match the output name \"out.png\""},
        {{"--poster", "a5", "-o", "p.pdf"},
         "--poster takes a4, letter, a3, legal, tabloid or WIDTHxHEIGHT with units such as "
         "200mmx300mm or 8.5inx11in, not \"a5\""},
        {{"--poster", "a4"},
         "--poster writes a PDF: the output name must end in .pdf, not \"grid.png\""},
        {{"--poster", "a4", "-o", "poster.svg"},
         "--poster writes a PDF: the output name must end in .pdf, not \"poster.svg\""},
        {{"--margin", "5mm", "-o", "p.pdf"},
         "--margin, --overlap and --landscape shape the pages of --poster, which is not given"},
        {{"--landscape"},
         "--margin, --overlap and --landscape shape the pages of --poster, which is not given"},
        {{"--poster", "a4", "--margin", "2px", "-o", "p.pdf"},
         "--margin takes a length with mm, cm, in or pt, such as 10mm, or 0, not \"2px\""},
        {{"--poster", "letter", "--overlap", "8in", "-o", "p.pdf"},
         "letter with --margin 10mm and --overlap 8in: An overlap of 203.2 mm is not less than "
         "the printable area's width of 195.9 mm"},
        {{"--edges"}, "--edges adds a layer to GeoJSON and GeoPackage, not to \"grid.png\""},
        {{"--world-file", "-o", "g.svg"},
         "--world-file goes beside a PNG or BMP file, not \"g.svg\""},
        {{"--world-file", "-o", "-"}, "--world-file goes beside a PNG or BMP file, not \"-\""},
        {{"--georef", "1,2,0.5"}, "--georef places GeoJSON, GeoPackage or --world-file on a map"},
        {{"--georef", "1,2", "-o", "g.gpkg"},
         "--georef takes X0,Y0,SIZE in map units such as 500000,4100000,0.5, not \"1,2\""},
        {{"--georef", "1,2,0", "-o", "g.gpkg"},
         "--georef takes X0,Y0,SIZE in map units such as 500000,4100000,0.5, not \"1,2,0\""},
        {{"--crs", "EPSG:4326", "-o", "g.geojson"},
         "--crs names the coordinate system of --georef; give both"},
        {{"--crs", "4326", "--georef", "0,0,1", "-o", "g.geojson"},
         "--crs takes EPSG:N such as EPSG:32633, not \"4326\""},
        {{"--format", "gpkg", "-o", "-"},
         "GeoJSON, GeoPackage and Tiled maps are written to files, not to standard output"},
        {{"-o", "-", "--format", "tmx"},
         "GeoJSON, GeoPackage and Tiled maps are written to files, not to standard output"},
        {{"--onto", "map.png", "-o", "g.geojson"},
         "--onto writes the picture with its grid as PNG, BMP or JPEG, not geojson"},
        {{"--svg-groups"}, "--svg-groups lays out an SVG for editing, not \"grid.png\""},
        {{"--svg-hexes", "-o", "g.pdf"}, "--svg-hexes lays out an SVG for editing, not \"g.pdf\""},
        {{"--svg-hexes", "--svg-text", "-o", "-", "--format", "png"},
         "--svg-text lays out an SVG for editing, not \"-\""},
        {{"--poster", "a4", "--margin", "16cm", "-o", "p.pdf", "--landscape"},
         "a4 landscape with --margin 16cm and --overlap 6mm: A margin of 160 mm on each side "
         "leaves no printable area on a page of 297 mm × 210 mm"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const Result<CommandOptions> got = Parse(c.args);
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(got) << Shown(c.args);
        EXPECT_EQ(got.Error(), c.message) << Shown(c.args);
        EXPECT_EQ(printed, "") << Shown(c.args); // the caller words the error, getopt stays quiet
    }
}

TEST(CommandLine, PhysicalSizesAndPicturesAreReadWithTheirOptions) {
    using O = CommandOptions&;
    const struct {
        std::vector<std::string> args;
        CommandOptions expected;
    } cases[] = {
        {{"--hex-size", "16mm", "--ppi", "300"}, Expected([](O o) {
             o.HexSize = Length{16 / 25.4, "mm"}, o.HexSizeText = "16mm";
             o.PixelsPerInch = 300, o.PixelsPerInchGiven = true;
         })},
        // px counts pixels at the --ppi given, even after --hex-size.
        {{"--hex-size=150px", "--ppi=100000"}, Expected([](O o) {
             o.HexSize = Length{150.0 / 100000, "px"}, o.HexSizeText = "150px";
             o.PixelsPerInch = 100000, o.PixelsPerInchGiven = true;
         })},
        {{"--hex-size", "1.5 in"}, Expected([](O o) {
             o.HexSize = Length{1.5, "in"}, o.HexSizeText = "1.5 in";
         })},
        {{"--onto", "map.png"}, Expected([](O o) { o.OntoPath = "map.png"; })},
        {{"--onto", "map.png", "--offset", "-12,7", "--fit", "-o", "out.bmp"}, Expected([](O o) {
             o.OntoPath = "map.png", o.OffsetX = -12, o.OffsetY = 7, o.OffsetGiven = true;
             o.Fit = true, Output(o, "out.bmp", ImageFormat::Bmp);
         })},
        {{"--onto=map.png", "--offset=0,-2147483647"}, Expected([](O o) {
             o.OntoPath = "map.png", o.OffsetY = -2147483647, o.OffsetGiven = true;
         })},
    };
    for (const auto& c : cases) {
        const Result<CommandOptions> got = Parse(c.args);
        ASSERT_TRUE(got) << Shown(c.args) << ": " << got.Error();
        EXPECT_TRUE(*got == c.expected) << Shown(c.args);
        if (got->HexSize) {
            EXPECT_DOUBLE_EQ(got->HexSize->Inches, c.expected.HexSize->Inches) << Shown(c.args);
        }
    }
}

TEST(CommandLine, BadLengthsResolutionsAndPlacesAreUsageErrorsNamingTheValue) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--hex-size", "16 parsecs"},
         "--hex-size \"16 parsecs\": the unit must be mm, cm, in, pt or px"},
        {{"--hex-size", "-3mm"}, "--hex-size \"-3mm\": the length must be a positive number"},
        {{"--hex-size", "0"}, "--hex-size \"0\": the unit must be mm, cm, in, pt or px"},
        {{"--hex-size", "0mm"}, "--hex-size \"0mm\": the length must be a positive number"},
        {{"--hex-size", "1000in"},
         "--hex-size \"1000in\": the hex side would be 55426 pixels, outside the 5 to 600 "
         "pixels a side may have"},
        {{"--hex-size", "0.001mm"},
         "--hex-size \"0.001mm\": the hex side would be 0 pixels, outside the 5 to 600 pixels a "
         "side may have"},
        {{"--hex-size", "mm"},
         "--hex-size \"mm\": not a number with a unit (mm, cm, in, pt or px)"},
        {{"--hex-size", "16mm", "--ppi", "0"},
         "--ppi takes a whole number from 1 to 100000, not \"0\""},
        {{"--hex-size", "16mm", "--ppi", "100001"},
         "--ppi takes a whole number from 1 to 100000, not \"100001\""},
        {{"--hex-size", "16mm", "--ppi", "300dpi"},
         "--ppi takes a whole number from 1 to 100000, not \"300dpi\""},
        {{"--ppi", "300"}, "--ppi is the resolution of --hex-size; give both"},
        {{"--hex-size", "16mm", "--side", "40"},
         "--side and --hex-size both set the hex side; give one"},
        {{"--onto", ""}, "--onto needs a file name"},
        {{"--onto", "map.png", "--offset", "3"},
         "--offset takes X,Y in whole pixels such as 10,-20, not \"3\""},
        {{"--onto", "map.png", "--offset", "3,y"},
         "--offset takes X,Y in whole pixels such as 10,-20, not \"3,y\""},
        {{"--onto", "map.png", "--offset", "1,2,3"},
         "--offset takes X,Y in whole pixels such as 10,-20, not \"1,2,3\""},
        {{"--onto", "map.png", "--offset", "2147483648,0"},
         "--offset takes X,Y in whole pixels such as 10,-20, not \"2147483648,0\""},
        {{"--offset", "1,2"}, "--offset places the grid on the picture of --onto; give both"},
        {{"--fit"}, "--fit fits the grid to the picture of --onto; give both"},
        {{"--onto", "map.png", "--fit", "--columns", "3"},
         "--fit chooses the hexes per row and column; give it or --columns and --rows"},
        {{"--onto", "map.png", "-o", "map.svg"},
         "--onto writes the picture with its grid as PNG, BMP or JPEG, not svg"},
        {{"--onto", "map.png", "-o", "map.pdf"},
         "--onto writes the picture with its grid as PNG, BMP or JPEG, not pdf"},
    };
    for (const auto& c : cases) {
        const Result<CommandOptions> got = Parse(c.args);
        ASSERT_FALSE(got) << Shown(c.args);
        EXPECT_EQ(got.Error(), c.message) << Shown(c.args);
    }
}

TEST(CommandLine, HelpNamesEveryOptionAndNoOther) {
    const std::string help = UsageText();
    std::set<std::string> named;
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < help.size() &&
               (std::islower(static_cast<unsigned char>(help[end])) || help[end] == '-'))
            ++end;
        named.insert(help.substr(at + 2, end - at - 2));
    }
    const std::vector<std::string> names = LongOptionNames();
    EXPECT_EQ(named, std::set<std::string>(names.begin(), names.end()));
    // A terminal of 80 columns shows every line whole.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

} // namespace
} // namespace cellweave
