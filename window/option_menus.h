#pragma once
// The option menus edit the defaults (Settings page) or the selected jobs
// (Files page); the handlers are MainWindow::Mp3MenuClick and Mp3MenuPopup
// (option_menus.cpp). The arithmetic they need is here, free of any window.

#include <cstdint>
#include <vector>

#include "queue/file_data.h"
#include "queue/probe.h"

// True when every job has the flag set (and there is at least one job).
bool FlagInEveryJob(const std::vector<const Mp3Group*>& jobs, bool Mp3Group::*flag);
