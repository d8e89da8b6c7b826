#include "engine/run_control.h"

#include "app/main_window.h"

bool EncoderConsole = false;

// The Encode command. A running batch has the button disabled, so new jobs then
// wait for the job start to reach them.
void MainWindow::EncodeClick() {
    if (!Encode->enabled()) return;
    // The batch run itself is the engine's: until it exists, the button only toggles.
}
