#pragma once
// The program's only replaceable seams: modal questions and dialogs, the
// millisecond tick clock and the shutdown request. Tests script them; the
// program uses the real system calls.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct OpenDialogRequest {
    std::string title;
    std::string filter;          // "Name|*.a;*.b" pairs, as shown in the type box
    std::string initialFolder;
    bool multiSelect = false;
};

struct OpenDialogResult {
    std::string fileName;             // the first chosen file, full path
    std::vector<std::string> files;   // every chosen file, full paths, in the dialog's order
};

struct FolderPickRequest {
    HWND owner = nullptr;
    int left = 0, top = 0;       // where the picker opens, in screen coordinates
    std::string startFolder;     // an existing folder
};

struct Seams {
    // A modal message box; returns IDYES, IDNO, IDOK, ...
    std::function<int(HWND owner, const std::string& text, const std::string& title, UINT flags)> messageBox;
    // The common open dialog; false when cancelled.
    std::function<bool(HWND owner, const OpenDialogRequest&, OpenDialogResult&)> openDialog;
    // The folder picker ("Select folder"); false when cancelled, else the chosen folder.
    std::function<bool(const FolderPickRequest&, std::string& folder)> pickFolder;
    // The system's 32-bit millisecond tick count.
    std::function<uint32_t()> tickCount;
    // Asks Windows to shut down; false when refused.
    std::function<bool()> requestShutdown;
};

// The seams in force; starts with the real system calls.
Seams& SystemSeams();
// Puts the real system calls back.
void ResetSystemSeams();

// The real folder picker is the window's own dialog, which the window's
// library puts in place; without it (the console programs) none is picked.
void SetRealFolderPicker(std::function<bool(const FolderPickRequest&, std::string&)> picker);
