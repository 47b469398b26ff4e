// SPDX-License-Identifier: MIT
#pragma once

#include "common/ByteSink.h"

#include <cstddef>

namespace cellweave::test {

// Takes the first `room` bytes, then fails every write, as a full disk or a closed pipe would.
class FailingSink final : public ByteSink {
  public:
    explicit FailingSink(std::size_t room) : room_(room) {}
    Status Write(const void*, std::size_t size) override {
        if (failed_ || size > room_) {
            failed_ = true;
            ++writesAfterFailure_;
            return Status::Failure("the sink is full");
        }
        room_ -= size;
        return Status::Ok();
    }
    int WritesAfterFailure() const { return writesAfterFailure_; }

  private:
    std::size_t room_;
    bool failed_ = false;
    int writesAfterFailure_ = 0;
};

} // namespace cellweave::test
