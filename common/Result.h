// SPDX-License-Identifier: MIT
#pragma once

#include "common/Assert.h"

#include <optional>
#include <string>
#include <utility>

namespace cellweave {

// What a core call that can fail returns: a value, or the reason it could not give one.
template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    static Result Failure(std::string reason) {
        Result r;
        r.error_ = std::move(reason);
        return r;
    }
    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return Value(); }
    const T& operator*() const { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    const std::string& Error() const { return error_; }

  private:
    Result() = default;
    T& Value() {
        CELLWEAVE_ASSERT(value_.has_value());
        return *value_;
    }
    const T& Value() const {
        CELLWEAVE_ASSERT(value_.has_value());
        return *value_;
    }
    std::optional<T> value_;
    std::string error_;
};

// A success or a failure with its reason, for calls with nothing else to return.
class [[nodiscard]] Status {
  public:
    static Status Ok() { return Status(); }
    static Status Failure(std::string reason) {
        Status s;
        s.ok_ = false;
        s.error_ = std::move(reason);
        return s;
    }
    explicit operator bool() const { return ok_; }
    const std::string& Error() const { return error_; }

  private:
    bool ok_ = true;
    std::string error_;
};

} // namespace cellweave
