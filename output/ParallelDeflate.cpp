// SPDX-License-Identifier: MIT
#include "output/ParallelDeflate_p.h"

#include "output/ImageStream_p.h"
#include "output/RowPacking_p.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

// Deflate looks back at most 32 KiB, so that much of the rows before a piece is all it can use.
constexpr std::size_t WindowBytes = 32768;
// Input goes to zlib in slices of this size: its counters are 32 bits wide and rows need not be.
constexpr std::size_t FeedBytes = std::size_t{1} << 20;
constexpr std::size_t StagingBytes = 65536;
constexpr std::uint8_t FilterNone = 0;
const char* const OutOfMemory = "Not enough memory to compress the image";

std::size_t PngRowBytes(int width) {
    return 1 + std::size_t{4} * static_cast<std::size_t>(width);
}

// Row y of the band as the PNG holds it: filter byte, then R, G, B, A. An image with alpha already
// holds those bytes in memory order; a 24-bit one is packed opaque.
void PackPngRow(const RasterImage& band, int y, std::uint8_t* out) {
    out[0] = FilterNone;
    if (band.HasAlpha()) {
        std::memcpy(out + 1, band.Row(y), std::size_t{4} * static_cast<std::size_t>(band.Width()));
    } else {
        PackRow(band.Row(y), band.Width(), true, ChannelOrder::RedFirst, out + 1);
    }
}

// The last WindowBytes of everything appended: what the next piece is primed with. The buffer is
// twice the window so that most appends move nothing.
class WindowTail {
  public:
    WindowTail() { buffer_.reserve(2 * WindowBytes); }

    void Append(const std::uint8_t* data, std::size_t size) {
        if (size >= WindowBytes) {
            buffer_.assign(data + (size - WindowBytes), data + size);
            return;
        }
        if (buffer_.size() + size > 2 * WindowBytes) {
            buffer_.erase(buffer_.begin(), buffer_.end() - static_cast<std::ptrdiff_t>(Size()));
        }
        buffer_.insert(buffer_.end(), data, data + size);
    }

    std::size_t Size() const { return std::min(buffer_.size(), WindowBytes); }
    const std::uint8_t* Data() const { return buffer_.data() + (buffer_.size() - Size()); }

  private:
    std::vector<std::uint8_t> buffer_;
};

// A run of RowsPerDeflateChunk rows of the whole image (fewer at the end), its rows copied in by
// the caller, then compressed by whichever thread claims it.
struct Piece {
    enum class State { Filling, Waiting, Claimed, Done };

    int firstRow = 0;
    int rows = 0;
    bool last = false;
    std::vector<std::uint8_t> dictionary; // the 32 KiB of rows before it
    std::vector<std::uint8_t> raw;        // its PNG rows
    State state = State::Filling;

    std::vector<std::uint8_t> bytes; // the compressed piece
    uLong adler = 1;                 // of raw
};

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
    // Throws std::bad_alloc when its buffer does not fit; Ready() is false when zlib's do not.
    ChunkDeflater() : staging_(StagingBytes) {
        // Level 9 with zlib's default memory level and strategy: what libpng uses for filter None.
        ready_ = deflateInit2(&stream_, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ChunkDeflater() {
        if (ready_) deflateEnd(&stream_);
    }
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;

    bool Ready() const { return ready_; }

    ChunkOutcome Deflate(Piece& piece, const std::atomic<bool>& stop, RowCounter& counter) {
        piece.bytes.clear();
        piece.adler = adler32(0, nullptr, 0);
        if (deflateReset(&stream_) != Z_OK) return ChunkOutcome::OutOfMemory;
        if (!piece.dictionary.empty() &&
            deflateSetDictionary(&stream_, piece.dictionary.data(),
                                 static_cast<uInt>(piece.dictionary.size())) != Z_OK) {
            return ChunkOutcome::OutOfMemory;
        }
        try {
            const std::size_t rowBytes = piece.raw.size() / static_cast<std::size_t>(piece.rows);
            const std::uint8_t* row = piece.raw.data();
            for (int y = 0; y < piece.rows; ++y, row += rowBytes) {
                if (stop.load(std::memory_order_relaxed)) return ChunkOutcome::Stopped;
                for (std::size_t at = 0; at < rowBytes; at += FeedBytes) {
                    if (!Feed(row + at, std::min(FeedBytes, rowBytes - at), piece)) {
                        return ChunkOutcome::OutOfMemory;
                    }
                }
                counter.RowDone();
            }
            // A sync flush ends the piece on a byte boundary without ending the stream, so the
            // next piece's bytes can follow it directly.
            if (!Flush(piece.last ? Z_FINISH : Z_SYNC_FLUSH, piece)) {
                return ChunkOutcome::OutOfMemory;
            }
        } catch (const std::bad_alloc&) {
            return ChunkOutcome::OutOfMemory;
        }
        return ChunkOutcome::Done;
    }

  private:
    bool Feed(const std::uint8_t* data, std::size_t size, Piece& piece) {
        piece.adler = adler32(piece.adler, data, static_cast<uInt>(size));
        stream_.next_in = data;
        stream_.avail_in = static_cast<uInt>(size);
        return Flush(Z_NO_FLUSH, piece);
    }

    // Runs deflate until it has taken all input and, for a flush, written everything out.
    bool Flush(int flush, Piece& piece) {
        do {
            stream_.next_out = staging_.data();
            stream_.avail_out = static_cast<uInt>(staging_.size());
            if (deflate(&stream_, flush) == Z_STREAM_ERROR) return false;
            piece.bytes.insert(piece.bytes.end(), staging_.data(),
                               staging_.data() + (staging_.size() - stream_.avail_out));
        } while (stream_.avail_out == 0);
        return true;
    }

    std::vector<std::uint8_t> staging_;
    z_stream stream_{};
    bool ready_ = false;
};

} // namespace

// The calling thread copies rows into pieces and queues each full one; workers claim queued
// pieces in order and compress them; the calling thread writes finished pieces in order. At most
// `window_` pieces wait between queue and writing, so memory holds a few pieces of rows, and a
// caller that fills pieces faster than they are compressed waits for room.
class ParallelDeflate final : private RowCounter {
  public:
    ParallelDeflate(int width, int height, PixelFormat format, int threads, ProgressSteps& progress,
                    ZlibBytesOut out)
        : width_(width), height_(height), format_(format), rowBytes_(PngRowBytes(width)),
          progress_(progress), out_(std::move(out)),
          chunkCount_(static_cast<int>((std::int64_t{height} + RowsPerDeflateChunk - 1) /
                                       RowsPerDeflateChunk)),
          helpers_(threads > 1 && chunkCount_ > 1 ? std::min(threads, chunkCount_) : 0),
          window_(static_cast<std::size_t>(std::max(1, 2 * helpers_))) {
        // Threads that cannot be started leave their share to the others; with none at all the
        // calling thread compresses every piece itself, into the same bytes.
        try {
            workers_.reserve(static_cast<std::size_t>(helpers_));
            for (int i = 0; i < helpers_; ++i) workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    ~ParallelDeflate() {
        Stop();
        for (std::thread& worker : workers_) worker.join();
    }
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    Status AddRows(const RasterImage& band) {
        if (Status failed = Failed(); !failed) return failed;
        if (Status fits = CheckBand(band, width_, format_, height_ - rowsAdded_); !fits) {
            return fits;
        }
        for (int y = 0; y < band.Height(); ++y) {
            if (!filling_) {
                if (Status started = StartPiece(); !started) return started;
            }
            PackPngRow(band, y, filling_->raw.data() + rowsFilled_ * rowBytes_);
            if (++rowsFilled_ == static_cast<std::size_t>(filling_->rows)) {
                if (Status queued = Queue(); !queued) return queued;
            }
        }
        rowsAdded_ += band.Height();
        return WriteFinished(Until::NothingIsReady);
    }

    Status Finish() {
        if (Status failed = Failed(); !failed) return failed;
        if (Status complete = CheckAllRowsGiven(rowsAdded_, height_); !complete) return complete;
        if (finished_) return Status::Failure("the image has been finished already");
        if (Status written = WriteFinished(Until::AllAreWritten); !written) return written;
        finished_ = true;
        const std::uint8_t trailer[4] = {
            static_cast<std::uint8_t>(adler_ >> 24), static_cast<std::uint8_t>(adler_ >> 16),
            static_cast<std::uint8_t>(adler_ >> 8), static_cast<std::uint8_t>(adler_)};
        return Out(trailer, sizeof trailer);
    }

  private:
    enum class Until { NothingIsReady, ThereIsRoom, AllAreWritten };

    Status Failed() {
        std::lock_guard lock(mutex_);
        return stop_ ? Status::Failure(failure_) : Status::Ok();
    }

    // A piece for the next rows, its buffers reused from a written one where there is one: fresh
    // memory costs as much as a good part of compressing it.
    Status StartPiece() {
        std::unique_ptr<Piece> piece;
        try {
            if (spare_.empty()) {
                piece = std::make_unique<Piece>();
            } else {
                piece = std::move(spare_.back());
                spare_.pop_back();
            }
            piece->firstRow = nextIndex_ * RowsPerDeflateChunk;
            piece->rows = std::min(RowsPerDeflateChunk, height_ - piece->firstRow);
            piece->last = piece->firstRow + piece->rows == height_;
            piece->raw.resize(rowBytes_ * static_cast<std::size_t>(piece->rows));
            piece->dictionary.assign(tail_.Data(), tail_.Data() + tail_.Size());
        } catch (const std::bad_alloc&) {
            return Fail(OutOfMemory);
        }
        piece->state = Piece::State::Filling;
        ++nextIndex_;
        filling_ = std::move(piece);
        rowsFilled_ = 0;
        return Status::Ok();
    }

    Status Queue() {
        tail_.Append(filling_->raw.data(), filling_->raw.size());
        if (Status room = WriteFinished(Until::ThereIsRoom); !room) return room;
        {
            std::lock_guard lock(mutex_);
            filling_->state = Piece::State::Waiting;
            queue_.push_back(std::move(filling_));
        }
        workerWake_.notify_one();
        return Status::Ok();
    }

    // Writes the finished pieces at the front of the queue, in order, and reports progress. The
    // caller waits, compressing the front piece itself when no worker has taken it, until the
    // condition holds.
    Status WriteFinished(Until until) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stop_) return Status::Failure(failure_);
            if (queue_.empty()) break;
            Piece& front = *queue_.front();
            if (front.state == Piece::State::Done) {
                std::unique_ptr<Piece> piece = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                if (Status written = WritePiece(*piece); !written) return Fail(written.Error());
                spare_.push_back(std::move(piece));
                lock.lock();
                continue;
            }
            if (until == Until::NothingIsReady ||
                (until == Until::ThereIsRoom && queue_.size() < window_)) {
                break;
            }
            if (front.state == Piece::State::Waiting) {
                front.state = Piece::State::Claimed;
                lock.unlock();
                const ChunkOutcome outcome = DeflateHere(front);
                if (outcome == ChunkOutcome::Stopped) return Failed();
                if (outcome == ChunkOutcome::OutOfMemory) return Fail(OutOfMemory);
                lock.lock();
                front.state = Piece::State::Done;
                continue;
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
        lock.unlock();
        progress_.RowsDone(rowsDone_.load());
        return Status::Ok();
    }

    Status WritePiece(const Piece& piece) {
        if (!headerWritten_) {
            static const std::uint8_t Header[2] = {0x78, 0xDA}; // deflate, 32 KiB window, level 9
            if (Status written = Out(Header, sizeof Header); !written) return written;
            headerWritten_ = true;
        }
        if (Status written = Out(piece.bytes.data(), piece.bytes.size()); !written) return written;
        adler_ = adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.raw.size()));
        return Status::Ok();
    }

    Status Out(const std::uint8_t* data, std::size_t size) {
        if (Status written = out_(data, size); !written) return Fail(written.Error());
        return Status::Ok();
    }

    ChunkOutcome DeflateHere(Piece& piece) {
        try {
            if (!ownDeflater_) ownDeflater_.emplace();
        } catch (const std::bad_alloc&) {
            return ChunkOutcome::OutOfMemory;
        }
        if (!ownDeflater_->Ready()) return ChunkOutcome::OutOfMemory;
        return ownDeflater_->Deflate(piece, stop_, *this);
    }

    Piece* FirstWaiting() {
        for (const std::unique_ptr<Piece>& piece : queue_) {
            if (piece->state == Piece::State::Waiting) return piece.get();
        }
        return nullptr;
    }

    void Work() {
        std::optional<ChunkDeflater> deflater;
        try {
            deflater.emplace();
        } catch (const std::bad_alloc&) {
            Stop(OutOfMemory);
            return;
        }
        if (!deflater->Ready()) {
            Stop(OutOfMemory);
            return;
        }
        for (;;) {
            Piece* piece = nullptr;
            {
                std::unique_lock lock(mutex_);
                workerWake_.wait(lock, [&] { return stop_ || FirstWaiting() != nullptr; });
                if (stop_) return;
                piece = FirstWaiting();
                piece->state = Piece::State::Claimed;
            }
            // Pieces leave the queue only once done, so this one stays where it is meanwhile.
            const ChunkOutcome outcome = deflater->Deflate(*piece, stop_, *this);
            if (outcome == ChunkOutcome::Stopped) return;
            if (outcome == ChunkOutcome::OutOfMemory) {
                Stop(OutOfMemory);
                return;
            }
            {
                std::lock_guard lock(mutex_);
                piece->state = Piece::State::Done;
            }
            writerWake_.notify_one();
        }
    }

    // Progress goes to the caller only on its own thread: directly when it compresses the rows
    // itself, otherwise the writer is woken each time the rows reach another percent.
    void RowDone() override {
        const std::int64_t total = height_;
        const std::int64_t rows = rowsDone_.fetch_add(1) + 1;
        if (std::this_thread::get_id() == caller_) return progress_.RowsDone(rows);
        if (rows * 99 / total == (rows - 1) * 99 / total) return;
        {
            std::lock_guard lock(mutex_);
            progressed_ = true;
        }
        writerWake_.notify_one();
    }

    // Stops every thread; the first reason given is the one every later call returns.
    Status Fail(const std::string& reason) {
        Stop(reason);
        return Failed();
    }

    void Stop(const std::string& reason = {}) {
        {
            std::lock_guard lock(mutex_);
            if (!stop_) failure_ = reason;
            stop_ = true;
        }
        workerWake_.notify_all();
        writerWake_.notify_one();
    }

    const int width_;
    const int height_;
    const PixelFormat format_;
    const std::size_t rowBytes_;
    ProgressSteps& progress_;
    const ZlibBytesOut out_;
    // The thread that made the deflater is the one that adds rows and finishes.
    const std::thread::id caller_ = std::this_thread::get_id();
    const int chunkCount_;
    const int helpers_;
    const std::size_t window_;

    // The calling thread's alone.
    std::unique_ptr<Piece> filling_;
    std::size_t rowsFilled_ = 0;
    int nextIndex_ = 0;
    std::int64_t rowsAdded_ = 0;
    WindowTail tail_; // of the rows queued so far
    std::vector<std::unique_ptr<Piece>> spare_;
    bool headerWritten_ = false;
    bool finished_ = false;
    uLong adler_ = adler32(0, nullptr, 0);
    std::optional<ChunkDeflater> ownDeflater_; // made when first needed

    std::mutex mutex_;
    std::condition_variable workerWake_;       // a piece queued, or the end
    std::condition_variable writerWake_;       // a piece done, a percent more, or a failure
    std::deque<std::unique_ptr<Piece>> queue_; // queued and not yet written, in order
    bool progressed_ = false;
    std::string failure_;
    std::atomic<bool> stop_ = false; // also read without the lock between rows
    std::atomic<std::int64_t> rowsDone_ = 0;

    std::vector<std::thread> workers_;
};

PngRowDeflater::PngRowDeflater(int width, int height, PixelFormat format, int threads,
                               ProgressSteps& progress, ZlibBytesOut out) {
    try {
        deflate_ = std::make_unique<ParallelDeflate>(width, height, format, threads, progress,
                                                     std::move(out));
    } catch (const std::bad_alloc&) {
    }
}

PngRowDeflater::~PngRowDeflater() = default;

Status PngRowDeflater::AddRows(const RasterImage& band) {
    if (!deflate_) return Status::Failure(OutOfMemory);
    return deflate_->AddRows(band);
}

Status PngRowDeflater::Finish() {
    if (!deflate_) return Status::Failure(OutOfMemory);
    return deflate_->Finish();
}

std::vector<std::uint8_t> PrimingBytes(const RasterImage& image, int firstRow) {
    WindowTail tail;
    std::vector<std::uint8_t> row(PngRowBytes(image.Width()));
    for (int y = 0; y < firstRow; ++y) {
        PackPngRow(image, y, row.data());
        tail.Append(row.data(), row.size());
    }
    return std::vector<std::uint8_t>(tail.Data(), tail.Data() + tail.Size());
}

} // namespace cellweave
