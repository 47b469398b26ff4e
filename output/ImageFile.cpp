// SPDX-License-Identifier: MIT
#include "output/ImageFile.h"

namespace cellweave {

Status WriteImageFile(const ImageFileTarget& target, const RasterImage& image,
                      const ImageEncoder& encode, ProgressReporter* progress) {
    AtomicFileWriter ownFile;
    if (target.Opened() == nullptr) {
        if (Status opened = ownFile.Open(target.Path()); !opened) return opened;
    }
    AtomicFileWriter& file = target.Opened() != nullptr ? *target.Opened() : ownFile;
    if (Status encoded = encode(image, file, progress); !encoded) {
        // A failed write already names the file and the system's reason; the encoder's own
        // refusals do not know the path.
        if (file.Failed()) return encoded;
        file.Discard();
        return Status::Failure("Cannot write \"" + file.TargetPath() + "\": " + encoded.Error());
    }
    if (Status committed = file.Commit(); !committed) return committed;
    if (progress != nullptr) progress->Progress("Saving", 100, 100);
    return Status::Ok();
}

} // namespace cellweave
