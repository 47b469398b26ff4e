// SPDX-License-Identifier: MIT
#include "canvas/FontHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace cellweave {
namespace {

// Style bits for FontHandle::Create, combined with |. Each is a separate bit, so any mix can be
// asked for in one number.
constexpr std::int32_t kBold = 256;
constexpr std::int32_t kItalic = 512;
constexpr std::int32_t kUnderline = 4;
constexpr std::int32_t kStrikeOut = 8;

// Creates a font at 96 dpi, where 8 points are 10.67 pixels and give an em of 11. A failure is
// recorded here with its message, but the test runs on, so callers must check for null before they
// use the font.
std::shared_ptr<const FontHandle> MakeFont(const std::string& face, int size, int style = 0) {
    auto font = FontHandle::Create(face, size, style, 96);
    if (!font) {
        ADD_FAILURE() << face << " " << size << " pt: " << font.Error();
        return nullptr;
    }
    return *font;
}

// Coverage is stored row by row with no padding: in a mask 20 wide, (3, 2) is byte 43. Nothing
// checks the range, so x and y must lie inside the mask.
std::uint8_t At(const CoverageMask& mask, int x, int y) {
    return mask.Coverage[static_cast<std::size_t>(y) * mask.Width + x];
}

// Adds partial coverage as well as full, so the sum compares the weight of two renderings and is 0
// only for a mask without ink.
long InkSum(const CoverageMask& mask) {
    long sum = 0;
    for (std::uint8_t c : mask.Coverage) sum += c;
    return sum;
}

// Asks for full coverage, so a row with a gap or a soft pixel does not count.
bool RowFullyInked(const CoverageMask& mask, int y) {
    for (int x = 0; x < mask.Width; ++x) {
        if (At(mask, x, y) != 255) return false;
    }
    // In a mask without columns the loop finds no gap, yet such a row must not pass as inked.
    return mask.Width > 0;
}

// Searches from the right and stops at the first column with any coverage, however faint. A mask
// that is empty or has no ink gives -1.
int RightmostInkedColumn(const CoverageMask& mask) {
    for (int x = mask.Width - 1; x >= 0; --x) {
        for (int y = 0; y < mask.Height; ++y) {
            if (At(mask, x, y) != 0) return x;
        }
    }
    return -1;
}

// The same search from the bottom row upward, again with -1 when there is no ink.
int LowestInkedRow(const CoverageMask& mask) {
    for (int y = mask.Height - 1; y >= 0; --y) {
        for (int x = 0; x < mask.Width; ++x) {
            if (At(mask, x, y) != 0) return y;
        }
    }
    return -1;
}

// Compares the sizes as well as the bytes, since a 2 x 6 and a 3 x 4 mask could hold the same
// twelve bytes.
bool SameMask(const CoverageMask& a, const CoverageMask& b) {
    return a.Width == b.Width && a.Height == b.Height && a.Coverage == b.Coverage;
}

TEST(FontHandleTest, CreateAcceptsInstalledAndMetricAliasedFamiliesOnly) {
    struct Case {
        const char* face;
        int size;
        int style;
        int dpi;
        const char* family; // nullptr: creation must fail
        int em;
    };
    // The em is size * dpi / 72, rounded to the nearest pixel: 8 points at 120 dpi are 13.33, so
    // 13. Half a pixel still rounds up to 1, while 35 / 72 is refused. Family names match in spite
    // of letter case and doubled spaces, as the second row shows.
    const Case cases[] = {
        {"Arial Narrow", 8, 0, 96, "Liberation Sans Narrow", 11}, // 10.67 px
        {"arial  narrow", 8, 0, 96, "Liberation Sans Narrow", 11},
        {"Arial", 12, kBold | kItalic, 96, "Liberation Sans", 16},
        // the second family name of a condensed DejaVu file
        {"DejaVu Sans Condensed", 9, 0, 96, "DejaVu Sans Condensed", 12},
        {"Liberation Sans Narrow", 8, 0, 120, "Liberation Sans Narrow", 13}, // 13.33 px
        {"Arial Narrow", 1, 0, 36, "Liberation Sans Narrow", 1},             // exactly 0.5 px
        {"NoSuchFace123", 8, 0, 96, nullptr, 0},
        // a generic name is never a family of its own, only a fallback list
        {"sans-serif", 8, 0, 96, nullptr, 0},
        {"", 8, 0, 96, nullptr, 0},
        {"Arial Narrow", 0, 0, 96, nullptr, 0},
        {"Arial Narrow", -8, 0, 96, nullptr, 0},
        {"Arial Narrow", 1, 0, 35, nullptr, 0}, // 0.49 px
        {"Arial Narrow", 100000, 0, 96, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Adds the row's values to each failure in the loop, as the checks alone do not say which
        // row they belong to.
        SCOPED_TRACE(std::string("\"") + c.face + "\" " + std::to_string(c.size) + " pt style " +
                     std::to_string(c.style) + " at " + std::to_string(c.dpi) + " dpi");
        const auto font = FontHandle::Create(c.face, c.size, c.style, c.dpi);
        if (c.family == nullptr) {
            if (font) {
                ADD_FAILURE() << "created " << (*font)->FamilyName();
            } else {
                // A refusal must also say why, because callers print this text.
                EXPECT_FALSE(font.Error().empty());
            }
            continue;
        }
        ASSERT_TRUE(font) << font.Error();
        EXPECT_EQ((*font)->FamilyName(), c.family);
        EXPECT_EQ((*font)->EmHeight(), c.em);
    }

    // The family drawn with: the alias's target, or the substitute fontconfig itself names.
    EXPECT_EQ(FontHandle::NearestFamily("Arial Narrow"), "Liberation Sans Narrow");
    // Stays empty if the command cannot start. The comparison then fails, since the nearest family
    // must not be empty, so a missing tool does not go unnoticed.
    std::string said;
    if (std::FILE* pipe = popen("fc-match -f '%{family[0]}' NoSuchFace123", "r")) {
        // The character is kept as an int so that EOF differs from byte 255. The format string
        // prints no newline, so the output can be compared as it is.
        for (int ch; (ch = std::fgetc(pipe)) != EOF;) said += static_cast<char>(ch);
        pclose(pipe);
    }
    EXPECT_EQ(FontHandle::NearestFamily("NoSuchFace123"), said);
    EXPECT_FALSE(FontHandle::NearestFamily("NoSuchFace123").empty());

    const auto fallback = FontHandle::Default();
    ASSERT_NE(fallback, nullptr);
    // Compares pointers: both calls must return the same shared font, not two equal ones.
    EXPECT_EQ(fallback, FontHandle::Default());
    EXPECT_EQ(fallback->FamilyName(), "DejaVu Sans");
    EXPECT_EQ(fallback->EmHeight(), 12);
    EXPECT_GT(fallback->MeasureTextWidth("0101"), 0);
}

TEST(FontHandleTest, CellIsAscentPlusDescentForEveryText) {
    const auto font = MakeFont("Arial Narrow", 8);
    ASSERT_NE(font, nullptr);
    // usWinAscent 1888 and usWinDescent 431 of 2048 units at 11 px: 10.14 and 2.31, rounded up.
    EXPECT_EQ(font->Ascent(), 11);
    EXPECT_EQ(font->Descent(), 3);
    // The samples include a space, which has no ink, and an accented capital of two bytes. All
    // must get the same 11 + 3 = 14 rows, so the height does not follow the ink.
    for (const char* text : {"0101", "1", "Wg", " ", "\xC3\x89"}) {
        EXPECT_EQ(font->MeasureTextHeight(text), 14) << text;
        EXPECT_EQ(font->RenderText(text).Height, 14) << text;
    }
    // Empty text is the exception to the fixed cell height: it measures 0 both ways and renders a
    // mask without bytes.
    EXPECT_EQ(font->MeasureTextHeight(""), 0);
    EXPECT_EQ(font->MeasureTextWidth(""), 0);
    const CoverageMask empty = font->RenderText("");
    EXPECT_EQ(empty.Width, 0);
    EXPECT_EQ(empty.Height, 0);
    EXPECT_TRUE(empty.Coverage.empty());
}

TEST(FontHandleTest, DigitsShareOneAdvanceAndSitOnTheBaseline) {
    const auto font = MakeFont("Arial Narrow", 8);
    ASSERT_NE(font, nullptr);
    const int digit = font->MeasureTextWidth("0");
    EXPECT_GT(digit, 0);
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
        EXPECT_EQ(font->MeasureTextWidth(d), digit) << d;
    }
    // An upright face adds nothing after the last glyph, so four digits are exactly four advances
    // wide. Italic text differs, as the bold and italic test shows.
    EXPECT_EQ(font->MeasureTextWidth("0101"), 4 * digit);

    const CoverageMask mask = font->RenderText("0101");
    EXPECT_EQ(mask.Width, 4 * digit);
    EXPECT_EQ(mask.Height, font->MeasureTextHeight("0101"));
    // The sizes must agree before At is used, since it indexes by Width without a check. This is
    // an ASSERT for that reason.
    ASSERT_EQ(mask.Coverage.size(), static_cast<std::size_t>(mask.Width) * mask.Height);
    EXPECT_GT(InkSum(mask), 0);
    // Looks for at least one fully covered pixel, as a sum above 0 would also accept text that is
    // faint throughout.
    EXPECT_NE(std::find(mask.Coverage.begin(), mask.Coverage.end(), 255), mask.Coverage.end());
    // Hinting snaps the bottoms of the digits onto the baseline, the top edge of row Ascent().
    EXPECT_EQ(LowestInkedRow(mask), font->Ascent() - 1);
}

TEST(FontHandleTest, BoldAndItalicForRealAndSynthesisedFaces) {
    struct Case {
        const char* face;
        bool synthesised; // the family has no bold or italic file of its own
    };
    for (const Case c : {Case{"Arial Narrow", false}, Case{"DejaVu Math TeX Gyre", true}}) {
        SCOPED_TRACE(c.face);
        const auto regular = MakeFont(c.face, 8);
        const auto bold = MakeFont(c.face, 8, kBold);
        const auto italic = MakeFont(c.face, 8, kItalic);
        ASSERT_TRUE(regular && bold && italic);

        const int regularWidth = regular->MeasureTextWidth("0101");
        const int boldWidth = bold->MeasureTextWidth("0101");
        // A synthesised bold widens every glyph by at least a pixel (one at this size).
        if (c.synthesised) {
            // One extra pixel for each of the four glyphs in "0101".
            EXPECT_EQ(boldWidth, regularWidth + 4);
        } else {
            // A real bold file brings its own advances, so all that can be asked is that it is not
            // narrower.
            EXPECT_GE(boldWidth, regularWidth);
        }
        EXPECT_GT(InkSum(bold->RenderText("0101")), InkSum(regular->RenderText("0101")));

        // Overhang = rightmost inked column of "H" - advance of "H" + 2, so the rendered "H"
        // has its last ink exactly two columns before the right edge of its cell.
        const int advanceH = italic->MeasureTextWidth("HH") - italic->MeasureTextWidth("H");
        const int overhang = italic->MeasureTextWidth("H") - advanceH;
        EXPECT_GT(overhang, 0);
        const CoverageMask h = italic->RenderText("H");
        // Follows from the formula above: width = advance + overhang = rightmost column + 2. Ink
        // ending in column 7 gives a cell 9 wide.
        EXPECT_EQ(RightmostInkedColumn(h), h.Width - 2);
        const int digit = italic->MeasureTextWidth("00") - italic->MeasureTextWidth("0");
        // The overhang was measured on "H" but must hold for digits too, so it belongs to the font
        // and not to the text.
        EXPECT_EQ(italic->MeasureTextWidth("0101"), 4 * digit + overhang);
        // Shows that the glyph really leans, as the width checks alone would also pass for an
        // upright glyph in a wider cell.
        EXPECT_GT(RightmostInkedColumn(h), RightmostInkedColumn(regular->RenderText("H")));
    }
}

TEST(FontHandleTest, UnderlineAndStrikeOutAreFullRowsBelowAndAboveTheBaseline) {
    struct Case {
        int style;
        bool rowBelowBaseline;
        bool rowAboveBaseline;
    };
    // The plain style comes first to show that the digits alone fill no row from edge to edge; a
    // full row in the other cases must then come from a line.
    const Case cases[] = {
        {0, false, false},
        {kUnderline, true, false},
        {kStrikeOut, false, true},
        {kUnderline | kStrikeOut, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        const auto font = MakeFont("Arial Narrow", 8, c.style);
        ASSERT_NE(font, nullptr);
        const CoverageMask mask = font->RenderText("0101");
        ASSERT_EQ(mask.Width, font->MeasureTextWidth("0101"));
        bool below = false;
        bool above = false;
        for (int y = 0; y < mask.Height; ++y) {
            // Row Ascent() is the first one below the baseline, so with an ascent of 11 rows 0 to
            // 10 are above it. The conditional picks which flag to set, and neither flag is ever
            // cleared again.
            if (RowFullyInked(mask, y)) (y >= font->Ascent() ? below : above) = true;
        }
        EXPECT_EQ(below, c.rowBelowBaseline);
        EXPECT_EQ(above, c.rowAboveBaseline);
    }
}

TEST(FontHandleTest, CachedAndConcurrentRenderingGiveTheSameMasks) {
    const std::string texts[] = {"0101", "AB,12", "Wg", "\xC3\xA9\xE2\x82\xAC"};
    // This font is used by one thread only and supplies the expected masks. The other one is first
    // used inside the threads, so they fill its cache while competing with each other.
    const auto reference = MakeFont("Arial Narrow", 8);
    const auto shared = MakeFont("Arial Narrow", 8); // starts with an empty cache
    ASSERT_TRUE(reference && shared);
    std::vector<CoverageMask> expected;
    for (const std::string& text : texts) {
        expected.push_back(reference->RenderText(text));
        // Renders the same text a second time, which must give the mask of the first call.
        EXPECT_TRUE(SameMask(reference->RenderText(text), expected.back())) << text;
    }

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Takes t by value because the loop changes it while the thread runs. The rest is captured
        // by reference and stays valid because all threads are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // Shifts the order by thread: in round 0 threads 0 to 3 take texts 0 to 3, and in
                // round 1 they take 1, 2, 3 and 0. Different texts are thus requested side by
                // side, and each thread meets every text many times.
                const std::size_t i = static_cast<std::size_t>(t + round) % std::size(texts);
                if (!SameMask(shared->RenderText(texts[i]), expected[i]) ||
                    shared->MeasureTextWidth(texts[i]) != expected[i].Width) {
                    ++mismatches;
                }
            }
        });
    }
    // Joining comes before the count is read, or late mismatches would be missed.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(FontHandleTest, MalformedUtf8DrawsReplacementCharacters) {
    // U+FFFD in UTF-8, a valid three-byte sequence that draws one glyph.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string same;
    };
    // A cut-off but valid start counts as one error, so E2 82 gives one replacement. In C0 AF, ED
    // A0 80 and F4 90 80 80 the first two bytes can never belong together, so each byte is
    // replaced on its own. Some literals are split because a hex escape would otherwise take the
    // following B or 1 as another digit.
    const Case cases[] = {
        {"\xE2\x82", replacement},                                 // truncated sequence: one
        {"\xC0\xAF", replacement + replacement},                   // overlong: per byte
        {"\xED\xA0\x80", replacement + replacement + replacement}, // surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement}, // > U+10FFFF
        {"A\xFF"
         "B",
         "A" + replacement + "B"},
        {"\x80"
         "1",
         replacement + "1"},
    };
    const auto font = MakeFont("Arial Narrow", 8);
    ASSERT_NE(font, nullptr);
    // With a replacement of no width, texts with different numbers of them would measure the same
    // and the widths would prove nothing.
    ASSERT_GT(font->MeasureTextWidth(replacement), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(font->MeasureTextWidth(c.bytes), font->MeasureTextWidth(c.same)) << c.same;
        EXPECT_TRUE(SameMask(font->RenderText(c.bytes), font->RenderText(c.same))) << c.same;
    }
}

} // namespace
} // namespace cellweave

namespace cellweave {
namespace {

// A one-pixel em leaves glyphs whose bitmaps have rows but no columns (or neither), and cells
// that may be empty: each must come out as a mask of the measured size.
TEST(FontHandleTest, OnePixelFontsRenderMasksOfTheMeasuredSize) {
    // All four rows come to an em of one pixel: 1 point at 96 dpi is 1.33, and 8 points at 9 dpi
    // are exactly 1.
    const struct {
        const char* face;
        int size, style, dpi;
    } fonts[] = {
        {"Arial Narrow", 1, 0, 96},
        {"Arial Narrow", 8, 0, 9},
        {"Arial Narrow", 8, kBold | kItalic | kUnderline | kStrikeOut, 9},
        {"DejaVu Sans", 1, kItalic, 96},
    };
    for (const auto& f : fonts) {
        auto font = FontHandle::Create(f.face, f.size, f.style, f.dpi);
        ASSERT_TRUE(font) << f.face << " " << f.size << " pt at " << f.dpi << ": " << font.Error();
        // Makes sure the row really tests the one-pixel case, even if the rounding changes.
        ASSERT_EQ((*font)->EmHeight(), 1) << f.face;
        // The texts also cover a trailing space and a control character, so glyphs without visible
        // ink are included.
        for (const char* text : {"0123456789", "H", ", ", "\x01"}) {
            const CoverageMask mask = (*font)->RenderText(text);
            EXPECT_EQ(mask.Width, (*font)->MeasureTextWidth(text)) << f.face << " " << text;
            EXPECT_EQ(mask.Height, (*font)->MeasureTextHeight(text)) << f.face << " " << text;
            // Must hold for a zero width or height too, where the mask has no bytes at all.
            EXPECT_EQ(mask.Coverage.size(), static_cast<std::size_t>(mask.Width) * mask.Height);
        }
    }
}

// A window of the cell holds exactly the cell's pixels there, whatever edges it crosses.
TEST(FontHandleTest, WindowOfACellMatchesTheWholeCell) {
    // The second style turns on everything at once, so slant, widened glyphs and both lines are
    // cut by the windows as well.
    for (int style : {0, kBold | kItalic | kUnderline | kStrikeOut}) {
        const auto font = MakeFont("Arial Narrow", 11, style);
        ASSERT_TRUE(font);
        const CoverageMask whole = font->RenderText("1078");
        // Only the part inside the cell is returned. Window (-4, -3, 9, 8) covers columns -4 to 4
        // and rows -3 to 4, which leaves 5 x 5. A window starting just right of the cell has width
        // 0 but keeps its height of 5.
        const struct {
            IntRect window;
            int width, height; // of the cut to the cell
        } cases[] = {
            {{0, 0, whole.Width, whole.Height}, whole.Width, whole.Height},
            {{3, 2, 5, 7}, 5, 7},
            {{-4, -3, 9, 8}, 5, 5},
            {{whole.Width - 3, whole.Height - 2, 10, 10}, 3, 2},
            {{-100, 5, 1000, 1}, whole.Width, 1},
            {{whole.Width, 0, 5, 5}, 0, 5},
            {{2, 2, 0, 0}, 0, 0},
        };
        for (const auto& c : cases) {
            const CoverageMask part = font->RenderText("1078", c.window);
            // The size is checked first and ends the test if wrong, since the loops below read the
            // whole cell over the range of the cut part.
            ASSERT_EQ(part.Width, c.width) << style << " at " << c.window.X << "," << c.window.Y;
            ASSERT_EQ(part.Height, c.height) << style << " at " << c.window.X << "," << c.window.Y;
            // The cut part begins at the window's corner or, if that is negative, at the cell's
            // edge: for a window at -4 its column 0 is column 0 of the cell. The type is spelled
            // out because std::max needs both arguments to have the same one.
            const std::int64_t left = std::max<std::int64_t>(c.window.X, 0);
            const std::int64_t top = std::max<std::int64_t>(c.window.Y, 0);
            for (int y = 0; y < part.Height; ++y) {
                for (int x = 0; x < part.Width; ++x) {
                    ASSERT_EQ(At(part, x, y),
                              At(whole, static_cast<int>(left + x), static_cast<int>(top + y)))
                        << style << " window at " << c.window.X << "," << c.window.Y << ", pixel "
                        << x << "," << y;
                }
            }
        }
    }
}

} // namespace
} // namespace cellweave
