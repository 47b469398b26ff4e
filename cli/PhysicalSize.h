// SPDX-License-Identifier: MIT
#pragma once

#include "common/Result.h"
#include "render/GridSettings.h"

#include <cstdint>
#include <string>

namespace cellweave {

struct Length {
    double Inches = 0;
    std::string Unit; // as typed: mm, cm, in, pt or px

    bool operator==(const Length&) const = default;
};

// A length as typed for --hex-size: a positive number and one of the units mm, cm, in, pt, px
// ("16mm", "1.5 in"); px counts pixels at the given pixels per inch.
Result<Length> ParseLength(const std::string& text, double pixelsPerInch);

// The whole HexSide whose hexes come nearest to a length across flats (the distance between two
// parallel sides, 2 x LongLeg pixels), and what that length then is.
struct HexSideChoice {
    std::int32_t HexSide = 0;
    std::int64_t AcrossFlatsPixels = 0;
    // The pixels per inch at which a vector page shows the hexes exactly at the asked length.
    double ExactPixelsPerInch = 0;
};
Result<HexSideChoice> ChooseHexSide(const GridSettings& settings, double acrossFlatsInches,
                                    double pixelsPerInch);

// "hex 16.02 mm across flats at 300 ppi", in the unit of the typed length.
std::string AchievedSizeText(const HexSideChoice& choice, const std::string& unit,
                             double pixelsPerInch);

} // namespace cellweave
