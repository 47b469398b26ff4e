// SPDX-License-Identifier: MIT
#include "canvas/FontHandle.h"

#include "canvas/MemoryBudget_p.h"
#include "common/FontStyle.h"
#include "common/Utf8.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>

namespace cellweave {
namespace {

// A larger em makes single glyph bitmaps of tens of megabytes, and the cache keeps one per
// character; such sizes only come from an edited settings file, so they are refused.
constexpr std::int64_t kMaxEmHeight = 4096;

// FreeType takes the shear in 16.16 fixed point; truncated it is 0x3333, with which the golden
// images were drawn.
constexpr FT_Fixed kItalicShear = static_cast<FT_Fixed>(ItalicShear * 0x10000);

// The process-wide FreeType library. FreeType allows one library across threads when
// FT_New_Face and FT_Done_Face are serialised; fontconfig lookups take the same lock so that font
// creation is safe from any thread. It is never destroyed: the default font lives in static
// storage and may be released after any other static object.
struct FontLibrary {
    FT_Library FreeType = nullptr;
    std::mutex Mutex;
};

FontLibrary& SharedLibrary() {
    static FontLibrary* library = [] {
        auto* created = new FontLibrary;
        if (FT_Init_FreeType(&created->FreeType) != 0) created->FreeType = nullptr;
        return created;
    }();
    return *library;
}

// A malformed sequence becomes one U+FFFD per maximal ill-formed prefix, so a truncated character
// costs one replacement, not one per byte.
std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> codes;
    codes.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = DecodeUtf8At(text, at);
        codes.push_back(sequence.CodePoint);
        at += sequence.Length;
    }
    return codes;
}

// Font units scaled to pixels and rounded up, for extents that must not clip glyphs.
int CeilScale(long units, int em, int unitsPerEm) {
    const std::int64_t scaled = static_cast<std::int64_t>(std::max(units, 0L)) * em;
    return static_cast<int>((scaled + unitsPerEm - 1) / unitsPerEm);
}

double Scale(long units, int em, int unitsPerEm) {
    return static_cast<double>(units) * em / unitsPerEm;
}

// FreeType renders a glyph into a bitmap of its own, which is then copied into the cache: both
// are held at once. The box is the outline's, grid-fitted as FreeType fits it.
bool CanBackGlyphBitmaps(FT_GlyphSlot slot) {
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const std::int64_t width = ((static_cast<std::int64_t>(box.xMax) + 63) >> 6) - (box.xMin >> 6);
    const std::int64_t height = ((static_cast<std::int64_t>(box.yMax) + 63) >> 6) - (box.yMin >> 6);
    // Beyond this the product could overflow; no such glyph fits in memory anyway.
    constexpr std::int64_t Side = std::int64_t{1} << 24;
    if (width > Side || height > Side) return false;
    if (width <= 0 || height <= 0) return true;
    return CanBackFreshMemory(2 * static_cast<std::uint64_t>(width) * height);
}

struct Glyph {
    int Advance = 0;
    int Left = 0; // bitmap origin relative to the pen on the baseline, y up
    int Top = 0;
    int Width = 0;
    int Rows = 0;
    std::vector<std::uint8_t> Coverage;
};

// A horizontal band of the text cell painted with full ink.
struct Stroke {
    bool Enabled = false;
    int Top = 0;
    int Thickness = 0;
};

struct FamilyMatch {
    std::string File;
    int FaceIndex = 0;
    std::string Family;   // the installed family that serves the face; empty when none does
    std::string Fallback; // the family fontconfig chose, a substitute when it does not serve
};

// fontconfig compares family names without regard to blanks or letter case; so does this.
bool SameFamilyName(const FcChar8* a, const FcChar8* b) {
    const auto fold = [](const FcChar8*& s) {
        while (*s == ' ') ++s;
        return *s >= 'A' && *s <= 'Z' ? *s - 'A' + 'a' : *s;
    };
    for (;;) {
        const int x = fold(a);
        const int y = fold(b);
        if (x != y) return false;
        if (x == 0) return true;
        ++a;
        ++b;
    }
}

std::string PatternString(FcPattern* pattern, const char* object, int n) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || value == nullptr) {
        return {};
    }
    return reinterpret_cast<const char*>(value);
}

// fontconfig always returns some font; this tells whether the family it chose really serves the
// face. The chosen family is accepted when it is the requested name itself or when the
// configuration put it into the request with a strong binding (a metric-compatible alias such as
// Arial Narrow -> Liberation Sans Narrow). Families added with a weak binding are the generic
// fallback list, which also replaces generic names such as "sans-serif" entirely, so those do not
// match either: no installed family carries that name.
// Called with the library lock held.
Result<FamilyMatch> LookUpFamily(const std::string& face, int em, bool bold, bool italic) {
    FcPattern* request = FcPatternCreate();
    if (request == nullptr) return Result<FamilyMatch>::Failure("Out of memory matching fonts");
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    FcPatternAddInteger(request, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(request, FC_PIXEL_SIZE, em);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    if (match == nullptr) {
        FcPatternDestroy(request);
        return Result<FamilyMatch>::Failure("No fonts are available through fontconfig");
    }

    std::string served;
    std::string fallback = PatternString(match, FC_FAMILY, 0);
    const auto* requested = reinterpret_cast<const FcChar8*>(face.c_str());
    // A font may list several families ("DejaVu Sans", "DejaVu Sans Condensed"); the one the
    // request asked for is the one to report.
    for (int n = 0; served.empty(); ++n) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, n, &family) != FcResultMatch) break;
        if (SameFamilyName(family, requested)) {
            served = reinterpret_cast<const char*>(family);
            break;
        }
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        for (int k = 0;
             FcPatternGetWithBinding(request, FC_FAMILY, k, &value, &binding) == FcResultMatch;
             ++k) {
            if (value.type == FcTypeString && binding == FcValueBindingStrong &&
                SameFamilyName(value.u.s, family)) {
                served = reinterpret_cast<const char*>(family);
                break;
            }
        }
    }

    FamilyMatch found;
    found.File = PatternString(match, FC_FILE, 0);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.FaceIndex = index;
    found.Family = served;
    found.Fallback = fallback;
    FcPatternDestroy(match);
    FcPatternDestroy(request);
    return found;
}

// The family that serves the face, with its file. Called with the library lock held.
Result<FamilyMatch> MatchFamily(const std::string& face, int em, bool bold, bool italic) {
    Result<FamilyMatch> found = LookUpFamily(face, em, bold, italic);
    if (!found) return found;
    if (found->Family.empty()) {
        return Result<FamilyMatch>::Failure("Font \"" + face + "\" is not installed (\"" +
                                            found->Fallback + "\" would only be a substitute)");
    }
    if (found->File.empty()) {
        return Result<FamilyMatch>::Failure("Font \"" + face + "\" has no file");
    }
    return found;
}

struct FaceMetrics {
    int Ascent = 0;
    int Descent = 0;
    Stroke Underline;
    Stroke StrikeOut;
};

// The cell is the usWin extent of the font, as a Windows desktop lays out a line: every glyph of
// a well-made font lies inside it. Ascent and descent are each rounded up, so hinting that lifts
// a top or drops a descender by part of a pixel still lands inside the cell. Fonts without an
// OS/2 extent use the hhea one.
FaceMetrics MeasureFace(FT_Face face, int em, std::int32_t style) {
    const int unitsPerEm = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    long ascender = face->ascender;
    long descender = -face->descender;
    if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascender = os2->usWinAscent;
        descender = os2->usWinDescent;
    }
    if (ascender + descender <= 0) {
        ascender = face->bbox.yMax;
        descender = -face->bbox.yMin;
    }
    FaceMetrics metrics;
    metrics.Ascent = CeilScale(ascender, em, unitsPerEm);
    metrics.Descent = CeilScale(descender, em, unitsPerEm);
    if (metrics.Ascent + metrics.Descent == 0) metrics.Ascent = em;
    const int height = metrics.Ascent + metrics.Descent;

    // FreeType gives the centre of the underline (post stores its top); a font without a post
    // table gets a stroke of a fourteenth of the em, a tenth of the em below the baseline.
    long underlineSize = face->underline_thickness;
    long underlineCentre = face->underline_position;
    if (underlineSize <= 0) {
        underlineSize = unitsPerEm / 14;
        underlineCentre = -unitsPerEm / 10;
    }
    if (style & Underline) {
        Stroke& line = metrics.Underline;
        line.Enabled = true;
        line.Thickness =
            std::max(1, static_cast<int>(std::lround(Scale(underlineSize, em, unitsPerEm))));
        line.Top = metrics.Ascent +
                   static_cast<int>(
                       std::lround(Scale(-underlineCentre, em, unitsPerEm) - line.Thickness / 2.0));
        // Inside the cell, and below the baseline whenever the descent leaves a row for it.
        line.Top = std::min(line.Top, height - line.Thickness);
        line.Top = std::max(line.Top, std::min(metrics.Ascent, height - 1));
    }

    // OS/2 stores the top of the strike-out stroke above the baseline. Without it the stroke is
    // centred a quarter em up, about half the x-height of a Latin font.
    long strikeSize = underlineSize;
    long strikeTop = unitsPerEm / 4 + strikeSize / 2;
    if (os2 != nullptr && os2->yStrikeoutSize > 0) {
        strikeSize = os2->yStrikeoutSize;
        strikeTop = os2->yStrikeoutPosition;
    }
    if (style & StrikeOut) {
        Stroke& line = metrics.StrikeOut;
        line.Enabled = true;
        line.Thickness =
            std::max(1, static_cast<int>(std::lround(Scale(strikeSize, em, unitsPerEm))));
        line.Top = metrics.Ascent - static_cast<int>(std::lround(Scale(strikeTop, em, unitsPerEm)));
        line.Top = std::clamp(line.Top, 0, std::max(0, metrics.Ascent - line.Thickness));
    }
    return metrics;
}

// What Default() falls back to when no font can be opened at all: text takes no room and draws
// nothing, so the drawing code needs no special case.
class AbsentFont final : public FontHandle {
  public:
    int MeasureTextWidth(std::string_view) const override { return 0; }
    int MeasureTextHeight(std::string_view) const override { return 0; }
    CoverageMask RenderText(std::string_view) const override { return {}; }
    CoverageMask RenderText(std::string_view, const IntRect&) const override { return {}; }
    int EmHeight() const override { return 0; }
    int Ascent() const override { return 0; }
    int Descent() const override { return 0; }
    const std::string& FamilyName() const override { return family_; }

  private:
    std::string family_;
};

class FreeTypeFont final : public FontHandle {
  public:
    FreeTypeFont(FT_Face face, std::string family, int em, const FaceMetrics& metrics,
                 bool emboldened, bool slanted, bool italic)
        : face_(face), family_(std::move(family)), em_(em), metrics_(metrics), slanted_(slanted) {
        if (emboldened) {
            // FreeType's own synthetic bold strength, a 24th of the em; the advance grows by it
            // rounded to whole pixels, at least one, so the thicker glyphs keep their spacing.
            emboldenStrength_ = FT_MulFix(face_->units_per_EM, face_->size->metrics.y_scale) / 24;
            emboldenAdvance_ = std::max<FT_Pos>(64, (emboldenStrength_ + 32) & ~63);
        }
        if (italic) {
            // The overhang is measured on "H", whose upper right corner leans furthest out.
            const std::vector<const Glyph*> glyphs = GlyphsFor("H");
            const int advance = glyphs.front()->Advance;
            const int wideWidth = advance + 2 * em_ + 2;
            const CoverageMask wide =
                Compose(glyphs, wideWidth, {0, 0, wideWidth, CellHeight()}, false);
            int rightmost = -1;
            for (int y = 0; y < wide.Height; ++y) {
                for (int x = wide.Width - 1; x > rightmost; --x) {
                    if (wide.Coverage[static_cast<std::size_t>(y) * wide.Width + x] != 0) {
                        rightmost = x;
                        break;
                    }
                }
            }
            overhang_ = rightmost < 0 ? 0 : std::max(0, rightmost - advance + 2);
        }
    }

    ~FreeTypeFont() override {
        FontLibrary& library = SharedLibrary();
        std::lock_guard lock(library.Mutex);
        FT_Done_Face(face_);
    }

    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;

    int MeasureTextWidth(std::string_view text) const override {
        if (text.empty()) return 0;
        try {
            return CellWidth(GlyphsFor(text));
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }

    int MeasureTextHeight(std::string_view text) const override {
        return text.empty() ? 0 : metrics_.Ascent + metrics_.Descent;
    }

    CoverageMask RenderText(std::string_view text) const override {
        if (text.empty()) return {};
        // A text the process has no memory for draws nothing, and the grid around it is still
        // drawn right.
        try {
            const std::vector<const Glyph*> glyphs = GlyphsFor(text);
            return Compose(glyphs, CellWidth(glyphs), {0, 0, CellWidth(glyphs), CellHeight()},
                           true);
        } catch (const std::bad_alloc&) {
            return {};
        }
    }

    CoverageMask RenderText(std::string_view text, const IntRect& window) const override {
        if (text.empty()) return {};
        try {
            const std::vector<const Glyph*> glyphs = GlyphsFor(text);
            const int width = CellWidth(glyphs);
            return Compose(glyphs, width, window.Intersected({0, 0, width, CellHeight()}), true);
        } catch (const std::bad_alloc&) {
            return {};
        }
    }

    int EmHeight() const override { return em_; }
    int Ascent() const override { return metrics_.Ascent; }
    int Descent() const override { return metrics_.Descent; }
    const std::string& FamilyName() const override { return family_; }

  private:
    static std::int64_t AdvanceSum(const std::vector<const Glyph*>& glyphs) {
        std::int64_t sum = 0;
        for (const Glyph* glyph : glyphs) sum += glyph->Advance;
        return sum;
    }

    int CellHeight() const { return metrics_.Ascent + metrics_.Descent; }

    int CellWidth(const std::vector<const Glyph*>& glyphs) const {
        const std::int64_t width = AdvanceSum(glyphs) + overhang_;
        return static_cast<int>(
            std::clamp<std::int64_t>(width, 0, std::numeric_limits<int>::max()));
    }

    // Glyphs are combined like layers of ink (a + b - ab), so two glyphs that share an edge
    // pixel fill it instead of leaving the lighter of the two. Only the window of the cell
    // (inside it) is composed; each of its pixels comes out as in the whole cell.
    CoverageMask Compose(const std::vector<const Glyph*>& glyphs, int width, const IntRect& window,
                         bool decorate) const {
        CoverageMask mask;
        mask.Width = static_cast<int>(window.Width);
        mask.Height = static_cast<int>(window.Height);
        // The cell is zeroed in full, so an allocation the kernel grants but cannot back would
        // bring the out-of-memory killer: such a cell is not made at all.
        if (!CanBackFreshMemory(static_cast<std::uint64_t>(mask.Width) * mask.Height)) return {};
        mask.Coverage.assign(static_cast<std::size_t>(mask.Width) * mask.Height, 0);
        if (window.IsEmpty()) return mask;
        std::int64_t pen = 0;
        for (const Glyph* glyph : glyphs) {
            // The glyph's bitmap origin in window pixels.
            const std::int64_t left = pen + glyph->Left - window.X;
            const std::int64_t top = metrics_.Ascent - glyph->Top - window.Y;
            pen += glyph->Advance;
            const std::int64_t from = std::max<std::int64_t>(0, -left);
            const std::int64_t to = std::min<std::int64_t>(glyph->Width, mask.Width - left);
            const std::int64_t firstRow = std::max<std::int64_t>(0, -top);
            const std::int64_t endRow = std::min<std::int64_t>(glyph->Rows, mask.Height - top);
            for (std::int64_t row = firstRow; row < endRow && from < to; ++row) {
                const std::uint8_t* source =
                    glyph->Coverage.data() + static_cast<std::size_t>(row) * glyph->Width;
                std::uint8_t* target =
                    mask.Coverage.data() + static_cast<std::size_t>(top + row) * mask.Width;
                for (std::int64_t column = from; column < to; ++column) {
                    const int a = target[left + column];
                    const int b = source[column];
                    target[left + column] = static_cast<std::uint8_t>(a + b - (a * b + 127) / 255);
                }
            }
        }
        if (decorate) {
            // Lines run under the advance of the text, not under an italic overhang.
            const std::int64_t length = std::clamp<std::int64_t>(pen, 0, width);
            const std::int64_t first = std::max<std::int64_t>(window.X, 0) - window.X;
            const std::int64_t last = std::min<std::int64_t>(window.Right(), length) - window.X;
            for (const Stroke* stroke : {&metrics_.Underline, &metrics_.StrikeOut}) {
                if (!stroke->Enabled || first >= last) continue;
                const std::int64_t top = std::max<std::int64_t>(stroke->Top, window.Y);
                const std::int64_t bottom =
                    std::min<std::int64_t>(stroke->Top + stroke->Thickness, window.Bottom());
                for (std::int64_t y = top; y < bottom; ++y) {
                    std::uint8_t* row =
                        mask.Coverage.data() + static_cast<std::size_t>(y - window.Y) * mask.Width;
                    std::fill(row + first, row + last, std::uint8_t{255});
                }
            }
        }
        return mask;
    }

    // Looks the characters up under a shared lock and rasterises the missing ones under the
    // exclusive lock, which also serialises every use of the FreeType face. Cached glyphs are
    // never changed or removed and map nodes do not move, so the pointers stay valid after the
    // lock is released.
    std::vector<const Glyph*> GlyphsFor(std::string_view text) const {
        const std::vector<char32_t> codes = DecodeUtf8(text);
        std::vector<const Glyph*> glyphs(codes.size(), nullptr);
        bool missing = false;
        {
            std::shared_lock lock(cacheMutex_);
            for (std::size_t i = 0; i < codes.size(); ++i) {
                const auto found = cache_.find(codes[i]);
                if (found != cache_.end()) {
                    glyphs[i] = &found->second;
                } else {
                    missing = true;
                }
            }
        }
        if (missing) {
            std::unique_lock lock(cacheMutex_);
            for (std::size_t i = 0; i < codes.size(); ++i) {
                if (glyphs[i] != nullptr) continue;
                auto found = cache_.find(codes[i]);
                if (found == cache_.end())
                    found = cache_.emplace(codes[i], LoadGlyph(codes[i])).first;
                glyphs[i] = &found->second;
            }
        }
        return glyphs;
    }

    // Embedded bitmap strikes are skipped: they are bi-level and would not take the synthetic
    // bold and slant. A glyph FreeType cannot load takes no room and draws nothing.
    Glyph LoadGlyph(char32_t code) const {
        Glyph glyph;
        const FT_UInt index = FT_Get_Char_Index(face_, code);
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) {
            return glyph;
        }
        FT_GlyphSlot slot = face_->glyph;
        FT_Pos advance = slot->advance.x;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (emboldenStrength_ > 0) {
                FT_Outline_EmboldenXY(&slot->outline, emboldenStrength_, emboldenStrength_);
                // Emboldening grows both sides; moving right keeps the left side bearing and puts
                // the growth into the widened advance.
                FT_Outline_Translate(&slot->outline, emboldenStrength_ / 2, 0);
                advance += emboldenAdvance_;
            }
            if (slanted_) {
                const FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        glyph.Advance = static_cast<int>((advance + 32) >> 6);
        // A glyph that cannot be held keeps its advance and draws nothing, so the rest of its
        // text still lands where it belongs.
        if (!CanBackGlyphBitmaps(slot)) return glyph;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return glyph;
        glyph.Left = slot->bitmap_left;
        glyph.Top = slot->bitmap_top;
        glyph.Width = static_cast<int>(bitmap.width);
        glyph.Rows = static_cast<int>(bitmap.rows);
        glyph.Coverage.resize(static_cast<std::size_t>(glyph.Width) * glyph.Rows);
        const int stride = std::abs(bitmap.pitch);
        for (int row = 0; row < glyph.Rows; ++row) {
            // A negative pitch stores the rows bottom-up.
            const int sourceRow = bitmap.pitch < 0 ? glyph.Rows - 1 - row : row;
            const std::uint8_t* source =
                bitmap.buffer + static_cast<std::size_t>(sourceRow) * stride;
            // data(), not [0]: a bitmap of no columns has an empty vector and rows all the same.
            std::uint8_t* target =
                glyph.Coverage.data() + static_cast<std::size_t>(row) * glyph.Width;
            if (bitmap.num_grays == 256) {
                std::copy(source, source + glyph.Width, target);
            } else {
                const int levels = std::max<int>(bitmap.num_grays - 1, 1);
                for (int x = 0; x < glyph.Width; ++x)
                    target[x] = static_cast<std::uint8_t>(std::min(255, source[x] * 255 / levels));
            }
        }
        return glyph;
    }

    FT_Face face_;
    std::string family_;
    int em_;
    FaceMetrics metrics_;
    bool slanted_;
    FT_Pos emboldenStrength_ =
        0; // 26.6 pixels; 0 when the face is bold itself or bold was not asked
    FT_Pos emboldenAdvance_ = 0;
    int overhang_ = 0;
    mutable std::shared_mutex cacheMutex_;
    mutable std::unordered_map<char32_t, Glyph> cache_;
};

} // namespace

Result<std::shared_ptr<const FontHandle>>
FontHandle::Create(const std::string& face, std::int32_t sizePoints, std::int32_t style, int dpi) {
    using Outcome = Result<std::shared_ptr<const FontHandle>>;
    if (face.empty()) return Outcome::Failure("No font face name was given");
    if (sizePoints <= 0) {
        return Outcome::Failure("Font size must be positive, not " + std::to_string(sizePoints) +
                                " points");
    }
    if (dpi <= 0) {
        return Outcome::Failure("Screen resolution must be positive, not " + std::to_string(dpi) +
                                " dpi");
    }
    // size x dpi / 72 rounded half away from zero, exactly, in integers.
    const std::int64_t em = (2 * static_cast<std::int64_t>(sizePoints) * dpi + 72) / 144;
    const std::string sizeText =
        std::to_string(sizePoints) + " pt at " + std::to_string(dpi) + " dpi";
    if (em == 0)
        return Outcome::Failure("A font of " + sizeText + " is less than half a pixel high");
    if (em > kMaxEmHeight) {
        return Outcome::Failure("A font of " + sizeText + " would be " + std::to_string(em) +
                                " pixels high; at most " + std::to_string(kMaxEmHeight) +
                                " are supported");
    }
    const int pixels = static_cast<int>(em);
    const bool bold = (style & Bold) != 0;
    const bool italic = (style & Italic) != 0;

    FontLibrary& library = SharedLibrary();
    FT_Face ftFace = nullptr;
    Result<FamilyMatch> match = Result<FamilyMatch>::Failure("");
    {
        std::lock_guard lock(library.Mutex);
        if (library.FreeType == nullptr) {
            return Outcome::Failure("The FreeType library could not be initialised");
        }
        match = MatchFamily(face, pixels, bold, italic);
        if (!match) return Outcome::Failure(match.Error());
        if (FT_New_Face(library.FreeType, match->File.c_str(), match->FaceIndex, &ftFace) != 0) {
            return Outcome::Failure("Font file \"" + match->File + "\" could not be opened");
        }
        if (!FT_IS_SCALABLE(ftFace) || ftFace->units_per_EM == 0 ||
            FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(pixels)) != 0) {
            FT_Done_Face(ftFace);
            return Outcome::Failure("Font file \"" + match->File + "\" cannot be scaled to " +
                                    std::to_string(pixels) + " pixels");
        }
    }
    const FaceMetrics metrics = MeasureFace(ftFace, pixels, style);
    // The style of the file itself decides what to synthesise: fontconfig's match reports the
    // requested weight and slant once its own configuration has decided to fake them.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2));
    const bool boldFace = (ftFace->style_flags & FT_STYLE_FLAG_BOLD) != 0 ||
                          (os2 != nullptr && os2->usWeightClass >= 600);
    const bool italicFace = (ftFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    try {
        return std::shared_ptr<const FontHandle>(
            std::make_shared<FreeTypeFont>(ftFace, match->Family, pixels, metrics,
                                           bold && !boldFace, italic && !italicFace, italic));
    } catch (const std::bad_alloc&) {
        // The font was never made, so its destructor will not close the face.
        std::lock_guard lock(library.Mutex);
        FT_Done_Face(ftFace);
        return Outcome::Failure("There is not enough memory for a font of " +
                                std::to_string(pixels) + " pixels");
    }
}

std::string FontHandle::NearestFamily(const std::string& face, std::int32_t style) {
    FontLibrary& library = SharedLibrary();
    std::lock_guard lock(library.Mutex);
    const Result<FamilyMatch> found =
        LookUpFamily(face, 12, (style & Bold) != 0, (style & Italic) != 0);
    if (!found) return {};
    return found->Family.empty() ? found->Fallback : found->Family;
}

// DejaVu Sans ships with every desktop install (fonts-dejavu-core) and covers far more scripts
// than any alias target, so texts drawn before a font is chosen look the same everywhere; 9 pt
// is the usual size of the desktop's interface font.
std::shared_ptr<const FontHandle> FontHandle::Default() {
    static const std::shared_ptr<const FontHandle> font = [] {
        auto created = Create("DejaVu Sans", 9, 0, 96);
        return created ? *created
                       : std::shared_ptr<const FontHandle>(std::make_shared<AbsentFont>());
    }();
    return font;
}

} // namespace cellweave
