#pragma once
// The result bits of a window's intake action: what the user is told when
// files were left out.

constexpr int kProbeUnsupported = 1;  // not openable, not a source the encoder takes, bad rate
constexpr int kProbeDuplicate = 2;    // a job with exactly this path is queued
