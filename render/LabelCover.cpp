// SPDX-License-Identifier: MIT
#include "render/LabelCover_p.h"

#include <algorithm>
#include <utility>

namespace cellweave {
namespace {

// Columns [Begin, End) of one row.
struct Span {
    std::int64_t Begin;
    std::int64_t End;
};

// The covered columns of one row, sorted and merged.
class CoveredRow {
  public:
    // Appends to `out` the parts of [begin, end) not yet covered, then covers all of it.
    void Cover(std::int64_t begin, std::int64_t end, std::vector<Span>& out) {
        auto first = std::lower_bound(spans_.begin(), spans_.end(), begin,
                                      [](const Span& s, std::int64_t x) { return s.End < x; });
        std::int64_t x = begin;
        auto last = first;
        for (; last != spans_.end() && last->Begin <= end; ++last) {
            if (last->Begin > x) out.push_back({x, last->Begin});
            x = std::max(x, last->End);
        }
        if (x < end) out.push_back({x, end});
        // Everything from `first` to `last` touches [begin, end) and merges with it.
        Span merged{begin, end};
        if (first != last) {
            merged.Begin = std::min(merged.Begin, first->Begin);
            merged.End = std::max(merged.End, std::prev(last)->End);
        }
        const auto at = spans_.erase(first, last);
        spans_.insert(at, merged);
    }

  private:
    std::vector<Span> spans_;
};

} // namespace

VisibleCellParts::VisibleCellParts(const std::vector<IntRect>& cells, const IntRect& image)
    : parts_(cells.size()) {
    std::vector<CoveredRow> rows(static_cast<std::size_t>(std::max<std::int64_t>(image.Height, 0)));
    std::vector<Span> found;
    // Later cells first: what they cover is hidden from every earlier one.
    for (std::size_t k = cells.size(); k-- > 0;) {
        const IntRect box = cells[k].Intersected(image);
        if (box.IsEmpty()) continue;
        // Rows with the same visible columns as the row above extend its rectangles downwards;
        // both lists are in column order, so one walk pairs them.
        std::vector<IntRect>& parts = parts_[k];
        std::vector<IntRect> open, next;
        for (std::int64_t y = box.Y; y < box.Bottom(); ++y) {
            found.clear();
            rows[static_cast<std::size_t>(y - image.Y)].Cover(box.X, box.Right(), found);
            next.clear();
            std::size_t o = 0;
            for (const Span& span : found) {
                while (o < open.size() && open[o].X < span.Begin) parts.push_back(open[o++]);
                if (o < open.size() && open[o].X == span.Begin && open[o].Right() == span.End) {
                    IntRect rect = open[o++];
                    ++rect.Height;
                    next.push_back(rect);
                } else {
                    next.push_back({span.Begin, y, span.End - span.Begin, 1});
                }
            }
            while (o < open.size()) parts.push_back(open[o++]);
            std::swap(open, next);
        }
        parts.insert(parts.end(), open.begin(), open.end());
    }
}

bool CellsOverdrawImage(const std::vector<IntRect>& cells, const IntRect& image) {
    // Labels of a readable size cover a small share of their grid; twice the image is far past
    // that, where labels are much larger than their hexes.
    const double area = static_cast<double>(image.Width) * static_cast<double>(image.Height);
    double written = 0;
    for (const IntRect& cell : cells) {
        const IntRect box = cell.Intersected(image);
        written += static_cast<double>(box.Width) * static_cast<double>(box.Height);
        if (written > 2 * area) return true;
    }
    return false;
}

} // namespace cellweave
