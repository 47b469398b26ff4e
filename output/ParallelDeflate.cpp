// SPDX-License-Identifier: MIT
#include "output/ParallelDeflate_p.h"

#include "output/RowPacking_p.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace cellweave {
namespace {

// Deflate looks back at most 32 KiB, so that much of the rows before a piece is all it can use.
constexpr std::size_t WindowBytes = 32768;
// A row is fed in slices of this many pixels, so no buffer grows with the width of the image.
constexpr int SlicePixels = 16384;
constexpr std::size_t StagingBytes = 65536;
constexpr std::uint8_t FilterNone = 0;
const char* const OutOfMemory = "Not enough memory to compress the image";

// A piece of the stream and what the writer needs to join it to the others.
struct DeflatedChunk {
    std::vector<std::uint8_t> bytes;
    uLong adler = 1;           // of the piece's uncompressed bytes
    std::uint64_t rawSize = 0; // uncompressed bytes
};

// The PNG bytes of pixels: straight from the image when it already holds R, G, B, A in memory
// order (an image with alpha), packed otherwise.
class PixelBytes {
  public:
    explicit PixelBytes(const RasterImage& image)
        : image_(image), straight_(image.HasAlpha()), opaque_(!image.HasAlpha()),
          buffer_(straight_ ? 0 : std::size_t{SlicePixels} * 4) {}

    // The bytes of `count` (at most SlicePixels) pixels of row y from x on, valid until the next
    // call.
    const std::uint8_t* Get(int y, int x, int count) {
        const Color* pixels = image_.Row(y) + x;
        if (straight_) return reinterpret_cast<const std::uint8_t*>(pixels);
        PackRow(pixels, count, opaque_, ChannelOrder::RedFirst, buffer_.data());
        return buffer_.data();
    }

  private:
    const RasterImage& image_;
    bool straight_;
    bool opaque_;
    std::vector<std::uint8_t> buffer_;
};

// The last bytes of the PNG rows before firstRow, up to WindowBytes, into `out`; a row wider than
// the window gives only its tail. Returns how many.
std::size_t FillPrimingBytes(const RasterImage& image, int firstRow, PixelBytes& pixels,
                             std::uint8_t* out) {
    const std::size_t pixelBytes = static_cast<std::size_t>(image.Width()) * 4;
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(
        WindowBytes, static_cast<std::uint64_t>(1 + pixelBytes) * firstRow));
    std::size_t at = size; // filled from the end backwards
    for (int y = firstRow - 1; at > 0; --y) {
        const std::size_t tail = std::min(at, pixelBytes);
        const int count = static_cast<int>((tail + 3) / 4);
        const std::uint8_t* bytes = pixels.Get(y, image.Width() - count, count);
        std::memcpy(out + at - tail, bytes + (std::size_t{4} * count - tail), tail);
        at -= tail;
        if (at > 0) out[--at] = FilterNone;
    }
    return size;
}

enum class ChunkOutcome { Done, Stopped, OutOfMemory };

// Told of every row compressed, from whichever thread compresses it.
class RowCounter {
  public:
    virtual void RowDone() = 0;

  protected:
    ~RowCounter() = default;
};

// One thread's compressor, kept across the pieces it takes: deflateReset is cheaper than a new
// stream and gives the same bytes.
class ChunkDeflater {
  public:
    // Throws std::bad_alloc when its buffers do not fit; Ready() is false when zlib's do not.
    explicit ChunkDeflater(const RasterImage& image)
        : image_(image), pixels_(image), dictionary_(WindowBytes), staging_(StagingBytes) {
        // Level 9 with zlib's default memory level and strategy: what libpng uses for filter None.
        ready_ = deflateInit2(&stream_, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ChunkDeflater() {
        if (ready_) deflateEnd(&stream_);
    }
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;

    bool Ready() const { return ready_; }

    ChunkOutcome Deflate(int firstRow, int endRow, bool last, const std::atomic<bool>& stop,
                         RowCounter& counter, DeflatedChunk& out) {
        out.bytes.clear();
        out.adler = adler32(0, nullptr, 0);
        out.rawSize = 0;
        if (deflateReset(&stream_) != Z_OK) return ChunkOutcome::OutOfMemory;
        const std::size_t primed = FillPrimingBytes(image_, firstRow, pixels_, dictionary_.data());
        if (primed > 0 &&
            deflateSetDictionary(&stream_, dictionary_.data(), static_cast<uInt>(primed)) != Z_OK) {
            return ChunkOutcome::OutOfMemory;
        }
        try {
            const int width = image_.Width();
            for (int y = firstRow; y < endRow; ++y) {
                if (stop.load(std::memory_order_relaxed)) return ChunkOutcome::Stopped;
                if (!Feed(&FilterNone, 1, out)) return ChunkOutcome::OutOfMemory;
                for (int x = 0; x < width; x += SlicePixels) {
                    const int count = std::min(SlicePixels, width - x);
                    const std::size_t size = static_cast<std::size_t>(count) * 4;
                    if (!Feed(pixels_.Get(y, x, count), size, out)) {
                        return ChunkOutcome::OutOfMemory;
                    }
                }
                counter.RowDone();
            }
            // A sync flush ends the piece on a byte boundary without ending the stream, so the
            // next piece's bytes can follow it directly.
            if (!Flush(last ? Z_FINISH : Z_SYNC_FLUSH, out)) return ChunkOutcome::OutOfMemory;
        } catch (const std::bad_alloc&) {
            return ChunkOutcome::OutOfMemory;
        }
        return ChunkOutcome::Done;
    }

  private:
    bool Feed(const std::uint8_t* data, std::size_t size, DeflatedChunk& out) {
        out.adler = adler32(out.adler, data, static_cast<uInt>(size));
        out.rawSize += size;
        stream_.next_in = data;
        stream_.avail_in = static_cast<uInt>(size);
        return Flush(Z_NO_FLUSH, out);
    }

    // Runs deflate until it has taken all input and, for a flush, written everything out.
    bool Flush(int flush, DeflatedChunk& out) {
        do {
            stream_.next_out = staging_.data();
            stream_.avail_out = static_cast<uInt>(staging_.size());
            if (deflate(&stream_, flush) == Z_STREAM_ERROR) return false;
            out.bytes.insert(out.bytes.end(), staging_.data(),
                             staging_.data() + (staging_.size() - stream_.avail_out));
        } while (stream_.avail_out == 0);
        return true;
    }

    const RasterImage& image_;
    PixelBytes pixels_;
    std::vector<std::uint8_t> dictionary_;
    std::vector<std::uint8_t> staging_;
    z_stream stream_{};
    bool ready_ = false;
};

// Workers take pieces in order and compress them; the calling thread waits for the next piece
// in order, writes it and reports progress. A worker may run at most `window` pieces ahead of
// the writer, so memory holds a few compressed pieces, not the whole stream.
class ParallelDeflate final : private RowCounter {
  public:
    ParallelDeflate(const RasterImage& image, int threads, ProgressSteps& progress,
                    const ZlibBytesOut& out)
        : image_(image), progress_(progress), out_(out),
          chunkCount_(static_cast<int>((std::int64_t{image.Height()} + RowsPerDeflateChunk - 1) /
                                       RowsPerDeflateChunk)),
          helpers_(threads > 1 && chunkCount_ > 1 ? std::min(threads, chunkCount_) : 0),
          window_(std::max(1, 2 * helpers_)), slots_(static_cast<std::size_t>(window_)) {}

    ~ParallelDeflate() {
        Stop();
        for (std::thread& worker : workers_) worker.join();
    }
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    Status Run() {
        // Threads that cannot be started leave their share to the others; with none at all the
        // calling thread compresses every piece itself, into the same bytes.
        try {
            workers_.reserve(static_cast<std::size_t>(helpers_));
            for (int i = 0; i < helpers_; ++i) workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }

        static const std::uint8_t Header[2] = {0x78, 0xDA}; // deflate, 32 KiB window, level 9
        if (Status written = out_(Header, sizeof Header); !written) return written;
        uLong adler = adler32(0, nullptr, 0);
        for (int index = 0; index < chunkCount_; ++index) {
            std::optional<DeflatedChunk> chunk = TakeChunk(index);
            if (!chunk) return Status::Failure(failure_);
            if (Status written = out_(chunk->bytes.data(), chunk->bytes.size()); !written) {
                return written;
            }
            adler = adler32_combine(adler, chunk->adler, static_cast<z_off_t>(chunk->rawSize));
            progress_.RowsDone(rowsDone_.load());
        }
        const std::uint8_t trailer[4] = {
            static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
            static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
        return out_(trailer, sizeof trailer);
    }

  private:
    struct Slot {
        DeflatedChunk chunk;
        bool done = false;
    };

    int FirstRow(int index) const { return index * RowsPerDeflateChunk; }
    int EndRow(int index) const {
        return static_cast<int>(std::min<std::int64_t>(image_.Height(), (std::int64_t{index} + 1) *
                                                                            RowsPerDeflateChunk));
    }
    bool IsLast(int index) const { return index == chunkCount_ - 1; }

    void Work() {
        std::optional<ChunkDeflater> deflater;
        try {
            deflater.emplace(image_);
        } catch (const std::bad_alloc&) {
            return Fail(OutOfMemory);
        }
        if (!deflater->Ready()) return Fail(OutOfMemory);
        DeflatedChunk chunk;
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(mutex_);
                workerWake_.wait(lock, [&] {
                    return stop_ || claimed_ == chunkCount_ || claimed_ < taken_ + window_;
                });
                if (stop_ || claimed_ == chunkCount_) return;
                index = claimed_++;
            }
            const ChunkOutcome outcome = deflater->Deflate(FirstRow(index), EndRow(index),
                                                           IsLast(index), stop_, *this, chunk);
            if (outcome == ChunkOutcome::Stopped) return;
            if (outcome == ChunkOutcome::OutOfMemory) return Fail(OutOfMemory);
            {
                std::lock_guard lock(mutex_);
                Slot& slot = slots_[static_cast<std::size_t>(index % window_)];
                slot.chunk = std::move(chunk);
                slot.done = true;
            }
            writerWake_.notify_one();
        }
    }

    // The piece with this index once it is compressed, or none after a failure. The calling
    // thread compresses it itself when no worker has taken it, which with no workers is always.
    std::optional<DeflatedChunk> TakeChunk(int index) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stop_) return std::nullopt;
            Slot& slot = slots_[static_cast<std::size_t>(index % window_)];
            if (slot.done) {
                slot.done = false;
                std::optional<DeflatedChunk> chunk(std::move(slot.chunk));
                ++taken_;
                lock.unlock();
                workerWake_.notify_all();
                return chunk;
            }
            if (claimed_ == index) {
                ++claimed_;
                lock.unlock();
                std::optional<DeflatedChunk> chunk = DeflateHere(index);
                lock.lock();
                if (!chunk) return std::nullopt;
                ++taken_;
                lock.unlock();
                workerWake_.notify_all();
                return chunk;
            }
            if (progressed_) {
                progressed_ = false;
                lock.unlock();
                progress_.RowsDone(rowsDone_.load());
                lock.lock();
                continue;
            }
            writerWake_.wait(lock);
        }
    }

    std::optional<DeflatedChunk> DeflateHere(int index) {
        try {
            if (!ownDeflater_) ownDeflater_.emplace(image_);
        } catch (const std::bad_alloc&) {
            Fail(OutOfMemory);
            return std::nullopt;
        }
        if (!ownDeflater_->Ready()) {
            Fail(OutOfMemory);
            return std::nullopt;
        }
        std::optional<DeflatedChunk> chunk(std::in_place);
        const ChunkOutcome outcome = ownDeflater_->Deflate(FirstRow(index), EndRow(index),
                                                           IsLast(index), stop_, *this, *chunk);
        if (outcome == ChunkOutcome::Done) return chunk;
        if (outcome == ChunkOutcome::OutOfMemory) Fail(OutOfMemory);
        return std::nullopt;
    }

    // Progress goes to the caller only on its own thread: directly when it compresses the rows
    // itself, otherwise the writer is woken each time the rows reach another percent.
    void RowDone() override {
        const std::int64_t total = image_.Height();
        const std::int64_t rows = rowsDone_.fetch_add(1) + 1;
        if (std::this_thread::get_id() == caller_) return progress_.RowsDone(rows);
        if (rows * 99 / total == (rows - 1) * 99 / total) return;
        {
            std::lock_guard lock(mutex_);
            progressed_ = true;
        }
        writerWake_.notify_one();
    }

    void Fail(const char* reason) {
        {
            std::lock_guard lock(mutex_);
            if (failure_.empty()) failure_ = reason;
            stop_ = true;
        }
        workerWake_.notify_all();
        writerWake_.notify_one();
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        workerWake_.notify_all();
    }

    const RasterImage& image_;
    ProgressSteps& progress_;
    const ZlibBytesOut& out_;
    const std::thread::id caller_ = std::this_thread::get_id();
    const int chunkCount_;
    const int helpers_;
    const int window_;

    std::mutex mutex_;
    std::condition_variable workerWake_; // room in the window, or the end
    std::condition_variable writerWake_; // a piece done, a percent more, or a failure
    std::vector<Slot> slots_;            // piece i waits in slot i % window_
    int claimed_ = 0;                    // pieces handed out for compression
    int taken_ = 0;                      // pieces taken by the writer
    bool progressed_ = false;
    std::string failure_;
    std::atomic<bool> stop_ = false; // also read without the lock between rows
    std::atomic<std::int64_t> rowsDone_ = 0;

    std::optional<ChunkDeflater> ownDeflater_; // the calling thread's, made when first needed
    std::vector<std::thread> workers_;
};

} // namespace

std::vector<std::uint8_t> PrimingBytes(const RasterImage& image, int firstRow) {
    std::vector<std::uint8_t> bytes(WindowBytes);
    PixelBytes pixels(image);
    bytes.resize(FillPrimingBytes(image, firstRow, pixels, bytes.data()));
    return bytes;
}

Status DeflatePngRows(const RasterImage& image, int threads, ProgressSteps& progress,
                      const ZlibBytesOut& out) {
    try {
        ParallelDeflate deflate(image, threads, progress, out);
        return deflate.Run();
    } catch (const std::bad_alloc&) {
        return Status::Failure(OutOfMemory);
    }
}

} // namespace cellweave
