/*
 * Supplies the system-backed functions behind a shared table of replaceable calls: message box,
 * open dialog, folder picker, tick count and shutdown. Callers reach them through SystemSeams,
 * which fills the table on first use. Replacing an entry affects every later call through it until
 * ResetSystemSeams restores the real set.
 */
#include "app/seams.h"

#include <commdlg.h>

#include "options/folder_picker.h"

namespace {

int RealMessageBox(HWND owner, const std::string& text, const std::string& title, UINT flags) {
    return MessageBoxA(owner, text.c_str(), title.c_str(), flags);
}

// Splits the dialog's buffer: one full path, or a folder followed by names, NUL separated.
bool RealOpenDialog(HWND owner, const OpenDialogRequest& request, OpenDialogResult& result) {
    std::string filter = request.filter;
    for (char& c : filter)
        if (c == '|') c = '\0';
    // The dialog's filter list ends with two nulls: this one and the string's own terminator.
    filter.push_back('\0');
    // Zeroed because the dialog reads the buffer as its initial file name; an empty string means
    // none.
    std::vector<char> buffer(65536, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = request.initialFolder.empty() ? nullptr : request.initialFolder.c_str();
    dialog.lpstrTitle = request.title.empty() ? nullptr : request.title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                   (request.multiSelect ? OFN_ALLOWMULTISELECT : 0);
    // On cancel or failure the caller's result stays untouched.
    if (!GetOpenFileNameA(&dialog)) return false;
    result = {};
    const char* cursor = buffer.data();
    const std::string first = cursor;
    cursor += first.size() + 1;
    // A second null right after the first string means a single full path. Otherwise the names
    // follow: C:\Music, a.wav, b.wav gives C:\Music\a.wav and C:\Music\b.wav.
    if (*cursor == '\0') {
        result.files.push_back(first);
    } else {
        const std::string folder = first.back() == '\\' ? first : first + "\\";
        while (*cursor) {
            const std::string name = cursor;
            result.files.push_back(folder + name);
            cursor += name.size() + 1;
        }
    }
    result.fileName = result.files.front();
    return true;
}

uint32_t RealTickCount() { return GetTickCount(); }

bool RealShutdown() {
    HANDLE token = nullptr;
    // Windows wants the shutdown privilege enabled in the process token first. A failure here is
    // not reported itself; the shutdown request is still made and its result returned.
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    return ExitWindowsEx(EWX_SHUTDOWN, 0) != 0;
}

Seams MakeRealSeams() {
    Seams seams;
    seams.messageBox = RealMessageBox;
    seams.openDialog = RealOpenDialog;
    seams.pickFolder = PickFolderWithDialog;
    seams.tickCount = RealTickCount;
    seams.requestShutdown = RealShutdown;
    return seams;
}

}  // namespace

Seams& SystemSeams() {
    static Seams seams = MakeRealSeams();
    return seams;
}

// Assigns into the existing table, so references already obtained from SystemSeams stay valid.
void ResetSystemSeams() { SystemSeams() = MakeRealSeams(); }
