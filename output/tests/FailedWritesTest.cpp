// SPDX-License-Identifier: MIT
#include "output/BmpWriter.h"
#include "output/ImageFile.h"
#include "output/PngWriter.h"
#include "output/PngWriter_p.h"
#include "testing/FailingSink.h"
#include "testing/ProgressCalls.h"
#include "testing/SampleImage.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace cellweave {
namespace {

using test::FailingSink;
using test::MakeSampleImage;
using test::ScratchFolder;
using test::SnapshotFolder;
using test::WriteBytes;

using ImageWriter = std::function<Status(const std::string&, const RasterImage&)>;

struct Encoder {
    const char* name;
    ImageWriter write;
};

// The PNG encoder on one thread (libpng's single stream) and on two (the stream in pieces),
// whatever the machine's own count is.
Status EncodePngOneStream(const RasterImage& image, ByteSink& sink, ProgressReporter* progress) {
    return EncodePngOnThreads(image, sink, progress, 1);
}
Status EncodePngInPieces(const RasterImage& image, ByteSink& sink, ProgressReporter* progress) {
    return EncodePngOnThreads(image, sink, progress, 2);
}

const Encoder Encoders[] = {
    {"PNG",
     [](const std::string& path, const RasterImage& image) { return WritePngFile(path, image); }},
    {"PNG, one stream",
     [](const std::string& path, const RasterImage& image) {
         return WriteImageFile(path, image, EncodePngOneStream, {});
     }},
    {"PNG in pieces",
     [](const std::string& path, const RasterImage& image) {
         return WriteImageFile(path, image, EncodePngInPieces, {});
     }},
    {"BMP",
     [](const std::string& path, const RasterImage& image) { return WriteBmpFile(path, image); }},
};

TEST(FailedImageWrites, LeaveEveryFileAsItWasAndNameTheCause) {
    enum class Trouble { MissingFolder, PathIsAFolder, DiskFull };
    struct Case {
        const char* what;
        Trouble trouble;
        const char* target; // below the scratch folder
        const char* reason;
    };
    const Case cases[] = {
        {"missing folder", Trouble::MissingFolder, "missing/grid.img", "No such file or directory"},
        {"path is a folder", Trouble::PathIsAFolder, "grid.img", "Is a directory"},
        // The previous file is the target itself; 40 bytes is less than either encoding needs.
        {"disk full", Trouble::DiskFull, "old.img", "File too large"},
    };
    const auto image = MakeSampleImage();
    for (const Encoder& encoder : Encoders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(encoder.name) + ", " + c.what);
            ScratchFolder folder;
            WriteBytes(folder.File("old.img"), "the previous file, which must survive");
            if (c.trouble == Trouble::PathIsAFolder) {
                std::filesystem::create_directory(folder.File("grid.img"));
                WriteBytes(folder.File("grid.img/inside"), "kept");
            }
            const auto before = SnapshotFolder(folder.Path());
            const std::string target = folder.File(c.target);

            bool ok = true;
            std::string error;
            if (c.trouble == Trouble::DiskFull) {
                const auto outcome =
                    test::RunWithFileSizeLimit(40, [&] { return encoder.write(target, *image); });
                ASSERT_TRUE(outcome.finished) << outcome.error;
                ok = outcome.ok;
                error = outcome.error;
            } else {
                const Status status = encoder.write(target, *image);
                ok = static_cast<bool>(status);
                error = status.Error();
            }

            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(target), std::string::npos) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_EQ(SnapshotFolder(folder.Path()), before);
        }
    }
}

TEST(FailedImageWrites, SucceedsWhenTheLimitLeavesRoom) {
    // The same child set-up with room to spare writes the file, so the failures above come from
    // the limit and not from the set-up.
    const auto image = MakeSampleImage();
    for (const Encoder& encoder : Encoders) {
        SCOPED_TRACE(encoder.name);
        ScratchFolder folder;
        const std::string target = folder.File("grid.img");
        const auto outcome =
            test::RunWithFileSizeLimit(4096, [&] { return encoder.write(target, *image); });
        ASSERT_TRUE(outcome.finished) << outcome.error;
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_TRUE(std::filesystem::is_regular_file(target));
    }
}

using SinkEncoder = Status (*)(const RasterImage&, ByteSink&, ProgressReporter*);
using OpenedFileWriter = Status (*)(AtomicFileWriter&, const RasterImage&, ProgressReporter*);
const struct {
    const char* name;
    SinkEncoder encode;
    ImageWriter writeFile;
    OpenedFileWriter writeOpenedFile;
} SinkEncoders[] = {
    {"PNG",
     [](const RasterImage& image, ByteSink& sink, ProgressReporter* progress) {
         return EncodePng(image, sink, progress);
     },
     Encoders[0].write,
     [](AtomicFileWriter& file, const RasterImage& image, ProgressReporter* progress) {
         return WritePngFile(file, image, progress);
     }},
    {"PNG, one stream", EncodePngOneStream, Encoders[1].write,
     [](AtomicFileWriter& file, const RasterImage& image, ProgressReporter* progress) {
         return WriteImageFile(file, image, EncodePngOneStream, progress);
     }},
    {"PNG in pieces", EncodePngInPieces, Encoders[2].write,
     [](AtomicFileWriter& file, const RasterImage& image, ProgressReporter* progress) {
         return WriteImageFile(file, image, EncodePngInPieces, progress);
     }},
    {"BMP", EncodeBmp, Encoders[3].write,
     [](AtomicFileWriter& file, const RasterImage& image, ProgressReporter* progress) {
         return WriteBmpFile(file, image, progress);
     }},
};

TEST(ImageEncoders, WriteTheSameBytesToMemoryAsToAFile) {
    const auto image = MakeSampleImage();
    for (const auto& encoder : SinkEncoders) {
        SCOPED_TRACE(encoder.name);
        MemorySink memory;
        ASSERT_TRUE(encoder.encode(*image, memory, {}));
        ScratchFolder folder;
        ASSERT_TRUE(encoder.writeFile(folder.File("grid.img"), *image));
        const std::string file = test::ReadBytes(folder.File("grid.img"));
        EXPECT_EQ(std::string(memory.Bytes().begin(), memory.Bytes().end()), file);

        // Opened before the image exists, as the command does, and handed over afterwards.
        AtomicFileWriter opened;
        ASSERT_TRUE(opened.Open(folder.File("early.img")));
        const Status written = encoder.writeOpenedFile(opened, *image, {});
        ASSERT_TRUE(written) << written.Error();
        EXPECT_EQ(test::ReadBytes(folder.File("early.img")), file);
        EXPECT_EQ(SnapshotFolder(folder.Path()).size(), 2u);
    }
}

TEST(ImageEncoders, StopAtTheFirstFailedWriteAndReportTheSinksReason) {
    const auto image = MakeSampleImage();
    for (const auto& encoder : SinkEncoders) {
        MemorySink whole;
        ASSERT_TRUE(encoder.encode(*image, whole, {}));
        const std::size_t total = whole.Bytes().size();
        for (const std::size_t room : {std::size_t{0}, std::size_t{8}, total / 2, total - 1}) {
            SCOPED_TRACE(std::string(encoder.name) + ", room " + std::to_string(room));
            FailingSink sink(room);
            int lastPercent = -1;
            test::ProgressCalls progress([&](int percent) { lastPercent = percent; });
            const Status status = encoder.encode(*image, sink, &progress);
            EXPECT_FALSE(status);
            EXPECT_EQ(status.Error(), "the sink is full");
            EXPECT_EQ(sink.WritesAfterFailure(), 1);
            EXPECT_LT(lastPercent, 100);
        }
    }
}

// Noise does not compress, so the encoding of its three pieces is far larger than the file
// writer's buffer and the failure comes halfway through the middle piece.
std::unique_ptr<RasterImage> MakeNoiseImage() {
    auto image = CreateRasterImage(400, 700, PixelFormat::Rgba8888);
    std::uint32_t noise = 2024;
    for (int y = 0; y < image->Height(); ++y) {
        for (int x = 0; x < image->Width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            image->Row(y)[x] = noise;
        }
    }
    return image;
}

TEST(PngInPieces, AWriteFailingInsideAPieceLeavesTheOldFileAndNamesTheCause) {
    const auto image = MakeNoiseImage();
    ASSERT_TRUE(image);
    MemorySink whole;
    ASSERT_TRUE(EncodePngInPieces(*image, whole, {}));
    const std::size_t middle = whole.Bytes().size() / 2;

    ScratchFolder folder;
    WriteBytes(folder.File("old.png"), "the previous file, which must survive");
    const auto before = SnapshotFolder(folder.Path());
    const std::string target = folder.File("old.png");
    const auto outcome = test::RunWithFileSizeLimit(
        middle, [&] { return WriteImageFile(target, *image, EncodePngInPieces, {}); });
    ASSERT_TRUE(outcome.finished) << outcome.error;
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find(target), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find("File too large"), std::string::npos) << outcome.error;
    EXPECT_EQ(SnapshotFolder(folder.Path()), before);
}

TEST(PngInPieces, StopAtTheFirstFailedWriteInsideAnyPiece) {
    const auto image = MakeNoiseImage();
    ASSERT_TRUE(image);
    MemorySink whole;
    ASSERT_TRUE(EncodePngInPieces(*image, whole, {}));
    const std::size_t total = whole.Bytes().size();
    for (const std::size_t room : {total / 6, total / 2, total * 5 / 6, total - 20}) {
        SCOPED_TRACE("room " + std::to_string(room) + " of " + std::to_string(total));
        FailingSink sink(room);
        int lastPercent = -1;
        test::ProgressCalls progress([&](int percent) { lastPercent = percent; });
        const Status status = EncodePngInPieces(*image, sink, &progress);
        EXPECT_FALSE(status);
        EXPECT_EQ(status.Error(), "the sink is full");
        EXPECT_EQ(sink.WritesAfterFailure(), 1);
        EXPECT_LT(lastPercent, 100);
    }
}

} // namespace
} // namespace cellweave
