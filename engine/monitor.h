#pragma once
// What the monitor does with an ended encoder's exit code.

#include <cstdint>

enum class EncoderOutcome {
    Completed,  // 0
    Stopped,    // -2, the code TerminateEncoder ends it with
    Halted,     // -1, and 1 where the program's encoder gives up with it
    Failed,     // any other code, such as a crashed encoder's
};

EncoderOutcome OutcomeOfExitCode(int32_t code, bool exitCodeOneIsHalt);
