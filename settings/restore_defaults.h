#pragma once
// "Restore defaults" acts only when held for three seconds; its caption
// counts the time down while it is held.

#include <cstdint>
#include <string>

namespace restore_defaults {

inline const std::string kRestCaption = "Restore defaults";
inline const std::string kReleaseCaption = "Release";
constexpr int kArmedTenths = 30;       // three seconds, in tenths
constexpr uint32_t kTenthMs = 100;

// The tenths of a second held, from the press's and the current tick count
// (32-bit, with wrap-around), at most kArmedTenths.
int HeldTenths(uint32_t pressTick, uint32_t nowTick);
// "Wait 2.9 seconds" after one tenth held ... "Wait 0.0 seconds" at thirty.
std::string CountdownCaption(int heldTenths);

}  // namespace restore_defaults
