// Command lines: any text split into arguments; and arguments quoted the way
// a C runtime expects, which must split back into the same arguments.

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Each argument as a command line writes it (quoted where it must be).
std::string Quoted(const std::vector<std::string>& args) {
    std::string line = "program.exe";
    for (const std::string& arg : args) {
        line += ' ';
        line += QuotedArgument(arg);
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> split = SplitCommandLine(text);
    FUZZ_CHECK(!split.empty());
    for (const std::string& arg : split) FUZZ_CHECK(arg.size() <= text.size());

    // The input's NUL-separated pieces as arguments.
    std::vector<std::string> args;
    std::size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        const std::size_t nul = std::min(text.find('\0', at), text.size());
        args.push_back(text.substr(at, nul - at));
        at = nul + 1;
    }
    std::vector<std::string> expected = {"program.exe"};
    expected.insert(expected.end(), args.begin(), args.end());
    FUZZ_CHECK(SplitCommandLine(Quoted(args)) == expected);
    return 0;
}
