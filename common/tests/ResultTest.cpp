// SPDX-License-Identifier: MIT
#include "common/Result.h"

#include <gtest/gtest.h>

#include <string>

namespace cellweave {
namespace {

TEST(Result, CarriesTheValueOrTheReason) {
    const Result<std::string> good = std::string("grid");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, "grid");
    EXPECT_EQ(good->size(), 4u);
    const auto bad = Result<std::string>::Failure("no room");
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.Error(), "no room");
    EXPECT_TRUE(Status::Ok());
    EXPECT_FALSE(Status::Failure("full"));
    EXPECT_EQ(Status::Failure("full").Error(), "full");
}

TEST(ResultDeathTest, ReadingTheValueOfAFailureBreaksTheContract) {
    if (!AssertsActive) GTEST_SKIP() << "contract checks are compiled out of this build";
    const auto bad = Result<std::string>::Failure("no room");
    EXPECT_DEATH((void)bad->size(), "contract broken");
    EXPECT_DEATH((void)*bad, "contract broken");
}

} // namespace
} // namespace cellweave
