// SPDX-License-Identifier: MIT
#include "output/ImageFile_p.h"

namespace cellweave {

Status WriteImageFile(const std::string& path, const RasterImage& image, const ImageEncoder& encode,
                      const WriteProgress& progress) {
    AtomicFileWriter file;
    if (Status opened = file.Open(path); !opened) return opened;
    return WriteImageFile(file, image, encode, progress);
}

Status WriteImageFile(AtomicFileWriter& file, const RasterImage& image, const ImageEncoder& encode,
                      const WriteProgress& progress) {
    if (Status encoded = encode(image, file, progress); !encoded) {
        // A failed write already names the file and the system's reason; the encoder's own
        // refusals do not know the path.
        if (file.Failed()) return encoded;
        file.Discard();
        return Status::Failure("Cannot write \"" + file.TargetPath() + "\": " + encoded.Error());
    }
    if (Status committed = file.Commit(); !committed) return committed;
    if (progress) progress(100);
    return Status::Ok();
}

} // namespace cellweave
