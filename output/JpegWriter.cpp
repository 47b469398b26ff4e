// SPDX-License-Identifier: MIT
#include "output/JpegWriter.h"

#include "output/ImageFile.h"
#include "output/ImageStream_p.h"
#include "output/ProgressSteps_p.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace cellweave {
namespace {

// Everything the encoder's callbacks reach through client_data. libjpeg reports errors by
// calling error_exit, which must not return: it jumps back with the message kept. The bytes go
// to the sink a buffer at a time; a failed write is kept and stops the encoder the same way.
struct EncoderState {
    jpeg_error_mgr Errors{};
    jpeg_destination_mgr Destination{};
    std::jmp_buf Back{};
    std::string Message;
    ByteSink* Sink = nullptr;
    std::vector<JOCTET> Buffer = std::vector<JOCTET>(1 << 16);
    Status Written = Status::Ok();
};

EncoderState& StateOf(j_common_ptr info) {
    return *static_cast<EncoderState*>(info->client_data);
}

void JumpOnError(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    StateOf(info).Message = text;
    std::longjmp(StateOf(info).Back, 1);
}

void StartDestination(j_compress_ptr info) {
    EncoderState& state = StateOf(reinterpret_cast<j_common_ptr>(info));
    state.Destination.next_output_byte = state.Buffer.data();
    state.Destination.free_in_buffer = state.Buffer.size();
}

void Flush(j_compress_ptr info, std::size_t count) {
    EncoderState& state = StateOf(reinterpret_cast<j_common_ptr>(info));
    state.Written = state.Sink->Write(state.Buffer.data(), count);
    if (!state.Written) ERREXIT(info, JERR_FILE_WRITE);
}

boolean EmptyDestination(j_compress_ptr info) {
    Flush(info, StateOf(reinterpret_cast<j_common_ptr>(info)).Buffer.size());
    StartDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    const EncoderState& state = StateOf(reinterpret_cast<j_common_ptr>(info));
    const std::size_t left = state.Buffer.size() - state.Destination.free_in_buffer;
    if (left != 0) Flush(info, left);
}

// A stream of bands into one baseline JPEG. libjpeg reports errors by a long jump, so every call
// into it happens in a function of its own (Begin, WriteRows, End) that holds no object with a
// destructor between its setjmp and the jump.
class JpegStreamWriter final : public ImageStreamWriter {
  public:
    JpegStreamWriter(ByteSink& sink, int width, int height, PixelFormat format,
                     ProgressReporter* progress)
        : width_(width), height_(height), format_(format), steps_(progress, height),
          row_(static_cast<std::size_t>(width) * 3) {
        state_.Sink = &sink;
        state_.Destination.init_destination = StartDestination;
        state_.Destination.empty_output_buffer = EmptyDestination;
        state_.Destination.term_destination = TermDestination;
        info_.err = jpeg_std_error(&state_.Errors);
        state_.Errors.error_exit = JumpOnError;
        info_.client_data = &state_;
    }
    ~JpegStreamWriter() override {
        if (created_) jpeg_destroy_compress(&info_);
    }

    Status Start(const JpegOptions& options) {
        if (!Begin(options)) return Stop();
        steps_.RowsDone(0);
        return Status::Ok();
    }

    RowOrder Order() const override { return RowOrder::TopDown; }

    Status AddRows(const RasterImage& band) override {
        if (!stopped_) return stopped_;
        if (Status fits = CheckBand(band, width_, format_, height_ - rowsAdded_); !fits)
            return fits;
        if (!WriteRows(band)) return Stop();
        rowsAdded_ += band.Height();
        steps_.RowsDone(rowsAdded_);
        return Status::Ok();
    }

    Status Finish() override {
        if (!stopped_) return stopped_;
        if (Status complete = CheckAllRowsGiven(rowsAdded_, height_); !complete) return complete;
        if (!End()) return Stop();
        stopped_ = Status::Failure("the image has been finished already");
        return Status::Ok();
    }

  private:
    bool Begin(const JpegOptions& options) {
        if (setjmp(state_.Back) != 0) return false;
        jpeg_create_compress(&info_);
        created_ = true;
        // jpeg_create_compress clears the structure but for err and client_data
        info_.dest = &state_.Destination;
        info_.image_width = static_cast<JDIMENSION>(width_);
        info_.image_height = static_cast<JDIMENSION>(height_);
        info_.input_components = 3;
        info_.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info_);
        jpeg_set_quality(&info_, options.Quality, TRUE);
        if (options.PixelsPerInch && *options.PixelsPerInch >= 1 &&
            *options.PixelsPerInch < 65536) {
            info_.write_JFIF_header = TRUE;
            info_.density_unit = 1; // dots per inch
            info_.X_density = info_.Y_density =
                static_cast<UINT16>(std::lround(*options.PixelsPerInch));
        }
        jpeg_start_compress(&info_, TRUE);
        return true;
    }

    // JPEG keeps no alpha: a straight-alpha pixel is composed over white, as paper shows it.
    bool WriteRows(const RasterImage& band) {
        if (setjmp(state_.Back) != 0) return false;
        const bool straightAlpha = format_ == PixelFormat::Rgba8888;
        for (int y = 0; y < band.Height(); ++y) {
            const Color* from = band.Row(y);
            for (int x = 0; x < width_; ++x) {
                const unsigned alpha = straightAlpha ? AlphaOf(from[x]) : 255;
                row_[3 * x] = static_cast<JSAMPLE>(OverWhite(RedOf(from[x]), alpha));
                row_[3 * x + 1] = static_cast<JSAMPLE>(OverWhite(GreenOf(from[x]), alpha));
                row_[3 * x + 2] = static_cast<JSAMPLE>(OverWhite(BlueOf(from[x]), alpha));
            }
            JSAMPROW rows[1] = {row_.data()};
            jpeg_write_scanlines(&info_, rows, 1);
        }
        return true;
    }

    bool End() {
        if (setjmp(state_.Back) != 0) return false;
        jpeg_finish_compress(&info_);
        return true;
    }

    // A failed write keeps the sink's reason; libjpeg's own refusals are named as its.
    Status Stop() {
        stopped_ = !state_.Written ? state_.Written
                                   : Status::Failure("The JPEG encoder failed: " + state_.Message);
        return stopped_;
    }

    EncoderState state_;
    jpeg_compress_struct info_{};
    bool created_ = false;
    const int width_;
    const int height_;
    const PixelFormat format_;
    ProgressSteps steps_;
    std::vector<JSAMPLE> row_;
    int rowsAdded_ = 0;
    Status stopped_ = Status::Ok();
};

} // namespace

Result<std::unique_ptr<ImageStreamWriter>> CreateJpegStream(ByteSink& sink, std::int64_t width,
                                                            std::int64_t height, PixelFormat format,
                                                            ProgressReporter* progress,
                                                            const JpegOptions& options) {
    using Made = Result<std::unique_ptr<ImageStreamWriter>>;
    // JPEG's size fields hold 65,500 at most
    if (width < 1 || height < 1 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return Made::Failure("a JPEG holds at most " + std::to_string(JPEG_MAX_DIMENSION) +
                             " pixels across and down");
    if (format != PixelFormat::Rgbx8888 && format != PixelFormat::Rgba8888)
        return Made::Failure("only 24- or 32-bit images can be saved");
    try {
        auto writer = std::make_unique<JpegStreamWriter>(
            sink, static_cast<int>(width), static_cast<int>(height), format, progress);
        if (Status started = writer->Start(options); !started)
            return Made::Failure(started.Error());
        return Made(std::move(writer));
    } catch (const std::bad_alloc&) {
        return Made::Failure("Not enough memory to start the JPEG encoder");
    }
}

Status EncodeJpeg(const RasterImage& image, ByteSink& sink, const JpegOptions& options,
                  ProgressReporter* progress) {
    auto stream =
        CreateJpegStream(sink, image.Width(), image.Height(), image.Format(), progress, options);
    if (!stream) return Status::Failure(stream.Error());
    if (Status added = (*stream)->AddRows(image); !added) return added;
    return (*stream)->Finish();
}

Status WriteJpegFile(const ImageFileTarget& file, const RasterImage& image,
                     const JpegOptions& options, ProgressReporter* progress) {
    return WriteImageFile(
        file, image,
        [&options](const RasterImage& whole, ByteSink& sink, ProgressReporter* saving) {
            return EncodeJpeg(whole, sink, options, saving);
        },
        progress);
}

} // namespace cellweave
