// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

namespace cellweave {

// Told the share of an image written so far, 0 to 100, each time it grows; 100 comes last, once
// the file is complete. Large images take seconds to encode, so a window can show a bar.
using WriteProgress = std::function<void(int percent)>;

// Turns rows done into percentages for a WriteProgress and calls it only when the number grows.
// Trivially destructible, so the PNG encoder may keep one across libpng's long jump.
class ProgressSteps {
  public:
    ProgressSteps(const WriteProgress& observer, std::int64_t totalRows)
        : observer_(observer ? &observer : nullptr), totalRows_(totalRows > 0 ? totalRows : 1) {}

    // Rows alone never reach 100: the file is not complete until it has been committed.
    void RowsDone(std::int64_t rows) { Report(static_cast<int>(rows * 99 / totalRows_)); }

  private:
    void Report(int percent) {
        if (observer_ == nullptr || percent <= last_) return;
        last_ = percent;
        (*observer_)(percent);
    }

    const WriteProgress* observer_;
    std::int64_t totalRows_;
    int last_ = -1;
};

} // namespace cellweave
