// The console programs' arguments: any NUL-separated pieces as the command
// line's arguments give either an error or values within their ranges.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/arguments.h"
#include "engine/parallel_jobs.h"
#include "settings/registry.h"
#include "tests/fuzz/fuzz_check.h"

// The settings' numbers are parsed by code beside the registry's; the
// registry itself is not built here.
std::optional<std::string> registry::Section::read(const std::string&) { return std::nullopt; }
void registry::Section::write(const std::string&, const std::string&) {}
void registry::Section::remove(const std::string&) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    ProgramProfile profile;
    // The first byte picks the program's kind: its channel modes and whether it takes free parameters.
    const bool quillet = data[0] & 1;
    profile.stereoNames = quillet ? std::vector<std::string>{"Stereo", "J stereo", "MS stereo", "Mono"}
                                  : std::vector<std::string>{"Stereo", "Swap", "Mono", "Left", "Right"};
    profile.takesFreeParameters = quillet;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> args;
    for (std::size_t at = 0; at <= text.size() && !text.empty();) {
        const std::size_t nul = std::min(text.find('\0', at), text.size());
        args.push_back(text.substr(at, nul - at));
        at = nul + 1;
    }

    const ConsoleArguments parsed = ParseConsoleArguments(args, profile);
    FUZZ_CHECK(!ConsoleUsage(profile, "quilletc").empty());
    if (!parsed.error.empty()) return 0;
    FUZZ_CHECK(parsed.help || !parsed.inputs.empty());
    FUZZ_CHECK(parsed.inputs.size() <= args.size());
    if (parsed.bitrate) FUZZ_CHECK(*parsed.bitrate >= 8 && *parsed.bitrate <= 320);
    if (parsed.stereo) FUZZ_CHECK(*parsed.stereo >= 0 && static_cast<std::size_t>(*parsed.stereo) < profile.stereoNames.size());
    if (parsed.depth) FUZZ_CHECK(*parsed.depth >= 0 && *parsed.depth <= 99);
    if (parsed.parallelJobs) FUZZ_CHECK(*parsed.parallelJobs >= kAutoParallelJobs && *parsed.parallelJobs <= kMaxParallelJobs);
    if (parsed.params) FUZZ_CHECK(quillet);
    // Splitting is turned off only by its own option.
    if (parsed.noSplit) FUZZ_CHECK(std::find(args.begin(), args.end(), "--no-split") != args.end());
    return 0;
}
