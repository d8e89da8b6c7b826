// The hung-encoder watch in the window: the jobs of the encoders it ends go
// back to "Queued" at once, and one message names each file.

#include <windows.h>

#include "app/main_window.h"
#include "utils/paths.h"
#include "utils/seams.h"

bool MainWindow::WatchForStalls() {
    const std::vector<std::string> hung = Stalls.check(Pool, SystemSeams().tickCount());
    if (hung.empty()) return false;
    Pool.collectEnded();
    for (const std::string& source : hung)
        ShowMessage(profile_.encoderName + " stopped working on " + FileNameOf(source) +
                        ": its output file had not grown for two minutes and it used no processor time.\r"
                        "It was ended; the file stays queued.",
                    "Error!", MB_OK | MB_ICONERROR);
    return true;
}
