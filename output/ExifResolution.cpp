// SPDX-License-Identifier: MIT
#include "output/PictureDecoders_p.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>
#include <vector>

namespace cellweave {
namespace {

// An EXIF block states a picture's resolution in a few bytes; anything this large is no camera's
// or scanner's (a JPEG's APP1 segment holds 64 KiB at most) and is not parsed.
constexpr std::size_t LargestExif = 64u << 10;

struct ExifDataDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The entry's first rational as a number, when it is one.
std::optional<double> RationalOf(ExifEntry* entry, ExifByteOrder order) {
    if (entry == nullptr || entry->format != EXIF_FORMAT_RATIONAL || entry->components < 1 ||
        entry->size < 8 || entry->data == nullptr)
        return std::nullopt;
    const ExifRational value = exif_get_rational(entry->data, order);
    if (value.denominator == 0 || value.numerator == 0) return std::nullopt;
    return static_cast<double>(value.numerator) / value.denominator;
}

} // namespace

std::optional<PictureResolution> ReadExifResolution(Bytes exif) {
    if (exif.empty() || exif.size() > LargestExif) return std::nullopt;
    // libexif reads a block that starts with the "Exif\0\0" of a JPEG segment; a WebP's EXIF
    // chunk is the bare TIFF structure behind it.
    static const unsigned char header[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<unsigned char> block;
    if (exif.size() < sizeof header || std::memcmp(exif.data(), header, sizeof header) != 0)
        block.assign(header, header + sizeof header);
    block.insert(block.end(), exif.begin(), exif.end());

    const std::unique_ptr<ExifData, ExifDataDeleter> data(exif_data_new());
    if (!data) return std::nullopt;
    // Following the standard would fill in the entries a block lacks, 72 dpi among them: a
    // resolution the file never stated.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), block.data(), static_cast<unsigned int>(block.size()));
    ExifContent* first = data->ifd[EXIF_IFD_0];
    if (first == nullptr) return std::nullopt;
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    const std::optional<double> x =
        RationalOf(exif_content_get_entry(first, EXIF_TAG_X_RESOLUTION), order);
    const std::optional<double> y =
        RationalOf(exif_content_get_entry(first, EXIF_TAG_Y_RESOLUTION), order);
    if (!x || !y) return std::nullopt;
    // 2 inches (the standard's default), 3 centimetres; 1 states no unit, only an aspect ratio
    int unit = 2;
    if (ExifEntry* entry = exif_content_get_entry(first, EXIF_TAG_RESOLUTION_UNIT);
        entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
        unit = exif_get_short(entry->data, order);
    if (unit != 2 && unit != 3) return std::nullopt;
    const double perInch = unit == 3 ? 2.54 : 1;
    return PictureResolution{*x * perInch, *y * perInch};
}

} // namespace cellweave
