#pragma once
// Disk space as the main window shows it (disk_space.cpp): the drives menu
// under the queue and the recount of the space the MP3 files need there.

#include <string>

#include "utils/free_space.h"

