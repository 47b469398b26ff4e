#include "output/BmpWriter.h"
#include "output/PngWriter.h"
#include "testing/SampleImage.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace cellweave {
namespace {

using test::MakeSampleImage;
using test::ScratchFolder;
using test::SnapshotFolder;
using test::WriteBytes;

using ImageWriter = std::function<Status(const std::string&, const RasterImage&)>;

struct Encoder {
    const char* name;
    ImageWriter write;
};

const Encoder Encoders[] = {
    {"PNG",
     [](const std::string& path, const RasterImage& image) { return WritePngFile(path, image); }},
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

} // namespace
} // namespace cellweave
