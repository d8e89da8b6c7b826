#pragma once
// Windows calls that hand back a text, as UTF-8 (the file system's answers
// are in utils/files.h). Calls that only take texts are written at their call
// site with Widen(...).c_str().

#include <windows.h>

#include <string>

#include "utils/utf8.h"

// This program's executable, as a full path.
std::string ModuleFileName(HMODULE module = nullptr);
// The short (8.3) form of an existing path; empty when the system has none.
std::string ShortPathName(const std::string& path);
// The system's letter case of a text, in every script.
std::string LowerCase(const std::string& text);
std::string UpperCase(const std::string& text);
// A path's key for comparing it as Windows compares file names, without
// regard to case: in capitals by the file system's rules (each UTF-16 unit
// by the system's upper-case table, no locale's own rules). Pure ASCII takes
// a quick way to the same key.
std::string FileNameKey(std::string_view path);
