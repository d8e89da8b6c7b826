#pragma once
// Disk space as the main window shows it (disk_space.cpp): the drives menu
// under the queue and the recount of the space the MP3 files need there.

#include <string>

#include "utils/free_space.h"

namespace ui { class PopupMenu; }

// The root of the drive checked in the drives menu ("c:\" as its entry
// reads), or "C:\" when the menu has no checked entry. The marks are drawn
// from MainWindow::ChosenDrive, whose root MainWindow::DriveRoot() gives.
std::string CheckedDriveRoot(const ui::PopupMenu& drivesMenu);
