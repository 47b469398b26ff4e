// SPDX-License-Identifier: MIT
#pragma once

#include "common/Color.h"
#include "common/Result.h"
#include "export/ImageFormat.h"
#include "render/GridSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cellweave {

// The values the options take, read from their text and written back in the same forms for
// --show-settings. A refusal is one line that names the option (`name`) and what it takes.

// "png", "bmp", "svg", "pdf", "geojson", "gpkg" or "tmx": the --format value and the output
// name's extension.
const char* FormatName(ImageFormat format);
std::optional<ImageFormat> ImageFormatOfExtension(const std::string& lowerCaseExtension);
Result<ImageFormat> ParseImageFormat(const std::string& name, const char* text);

// Decimal digits with an optional sign, nothing around them, from low to high.
Result<std::int32_t> ParseWholeNumber(const std::string& name, const char* text, std::int64_t low,
                                      std::int64_t high);

// A size in bytes for --max-memory: a positive number with a unit of K, M, G or T (powers of
// 1024; "MiB", "MB" and "M" alike) or none for bytes, such as "512M" or "1.5G". At least 16 MiB:
// less cannot hold a band of any real grid.
// A number with or without decimals from low to high, such as 43.87 or -0.8.
Result<double> ParseDecimal(const std::string& name, const char* text, double low, double high);

Result<std::uint64_t> ParseMemorySize(const std::string& name, const char* text);

// --max-pixels: a whole number of pixels, at least 1, or "none" for no limit (0).
Result<std::uint64_t> ParsePixelLimit(const std::string& name, const char* text);

// "off" turns off a setting that otherwise takes a value (--sideless, --markers, --numbering).
bool IsOff(const char* text);

// "flat" (flat sides up) or "pointy" (points up).
Result<Orientation> ParseOrientation(const std::string& name, const char* text);
const char* OrientationName(Orientation orientation);

Result<MarkerStyle> ParseMarkerStyle(const std::string& name, const char* text);
const char* MarkerStyleName(MarkerStyle style);

// 0 (off) to 6, or a scheme's short name: columns-digits, rows-digits, columns-letters,
// rows-letters, column-row, row-column.
Result<int> ParseNumberingChoice(const std::string& name, const char* text);
std::string NumberingSchemeName(NumberingScheme scheme);

// The first row or column: a number or letters, as the window's field takes them: the first
// character a digit or a letter, letters made capitals.
Result<std::string> ParseFirstNumberText(const std::string& name, const char* text);

// "#RRGGBB" (opaque), "#RRGGBBAA" or "transparent".
Result<Color> ParseColor(const std::string& name, const char* text);
std::string ColorText(Color color);

// "FACE SIZE [bold] [italic]", the size in points: "Arial Narrow 8 bold".
Result<NumberFontSpec> ParseFontSpec(const std::string& name, const char* text);
std::string FontSpecText(const NumberFontSpec& font);

} // namespace cellweave
