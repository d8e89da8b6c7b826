// The LAME command-line switches that take a value in the following argument,
// so that the test encoder reads a LAME command line as LAME does: every other
// argument that does not start with '-' is a file name.
#pragma once

#include <string_view>

namespace lame_switches {

// Switches whose value is a file or folder name.
inline bool takesPath(std::string_view arg) {
  return arg == "--ti" || arg == "--out-dir" || arg == "--nogapout";
}

// True when `arg` is a switch followed by its value (a number, a word, a tag
// text or a path) in the next argument.
inline bool takesValue(std::string_view arg) {
  static constexpr std::string_view kWithValue[] = {
      "-b", "-B", "-m", "-q", "-s", "-V", "-e",
      "--abr", "--bitwidth", "--buffer-constraint", "--comp", "--disptime",
      "--gain", "--highpass", "--highpass-width", "--lowpass", "--lowpass-width",
      "--pad-id3v2-size", "--preset", "--resample", "--scale", "--scale-l", "--scale-r",
      "--ta", "--tc", "--tg", "--tl", "--tn", "--tt", "--tv", "--ty"};
  for (std::string_view s : kWithValue)
    if (arg == s) return true;
  return takesPath(arg);
}

}  // namespace lame_switches
