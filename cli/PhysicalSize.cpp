// SPDX-License-Identifier: MIT
#include "cli/PhysicalSize.h"

#include "common/PlainDecimal.h"
#include "render/HexLayout.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace cellweave {
namespace {

struct Unit {
    const char* Name;
    double PerInch; // 0 for px, which depends on the resolution
};

constexpr Unit kUnits[] = {{"mm", 25.4}, {"cm", 2.54}, {"in", 1}, {"pt", 72}, {"px", 0}};

const Unit* UnitOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    for (const Unit& unit : kUnits) {
        if (text == unit.Name) return &unit;
    }
    return nullptr;
}

} // namespace

Result<Length> ParseLength(const std::string& text, double pixelsPerInch) {
    auto bad = [&](const std::string& why) {
        return Result<Length>::Failure("--hex-size \"" + text + "\": " + why);
    };
    // The number's grammar is every option's: no leading blank, hexadecimal or exponent.
    const std::size_t length = PlainDecimalLength(text, true);
    if (length == 0) return bad("not a number with a unit (mm, cm, in, pt or px)");
    errno = 0;
    const double value = std::strtod(text.substr(0, length).c_str(), nullptr);
    const char* end = text.c_str() + length;
    const Unit* unit = UnitOf(end);
    if (unit == nullptr) return bad("the unit must be mm, cm, in, pt or px");
    if (errno != 0 || !std::isfinite(value) || !(value > 0))
        return bad("the length must be a positive number");
    return Length{unit->PerInch == 0 ? value / pixelsPerInch : value / unit->PerInch, unit->Name};
}

Result<HexSideChoice> ChooseHexSide(const GridSettings& settings, double acrossFlatsInches,
                                    double pixelsPerInch) {
    const double wanted = acrossFlatsInches * pixelsPerInch; // pixels
    // 2 x LongLeg is about HexSide x sqrt(3); the rounding of LongLeg is settled by trying the
    // neighbours of that estimate.
    const double estimate = wanted / std::sqrt(3.0);
    // The sides --side takes; the nearest side is found among them and their neighbours, so a
    // length just past either end is refused by the side it would need.
    const auto outside = [&](double side) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the hex side would be %.0f pixels, outside the %d to %d pixels a side may "
                      "have",
                      side, SmallestHexSide, LargestHexSide);
        return Result<HexSideChoice>::Failure(text);
    };
    if (!(estimate < LargestHexSide + 2)) return outside(estimate);
    if (!(estimate > SmallestHexSide - 2)) return outside(estimate);
    HexSideChoice best;
    double bestMiss = 0;
    GridSettings probe = settings;
    probe.LineThickness = 1; // the legs do not depend on it
    for (std::int64_t side = std::llround(estimate) - 2; side <= std::llround(estimate) + 2;
         ++side) {
        if (side < 1) continue;
        probe.HexSide = static_cast<std::int32_t>(side);
        const std::int64_t flats = 2 * HexLayout::Create(probe, 1, 1)->Geometry().LongLeg;
        // Among sides with the same flats, the one whose exact hexagon is nearest.
        const double miss = std::abs(static_cast<double>(flats) - wanted) * 1e6 +
                            std::abs(static_cast<double>(side) * std::sqrt(3.0) - wanted);
        if (best.HexSide == 0 || miss < bestMiss) {
            best = {probe.HexSide, flats, static_cast<double>(flats) / acrossFlatsInches};
            bestMiss = miss;
        }
    }
    if (best.HexSide < SmallestHexSide || best.HexSide > LargestHexSide)
        return outside(best.HexSide);
    return best;
}

std::string AchievedSizeText(const HexSideChoice& choice, const std::string& unitName,
                             double pixelsPerInch) {
    const Unit* unit = UnitOf(unitName);
    if (unit == nullptr) unit = &kUnits[0];
    const double inches = static_cast<double>(choice.AcrossFlatsPixels) / pixelsPerInch;
    const double shown = unit->PerInch == 0 ? inches * pixelsPerInch : inches * unit->PerInch;
    char text[160];
    std::snprintf(text, sizeof text, "hex %.2f %s across flats at %g ppi", shown, unit->Name,
                  pixelsPerInch);
    return text;
}

} // namespace cellweave
