// SPDX-License-Identifier: MIT
#pragma once

#include "common/Result.h"

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace cellweave {

// Where an encoder's bytes go: a file replaced only when complete, standard output, memory, or a
// test's sink that fails on purpose. The encoders neither know nor care which.
class ByteSink {
  public:
    virtual ~ByteSink() = default;

    // Takes all the bytes or fails with the reason; after a failure the encoder stops.
    [[nodiscard]] virtual Status Write(const void* data, std::size_t size) = 0;
};

// Keeps everything written, for encoding into memory.
class MemorySink final : public ByteSink {
  public:
    Status Write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        try {
            bytes_.insert(bytes_.end(), bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            return Status::Failure("Not enough memory to hold the encoded image");
        }
        return Status::Ok();
    }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

} // namespace cellweave
