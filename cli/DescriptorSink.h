// SPDX-License-Identifier: MIT
#pragma once

#include "common/ByteSink.h"

namespace cellweave {

// Bytes straight to an open descriptor, standard output for "-o -". A reader that went away fails
// with "Broken pipe" once SIGPIPE is ignored.
class DescriptorSink final : public ByteSink {
  public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    Status Write(const void* data, std::size_t size) override;

  private:
    int fd_;
};

} // namespace cellweave
