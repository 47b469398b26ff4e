// SPDX-License-Identifier: MIT
#include "settings/ControlRanges.h"

#include "common/Numbers.h"

#include <cstdint>

namespace cellweave {
namespace {

constexpr std::int32_t MostHexes = 1000;

struct ControlRange {
    const char* Name;
    std::int32_t GridSettings::*Field;
    std::int32_t Low, High;
    // Below this the value is left for the renderer to refuse.
    std::int32_t RefusedBelow;
};

const ControlRange Ranges[] = {
    {"hex side", &GridSettings::HexSide, SmallestHexSide, LargestHexSide, 1},
    {"hexes per row", &GridSettings::HexesPerRow, 1, MostHexes, 1},
    {"hexes per column", &GridSettings::HexesPerColumn, 1, MostHexes, 1},
    {"line thickness", &GridSettings::LineThickness, 1, 9, 1},
    {"stub size", &GridSettings::StubSize, 5, 20, INT32_MIN},
};

} // namespace

std::vector<std::string> BringIntoControlRanges(GridSettings& settings) {
    std::vector<std::string> changed;
    for (const ControlRange& range : Ranges) {
        // The stub size is drawn only for sideless hexes; otherwise its value does not matter.
        if (range.Field == &GridSettings::StubSize && !settings.Sideless) continue;
        std::int32_t& value = settings.*range.Field;
        const std::int32_t within = value > range.High                                 ? range.High
                                    : value < range.Low && value >= range.RefusedBelow ? range.Low
                                                                                       : value;
        if (within == value) continue;
        changed.push_back(std::string(range.Name) + " " + DecimalText(value) + " read as " +
                          DecimalText(within));
        value = within;
    }
    return changed;
}

std::int32_t CountWithinControlRange(std::int32_t count) {
    return count > MostHexes ? MostHexes : count;
}

} // namespace cellweave
