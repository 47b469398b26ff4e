// SPDX-License-Identifier: MIT
#include "canvas/RasterImage.h"

#include "canvas/MemoryBudget_p.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace cellweave {
namespace {

// Below this a plain calloc is cheaper than a mapping of its own.
constexpr std::size_t MappingThreshold = 1u << 20;
constexpr std::size_t HugePage = 2u << 20;

} // namespace

RasterImage::RasterImage(Color* pixels, std::size_t capacityBytes, bool mapped, int width,
                         int height, PixelFormat format)
    : pixels_(pixels), capacityBytes_(capacityBytes), mapped_(mapped), width_(width),
      height_(height), format_(format) {}

RasterImage::~RasterImage() {
    if (mapped_)
        munmap(pixels_, capacityBytes_);
    else
        std::free(pixels_);
}

std::unique_ptr<RasterImage> CreateRasterImage(std::int64_t width, std::int64_t height,
                                               PixelFormat format) {
    // A format read from outside the program could be any number.
    if (format != PixelFormat::Rgbx8888 && format != PixelFormat::Rgba8888) return nullptr;
    constexpr std::int64_t IntMax = std::numeric_limits<int>::max();
    if (width < 1 || height < 1 || width > IntMax || height > IntMax) return nullptr;
    // Both below 2^31, so the pixel count fits; the byte count is checked against size_t.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > std::numeric_limits<std::size_t>::max() / sizeof(Color)) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(pixels) * sizeof(Color);

    Color* memory = nullptr;
    std::size_t capacity = bytes;
    bool mapped = false;
    if (bytes >= MappingThreshold) {
        // The kernel hands out memory it may not be able to back when touched; refuse up front
        // rather than be killed halfway through drawing.
        if (!CanBackFreshMemory(bytes)) return nullptr;
        // A fresh anonymous mapping is zero-filled by the kernel; huge pages make first touch
        // about twenty times cheaper than 4 KiB pages.
        capacity = (bytes + HugePage - 1) / HugePage * HugePage;
        void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        madvise(p, capacity, MADV_HUGEPAGE);
        memory = static_cast<Color*>(p);
        mapped = true;
    } else {
        memory = static_cast<Color*>(std::calloc(pixels, sizeof(Color)));
        if (memory == nullptr) return nullptr;
    }
    return std::unique_ptr<RasterImage>(new RasterImage(
        memory, capacity, mapped, static_cast<int>(width), static_cast<int>(height), format));
}

void RasterImage::CropInPlace(int x, int y, int width, int height) {
    const IntRect kept{x, y, width, height};
    CELLWEAVE_ASSERT(kept.Intersected(Bounds()) == kept);
    // Row r of the result comes from row y + r; since y + r >= r the source always lies at or
    // after the destination, so moving rows upward in order never overwrites a row still needed.
    for (int r = 0; r < height; ++r) {
        std::memmove(pixels_ + static_cast<std::size_t>(r) * width,
                     pixels_ + static_cast<std::size_t>(y + r) * width_ + x,
                     static_cast<std::size_t>(width) * sizeof(Color));
    }
    width_ = width;
    height_ = height;
    if (mapped_) {
        // Give the pages past the new end back at once instead of holding them until release.
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t keep = (ByteCount() + page - 1) / page * page;
        if (keep < capacityBytes_) {
            munmap(reinterpret_cast<char*>(pixels_) + keep, capacityBytes_ - keep);
            capacityBytes_ = keep;
        }
    }
}

std::unique_ptr<RasterImage> CopyImageRegion(const RasterImage& source, int x, int y, int width,
                                             int height) {
    auto copy = CreateRasterImage(width, height, source.Format());
    if (!copy) return nullptr;
    const IntRect inside = IntRect{x, y, width, height}.Intersected(source.Bounds());
    if (inside.IsEmpty()) return copy;
    for (std::int64_t sy = inside.Y; sy < inside.Bottom(); ++sy) {
        std::memcpy(copy->Row(static_cast<int>(sy - y)) + (inside.X - x),
                    source.Row(static_cast<int>(sy)) + inside.X,
                    static_cast<std::size_t>(inside.Width) * sizeof(Color));
    }
    return copy;
}

} // namespace cellweave
