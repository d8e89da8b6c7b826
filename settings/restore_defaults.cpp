/*
 * Turns tick counts into tenths held, and those into the caption: 12 tenths held leave 18, shown
 * as "Wait 1.8 seconds".
 */
#include "settings/restore_defaults.h"

#include <algorithm>


namespace restore_defaults {

int HeldTenths(uint32_t pressTick, uint32_t nowTick) {
    // Unsigned subtraction stays right when the tick count wraps during the hold.
    const uint32_t held = (nowTick - pressTick) / kTenthMs;
    return static_cast<int>(std::min<uint32_t>(held, kArmedTenths));
}

std::string CountdownCaption(int heldTenths) {
    const int left = kArmedTenths - std::clamp(heldTenths, 0, kArmedTenths);
    return "Wait " + std::to_string(left / 10) + "." + std::to_string(left % 10) + " seconds";
}

}  // namespace restore_defaults
