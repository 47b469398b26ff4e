// SPDX-License-Identifier: MIT
#include "canvas/FontHandle.h"
#include "render/HexGrid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace cellweave {
namespace {

// Ends the process when a render outlives a limit that only work grown with the typed values
// (minutes, not seconds) reaches: a hang fails the test instead of stalling the run.
class Watchdog {
  public:
    Watchdog(const char* what, std::chrono::seconds limit)
        : thread_([this, what, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "%s still running after %lld s\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

struct AbsurdCase {
    const char* name;
    GridSettings settings;
    int fontDpi;
};

// Small grids with values typed far beyond what the image can show: each rendered its whole
// typed extent (a pass, a stub or a glyph cell per hex) before it was cut to the image.
AbsurdCase MakeAbsurdCase(int index) {
    GridSettings s;
    switch (index) {
    case 0:
        s.Sideless = true;
        s.StubSize = 0;
        s.LineThickness = 2147483647;
        s.HexesPerRow = s.HexesPerColumn = 300;
        s.HexSide = 5;
        return {"sideless, thickness 2147483647, stubs 0", s, 96};
    case 1:
        // Every label covers hundreds of hexes: drawn whole, the labels alone write the image
        // thousands of times over.
        s.HexesPerRow = s.HexesPerColumn = 100;
        s.NumberFont.Size = 2304; // 3072 pixels at 96 dpi
        return {"3072-pixel number font", s, 96};
    default:
        s.HexesPerRow = s.HexesPerColumn = 60;
        s.HexSide = 5;
        return {"number font at 10000 dpi", s, 10000};
    }
}

TEST(BoundedWork, AbsurdValuesRenderInSeconds) {
    for (int index = 0; index < 3; ++index) {
        const AbsurdCase c = MakeAbsurdCase(index);
        const NumberFontSpec& f = c.settings.NumberFont;
        auto font = FontHandle::Create(f.Face, f.Size, f.Style, c.fontDpi);
        ASSERT_TRUE(font) << c.name << ": " << font.Error();
        NullRenderReporter reporter;
        HexGridRenderer renderer(reporter);
        const Watchdog watchdog(c.name, std::chrono::seconds(180));
        EXPECT_EQ(renderer.CreateHexGrid(c.settings, *font, c.settings.HexesPerColumn,
                                         c.settings.HexesPerRow),
                  1)
            << c.name;
    }
}

} // namespace
} // namespace cellweave
