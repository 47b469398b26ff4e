#include "ui/PrintScaling.h"

#include <gtest/gtest.h>

#include <string>

namespace cellweave {
namespace {

TEST(PrintScaling, AnswersAndTheFactorsTheyGive) {
    const struct {
        std::string answer;
        float factor;
    } cases[] = {
        {"6.00", 6.0f},
        {"2.5", 2.5f},
        {"1.5x", 1.5f},
        {"3,5", 3.0f},
        {" 4", 4.0f},
        {".5", 0.5f},
        {"0", 0.0f},
        {"-1", -1.0f},
        {"abc", 0.0f},
        {"", 0.0f},
        {"x2", 0.0f},
        {".", 0.0f},
        {std::string(400, '9'), 0.0f}, // overflows to infinity: read as no factor
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ParseScalingFactor(c.answer), c.factor) << c.answer;
}

TEST(PrintScaling, PresetAndPrintedSize) {
    EXPECT_EQ(PrintScaleText(InitialPrintScale), "6.00");
    EXPECT_EQ(PrintScaleText(2.5f), "2.50");
    EXPECT_EQ(PrintedSize(101, 2.5f), 252); // 252.5 to the even neighbour
    EXPECT_EQ(PrintedSize(103, 2.5f), 258); // 257.5
    EXPECT_EQ(PrintedSize(683, 1.0f), 683);
    EXPECT_EQ(PrintedSize(683, 0.0001f), 0);
}

} // namespace
} // namespace cellweave
