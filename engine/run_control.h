#pragma once
// Run control shared with the rest of the program.

#include "engine/encoder_pool.h"

class MainWindow;

// The hidden switch that starts the encoder with a console window of its own
// instead of detached; flipped by holding Ctrl while the defaults are
// restored, never stored.
extern bool EncoderConsole;

// Wires the run controls and the monitor timer to the engine's handlers.
void AttachEngineHandlers(MainWindow& window);

// The pool's waits, through the user-interface thread's watched-handle loop.
class ApplicationHandleWatcher : public HandleWatcher {
public:
    void watch(HANDLE handle, std::function<void()> signalled) override;
    void unwatch(HANDLE handle) override;
};

// The encoders at once for the stored "Parallel jobs" value (kAutoParallelJobs:
// one per logical processor, at most kMaxParallelJobs).
int SlotsFor(int parallelJobs);
