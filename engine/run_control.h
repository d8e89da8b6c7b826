#pragma once
// Run control shared with the rest of the program.

class MainWindow;

// The hidden switch that starts the encoder with a console window of its own
// instead of detached; flipped by holding Ctrl while the defaults are
// restored, never stored.
extern bool EncoderConsole;

// Wires the run controls and the monitor timer to the engine's handlers.
void AttachEngineHandlers(MainWindow& window);
