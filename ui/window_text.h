#pragma once
// Where texts meet windows: the components hold UTF-8, the windows are wide.

#include <windows.h>

#include <string>

#include "utils/utf8.h"

namespace ui {

// The window's text as UTF-8.
std::string WindowText(HWND window);
// Sets the window's text from UTF-8.
void SetWindowTextUtf8(HWND window, const std::string& text);

}  // namespace ui
