// SPDX-License-Identifier: MIT
#include "cli/DescriptorSink.h"

#include "files/SystemError.h"

#include <cerrno>
#include <unistd.h>

namespace cellweave {

Status DescriptorSink::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Status::Failure("Cannot write the image to standard output: " +
                                   SystemErrorText(errno));
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return Status::Ok();
}

} // namespace cellweave
