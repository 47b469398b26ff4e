// SPDX-License-Identifier: MIT
#include "common/DescriptorWrite.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace cellweave {

int WriteFully(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Linux moves at most about 2 GiB per call anyway; asking for less keeps the count exact.
        const std::size_t chunk = std::min<std::size_t>(size, std::size_t{1} << 30);
        const ssize_t written = write(fd, bytes, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace cellweave
