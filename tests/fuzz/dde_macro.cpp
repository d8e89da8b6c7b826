// The execute macros a DDE client sends: any text split into lines and read
// for its path. A path that was read, handed over again in a macro of its
// own, reads back the same; so does any one-line path.

#include <cstdint>
#include <string>

#include "queue/dde_macro.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::optional<std::string> HandedOver(const std::string& path) {
    return PathNamedByMacro(SplitMacroLines(ExecuteMacroFor(path)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = SplitMacroLines(text);
    for (const std::string& line : lines) FUZZ_CHECK(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);

    const std::optional<std::string> path = PathNamedByMacro(lines);
    FUZZ_CHECK(PathFromMacro(text) == PathFromMacro(lines));
    if (path) {
        FUZZ_CHECK(!path->empty() && *path == PathFromMacro(lines));
        FUZZ_CHECK(HandedOver(*path) == path);
    }
    if (!text.empty() && text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos)
        FUZZ_CHECK(HandedOver(text) == text);
    return 0;
}
