// SPDX-License-Identifier: MIT
#include "cli/DescriptorSink.h"

#include "common/DescriptorWrite.h"
#include "files/SystemError.h"

namespace cellweave {

Status DescriptorSink::Write(const void* data, std::size_t size) {
    if (const int error = WriteFully(fd_, data, size); error != 0) {
        return Status::Failure("Cannot write the image to standard output: " +
                               SystemErrorText(error));
    }
    return Status::Ok();
}

} // namespace cellweave
