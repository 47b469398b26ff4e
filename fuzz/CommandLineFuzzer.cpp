// SPDX-License-Identifier: MIT
// The command's parser on argument vectors: the input is split at NUL bytes into arguments. An
// accepted command line's settings are saved as --save-settings saves them and must be read
// back by the command itself, and the "name = value" text of --show-settings must give them
// again. The input is also read as such a text on its own.

#include "cli/CommandLine.h"
#include "cli/SettingOverrides.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// getopt_long walks every argument for each option; more than this adds time, not reach.
constexpr std::size_t MaxArguments = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cellweave;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)ParseSettingsInForce(bytes);

    std::vector<std::string> args{"cellweave-render"};
    for (std::size_t start = 0; start <= bytes.size() && args.size() <= MaxArguments;) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        args.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const Result<CommandOptions> options =
        ParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
    if (!options) return 0;

    SettingsFile file = MakeSettingsFile(DefaultSettings);
    ApplyOverrides(options->Overrides, file);
    const std::string saved = FormatSettingsFile(file);
    if (!ReadSettingsLeniently(saved)) __builtin_trap();
    const GridSettings settings = DeriveGridSettings(file);
    const Result<SettingOverrides> shown = ParseSettingsInForce(FormatSettingsInForce(settings));
    if (!shown) __builtin_trap();
    SettingsFile again = MakeSettingsFile(DefaultSettings);
    ApplyOverrides(*shown, again);
    if (!(DeriveGridSettings(again) == settings)) __builtin_trap();
    return 0;
}
