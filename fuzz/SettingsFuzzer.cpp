// SPDX-License-Identifier: MIT
// The settings reader alone: parsing, the command's lenient reading and the Save and Load round
// trip, with no rendering, so that one input takes microseconds. Any crash, sanitizer report or
// broken round trip is a finding.

#include "settings/SettingsCheck.h"
#include "settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cellweave;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const SettingsFile file = ParseSettingsFile(bytes);
    // cellweave-render reads what Load reads the same way, or refuses it whole.
    if (const Result<LenientSettings> read = ReadSettingsLeniently(bytes);
        read && !(read->File == file))
        __builtin_trap();
    // What Save writes, Load must read back to the same file.
    const std::string saved = FormatSettingsFile(file);
    if (FormatSettingsFile(ParseSettingsFile(saved)) != saved) __builtin_trap();
    // The settings a file gives are what Save of those settings gives again.
    const GridSettings settings = DeriveGridSettings(file);
    if (!(DeriveGridSettings(ParseSettingsFile(FormatSettingsFile(MakeSettingsFile(settings)))) ==
          settings))
        __builtin_trap();
    return 0;
}
