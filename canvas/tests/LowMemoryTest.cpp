// SPDX-License-Identifier: MIT
#include "canvas/FontHandle.h"
#include "canvas/RasterImage.h"
#include "testing/Sanitizers.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace cellweave {
namespace {

// 2304 pt at 96 dpi: the largest number font in common use on large maps, 3072 pixels high. One
// digit's cell is about 6 MB and its glyph bitmap about 3 MB.
constexpr std::int32_t HugeFontPoints = 2304;

bool HasInk(const CoverageMask& mask) {
    for (std::uint8_t c : mask.Coverage) {
        if (c != 0) return true;
    }
    return false;
}

TEST(LowMemory, HugeFontAndImageAreRefusedCleanlyUnderAnAddressSpaceLimit) {
    if (test::UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any "
                        "RLIMIT_AS these tests could set";
    const test::ChildOutcome outcome = test::RunInChild(test::AddressSpaceHeadroom(64u << 20), [] {
        if (CreateRasterImage(8000, 8000, PixelFormat::Rgba8888))
            return Status::Failure("a 256 MB image was made");
        auto font = FontHandle::Create("Liberation Sans", HugeFontPoints, 0);
        if (!font) return Status::Failure("the font was refused: " + font.Error());
        const CoverageMask one = (*font)->RenderText("8");
        if (one.Width != (*font)->MeasureTextWidth("8") || !HasInk(one))
            return Status::Failure("one digit did not draw");
        // Fifty digits make a cell of about 300 MB.
        const std::string many(50, '8');
        if ((*font)->MeasureTextWidth(many) != 50 * one.Width)
            return Status::Failure("fifty digits are not fifty advances wide");
        const CoverageMask cell = (*font)->RenderText(many);
        if (cell.Width != 0 || !cell.Coverage.empty())
            return Status::Failure("a cell of " + std::to_string(cell.Width) + " pixels was made");
        return Status::Ok();
    });
    EXPECT_TRUE(outcome.finished) << outcome.error;
    EXPECT_TRUE(outcome.ok) << outcome.error;
}

TEST(LowMemory, GlyphsThatCannotBeHeldDrawNothingAndKeepTheirAdvance) {
    if (test::UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any "
                        "RLIMIT_AS these tests could set";
    auto measured = FontHandle::Create("Liberation Sans", HugeFontPoints, 0);
    auto font = FontHandle::Create("Liberation Sans", HugeFontPoints, 0);
    ASSERT_TRUE(measured && font) << measured.Error() << font.Error();
    const int advance = (*measured)->MeasureTextWidth("8");
    ASSERT_GT(advance, 1000);
    // The fresh font has no glyph in its cache, and the child has room for no digit.
    const test::ChildOutcome outcome =
        test::RunInChild(test::AddressSpaceHeadroom(2u << 20), [font = *font, advance] {
            const CoverageMask cell = font->RenderText("8");
            if (HasInk(cell)) return Status::Failure("the digit drew");
            const int width = font->MeasureTextWidth("88");
            if (width != 2 * advance)
                return Status::Failure("two digits measure " + std::to_string(width) + ", not " +
                                       std::to_string(2 * advance));
            return Status::Ok();
        });
    EXPECT_TRUE(outcome.finished) << outcome.error;
    EXPECT_TRUE(outcome.ok) << outcome.error;
}

} // namespace
} // namespace cellweave
