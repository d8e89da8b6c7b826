#pragma once
// Run control shared with the rest of the program.

#include "engine/encoder_pool.h"

// The hidden switch that starts the encoder with a console window of its own
// instead of detached; flipped by holding Ctrl while the defaults are
// restored, never stored.
extern bool EncoderConsole;

// The encoders at once for the stored "Parallel jobs" value (kAutoParallelJobs:
// one per logical processor, at most kMaxParallelJobs).
int SlotsFor(int parallelJobs);
