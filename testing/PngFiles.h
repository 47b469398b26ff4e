// SPDX-License-Identifier: MIT
#pragma once
// PNG files put together by hand (zlib for the data, nothing of libpng), so that a reader is
// checked against an encoder other than the one it is built on: every colour type and bit depth,
// Adam7 interlacing, palettes with tRNS, and headers that promise more than the file holds.
// Tests that use it link ZLIB::ZLIB.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cellweave::test {

struct PngPicture {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int BitDepth = 8;
    int ColorType = 6; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool Interlaced = false;
    // Every pixel's samples in the colour type's order, rows top to bottom; a palette index for
    // type 3.
    std::vector<std::uint32_t> Samples;
    std::string Palette;      // PLTE data: R, G, B per entry
    std::string Transparency; // tRNS data
};

inline std::string BigEndianBytes(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

inline std::string PngChunkBytes(const std::string& type, const std::string& data) {
    const std::string typeAndData = type + data;
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()),
                                         static_cast<uInt>(typeAndData.size())));
    return BigEndianBytes(static_cast<std::uint32_t>(data.size())) + typeAndData +
           BigEndianBytes(crc);
}

inline int PngChannels(int colorType) {
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// Filter byte 0 and the packed samples of the pixels at columns x0, x0 + dx, ... of row y.
inline std::string PngRowBytes(const PngPicture& p, std::uint32_t y, std::uint32_t x0,
                               std::uint32_t dx) {
    const int channels = PngChannels(p.ColorType);
    std::string row(1, '\0');
    unsigned bits = 0, used = 0;
    for (std::uint32_t x = x0; x < p.Width; x += dx) {
        for (int c = 0; c < channels; ++c) {
            const std::uint32_t sample = p.Samples[(y * p.Width + x) * channels + c];
            if (p.BitDepth == 16) {
                row += static_cast<char>(sample >> 8);
                row += static_cast<char>(sample);
            } else if (p.BitDepth == 8) {
                row += static_cast<char>(sample);
            } else {
                bits = bits << p.BitDepth | sample;
                used += static_cast<unsigned>(p.BitDepth);
                if (used == 8) row += static_cast<char>(bits), bits = used = 0;
            }
        }
    }
    if (used > 0) row += static_cast<char>(bits << (8 - used));
    return row;
}

inline std::string HeaderChunk(std::uint32_t width, std::uint32_t height, int bitDepth,
                               int colorType, bool interlaced) {
    return PngChunkBytes("IHDR", BigEndianBytes(width) + BigEndianBytes(height) +
                                     static_cast<char>(bitDepth) + static_cast<char>(colorType) +
                                     std::string(2, '\0') + static_cast<char>(interlaced ? 1 : 0));
}

inline std::string DataChunk(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    return PngChunkBytes("IDAT", packed);
}

inline const std::string PngSignature("\x89PNG\r\n\x1a\n", 8);

inline std::string EncodePngByHand(const PngPicture& p) {
    std::string raw;
    if (!p.Interlaced) {
        for (std::uint32_t y = 0; y < p.Height; ++y) raw += PngRowBytes(p, y, 0, 1);
    } else {
        // Adam7: seven passes of every dx-th pixel of every dy-th row; an empty pass has no rows.
        const std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes) {
            if (pass[0] >= p.Width) continue;
            for (std::uint32_t y = pass[1]; y < p.Height; y += pass[3])
                raw += PngRowBytes(p, y, pass[0], pass[2]);
        }
    }
    std::string file =
        PngSignature + HeaderChunk(p.Width, p.Height, p.BitDepth, p.ColorType, p.Interlaced);
    if (!p.Palette.empty()) file += PngChunkBytes("PLTE", p.Palette);
    if (!p.Transparency.empty()) file += PngChunkBytes("tRNS", p.Transparency);
    return file + DataChunk(raw) + PngChunkBytes("IEND", "");
}

// A valid header for a picture of any size followed by one byte of image data: what a reader
// must refuse from the header alone.
inline std::string PngPromisingSize(std::uint32_t width, std::uint32_t height) {
    return PngSignature + HeaderChunk(width, height, 8, 0, false) +
           DataChunk(std::string(2, '\0')) + PngChunkBytes("IEND", "");
}

} // namespace cellweave::test
