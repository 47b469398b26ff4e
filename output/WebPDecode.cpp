// SPDX-License-Identifier: MIT
#include "output/PictureDecoders_p.h"

#include <webp/decode.h>
#include <webp/demux.h>

namespace cellweave {
namespace {

std::string StatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "not enough memory to decode it";
    case VP8_STATUS_INVALID_PARAM:
        return "it is a broken WebP: invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "it is a broken WebP: bad bitstream";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "it is a WebP with a feature this reader does not support";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "it is a broken WebP: the file ends before the picture does";
    default:
        return "it is a broken WebP";
    }
}

// A WebP states its resolution only in its EXIF chunk, when it has one.
std::optional<PictureResolution> ReadResolution(Bytes bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    struct Demuxer {
        WebPDemuxer* demux;
        ~Demuxer() { WebPDemuxDelete(demux); }
    } held{WebPDemux(&data)};
    if (held.demux == nullptr || (WebPDemuxGetI(held.demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) == 0)
        return std::nullopt;
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(held.demux, "EXIF", 1, &chunk)) return std::nullopt;
    std::optional<PictureResolution> resolution =
        ReadExifResolution(Bytes(chunk.chunk.bytes, chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return resolution;
}

} // namespace

Result<DecodedPicture> DecodeWebP(Bytes bytes, PictureBudget& budget) {
    using Picture = Result<DecodedPicture>;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Picture::Failure("the WebP library is unusable");
    if (VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
        status != VP8_STATUS_OK)
        return Picture::Failure(StatusText(status));
    const WebPBitstreamFeatures& features = config.input;
    if (features.has_animation)
        return Picture::Failure("it is an animated WebP, not a single picture");

    const auto width = static_cast<std::uint64_t>(features.width);
    const auto height = static_cast<std::uint64_t>(features.height);
    // A lossless picture (or a lossy one's lossless alpha plane) is decoded into a whole ARGB
    // picture of libwebp's own first; a lossy one needs only a few rows of YUV.
    std::uint64_t decoderBytes = 1u << 20;
    decoderBytes += 64 * width;
    if (features.format != 1 || features.has_alpha) decoderBytes += width * height * 4;
    Picture made = budget.MakePicture(PictureFormat::WebP, width, height, decoderBytes);
    if (!made) return made;
    DecodedPicture& picture = *made;

    // libwebp writes straight into the image: R, G, B, A bytes, alpha 255 where there is none.
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(picture.Image->Pixels());
    config.output.u.RGBA.stride = static_cast<int>(width * 4);
    config.output.u.RGBA.size = picture.Image->ByteCount();
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return Picture::Failure(StatusText(status));
    picture.Resolution = ReadResolution(bytes);
    return made;
}

} // namespace cellweave
