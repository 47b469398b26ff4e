// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "common/Result.h"
#include "vector/Poster.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cellweave {

// A sheet of paper by name ("a4", in small letters for messages) or as typed ("200mmx300mm").
struct PaperSize {
    std::string Name;
    double WidthPoints = 0;
    double HeightPoints = 0;
    bool operator==(const PaperSize&) const = default;
};

// --poster and the options that shape its pages.
struct PosterOptions {
    std::optional<PaperSize> Paper; // none: no poster
    double MarginPoints = 10 * 72 / 25.4;
    std::string MarginText = "10mm";
    double OverlapPoints = 6 * 72 / 25.4;
    std::string OverlapText = "6mm";
    bool Landscape = false;
    // --margin, --overlap or --landscape was given: they mean nothing without --poster.
    bool PageOptionsGiven = false;
    bool operator==(const PosterOptions&) const = default;
};

// a4, letter, a3, legal or tabloid in any case of letters, or WIDTHxHEIGHT with units
// (200mmx300mm, 8.5inx11in, or 210x297mm with one unit for both). A refusal names the option.
Result<PaperSize> ParsePaperSize(const std::string& name, const char* text);

// A length on paper in points: a positive number with mm, cm, in or pt, or 0 (margins and
// overlaps may be none).
Result<double> ParsePaperLength(const std::string& name, const char* text);

// Why the paper, margin and overlap leave no tile to print, naming them; nothing when they do.
std::optional<std::string> RefusedPosterPage(const PosterOptions& options);

// The sheet the options describe, and the paper's name for messages ("a4 landscape"); for
// options with a paper.
PosterSheet SheetOf(const PosterOptions& options);
std::string PaperText(const PosterOptions& options);

} // namespace cellweave
