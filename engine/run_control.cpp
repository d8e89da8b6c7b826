// The run settings that belong to no window: the encoder-console switch and
// the number of encoders at once.
#include "engine/run_control.h"

#include <algorithm>

bool EncoderConsole = false;

int SlotsFor(int parallelJobs) {
    if (parallelJobs > 0) return std::min(parallelJobs, EncoderPool::kMaxSlots);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return std::clamp(static_cast<int>(system.dwNumberOfProcessors), 1, EncoderPool::kMaxSlots);
}
