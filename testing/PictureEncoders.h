// SPDX-License-Identifier: MIT
#pragma once
// Tiny JPEG, WebP and TIFF pictures made at test time with the libraries' own encoders (PNG is
// put together by hand in testing/PngFiles.h), and the corruptions the reader must refuse.

#include "common/Color.h"

#include <cstdio>
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace cellweave::test {

struct JpegOptions {
    J_COLOR_SPACE Space = JCS_RGB; // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK (samples as stored)
    bool Progressive = false;
    int Quality = 100;
    int DensityUnit = 0; // 1 dpi, 2 dpcm
    int Density = 0;
};

// width x height samples of `components` bytes each, rows top to bottom.
inline std::string EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& samples,
                              const JpegOptions& options) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = options.Space == JCS_GRAYSCALE ? 1 : options.Space == JCS_CMYK ? 4 : 3;
    info.in_color_space = options.Space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.Quality, TRUE);
    if (options.Progressive) jpeg_simple_progression(&info);
    if (options.DensityUnit != 0) {
        info.write_JFIF_header = TRUE;
        info.density_unit = static_cast<UINT8>(options.DensityUnit);
        info.X_density = info.Y_density = static_cast<UINT16>(options.Density);
    }
    // Full-resolution chroma, so that a pixel's colour is its own.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * info.input_components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

inline std::string EncodeWebP(int width, int height, const std::vector<Color>& pixels,
                              bool lossless) {
    std::uint8_t* out = nullptr;
    const auto* rgba = reinterpret_cast<const std::uint8_t*>(pixels.data());
    const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba, width, height, width * 4, &out)
                                      : WebPEncodeRGBA(rgba, width, height, width * 4, 100, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

// The WebP with an EXIF chunk of these bytes beside its picture (tests that use it link
// PkgConfig::WEBPMUX).
inline std::string AddExifChunk(const std::string& webp, const std::string& exif) {
    WebPMux* mux = WebPMuxNew();
    const WebPData image{reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size()};
    const WebPData chunk{reinterpret_cast<const std::uint8_t*>(exif.data()), exif.size()};
    WebPData assembled{nullptr, 0};
    std::string bytes;
    if (WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK &&
        WebPMuxSetChunk(mux, "EXIF", &chunk, 1) == WEBP_MUX_OK &&
        WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK)
        bytes.assign(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return bytes;
}

// An EXIF block (the bare TIFF structure a WebP carries) whose first directory states an X and
// Y resolution of numerator / denominator in the unit (2 inches, 3 centimetres; 0 leaves the tag
// out), little- or big-endian.
inline std::string ExifResolutionBlock(std::uint32_t numerator, std::uint32_t denominator,
                                       std::uint16_t unit, bool bigEndian) {
    std::string out;
    auto put16 = [&](std::uint16_t v) {
        bigEndian ? (out += static_cast<char>(v >> 8), out += static_cast<char>(v))
                  : (out += static_cast<char>(v), out += static_cast<char>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        if (bigEndian)
            for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
        else
            for (int shift = 0; shift <= 24; shift += 8) out += static_cast<char>(v >> shift);
    };
    out += bigEndian ? "MM" : "II";
    put16(42);
    put32(8); // the first directory follows the header
    const std::uint16_t entries = unit != 0 ? 3 : 2;
    put16(entries);
    // the two rationals lie after the directory and its next-directory offset
    const std::uint32_t values = 8 + 2 + 12 * entries + 4;
    put16(0x011A), put16(5), put32(1), put32(values);                        // XResolution
    put16(0x011B), put16(5), put32(1), put32(values + 8);                    // YResolution
    if (unit != 0) put16(0x0128), put16(3), put32(1), put16(unit), put16(0); // ResolutionUnit
    put32(0);
    put32(numerator), put32(denominator), put32(numerator), put32(denominator);
    return out;
}

struct TiffOptions {
    int BitsPerSample = 8;
    int Samples = 3; // 1 grey or palette, 3 RGB, 4 RGBA (unassociated alpha)
    bool Palette = false;
    bool Tiled = false;  // 16 x 16 tiles
    bool Planar = false; // each sample in a plane of its own
    int RowsPerStrip = 1;
    std::uint16_t Compression = COMPRESSION_NONE;
    std::uint16_t ResolutionUnit = 0; // RESUNIT_INCH or RESUNIT_CENTIMETER; 0 none written
    float Resolution = 0;
};

// samples: width x height x Samples values of BitsPerSample bits, rows top to bottom; a palette
// picture's palette maps index i to (i * 64, 255 - i * 64, i * 32) in 16 bits.
inline std::string EncodeTiff(const std::string& path, int width, int height,
                              const std::vector<std::uint16_t>& samples, const TiffOptions& o) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, o.BitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, o.Samples);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, o.Compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 o.Planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 o.Palette        ? PHOTOMETRIC_PALETTE
                 : o.Samples >= 3 ? PHOTOMETRIC_RGB
                                  : PHOTOMETRIC_MINISBLACK);
    if (o.Samples == 4) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<std::uint16_t> red(1u << o.BitsPerSample), green(red.size()), blue(red.size());
    if (o.Palette) {
        for (std::size_t i = 0; i < red.size(); ++i) {
            red[i] = static_cast<std::uint16_t>(i * 64 * 257);
            green[i] = static_cast<std::uint16_t>((255 - i * 64) * 257);
            blue[i] = static_cast<std::uint16_t>(i * 32 * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (o.ResolutionUnit != 0) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, o.ResolutionUnit);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, o.Resolution);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, o.Resolution);
    }
    const int planes = o.Planar ? o.Samples : 1;
    const int perPixel = o.Planar ? 1 : o.Samples;
    // One sample of (x, y) of a plane, packed into a row of bytes.
    auto packRow = [&](int y, int x0, int count, int plane) {
        std::vector<std::uint8_t> row;
        unsigned bits = 0, used = 0;
        for (int x = x0; x < x0 + count; ++x) {
            for (int s = 0; s < perPixel; ++s) {
                const bool inside = x < width && y < height;
                const std::uint16_t v =
                    inside
                        ? samples[(static_cast<std::size_t>(y) * width + x) * o.Samples + plane + s]
                        : 0;
                if (o.BitsPerSample == 16) {
                    row.push_back(static_cast<std::uint8_t>(v));
                    row.push_back(static_cast<std::uint8_t>(v >> 8));
                } else if (o.BitsPerSample == 8) {
                    row.push_back(static_cast<std::uint8_t>(v));
                } else {
                    bits = bits << o.BitsPerSample | v;
                    used += static_cast<unsigned>(o.BitsPerSample);
                    if (used == 8) row.push_back(static_cast<std::uint8_t>(bits)), bits = used = 0;
                }
            }
        }
        if (used > 0) row.push_back(static_cast<std::uint8_t>(bits << (8 - used)));
        return row;
    };
    if (o.Tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        for (int plane = 0; plane < planes; ++plane) {
            for (int ty = 0; ty < height; ty += 16) {
                for (int tx = 0; tx < width; tx += 16) {
                    std::vector<std::uint8_t> tile;
                    for (int y = ty; y < ty + 16; ++y) {
                        const auto row = packRow(y, tx, 16, plane);
                        tile.insert(tile.end(), row.begin(), row.end());
                    }
                    TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(tx),
                                  static_cast<std::uint32_t>(ty), 0,
                                  static_cast<std::uint16_t>(plane));
                }
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, o.RowsPerStrip);
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < height; ++y) {
                auto row = packRow(y, 0, width, plane);
                TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint16_t>(plane));
            }
        }
    }
    TIFFClose(tiff);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.append(block, got);
    std::fclose(file);
    return bytes;
}

} // namespace cellweave::test
