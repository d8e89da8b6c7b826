#pragma once
// The target folder: where the MP3 files go (empty: next to their sources),
// chosen with the folder picker or from the five most recent folders. The
// handlers are MainWindow's (target_folder.cpp); the list arithmetic is here.

#include <string>
#include <vector>

#include "utils/paths.h"

constexpr int kRecentFolderCount = 5;

// The recent folders after a folder was chosen in the picker: a folder already
// in the list (equal byte by byte, letter case included) moves to the top and
// nothing is lost; a new one goes on top and the oldest drops out.
std::vector<std::string> RecentAfterChoice(std::vector<std::string> recent, const std::string& folder);
// The recent folders after the one at position was chosen again: it moves to the top.
std::vector<std::string> RecentAfterReuse(std::vector<std::string> recent, int position);

// Where the picker opens: the target folder when it is an existing folder
// (made full), else "C:\".
std::string PickerStartFolder(const std::string& target);
