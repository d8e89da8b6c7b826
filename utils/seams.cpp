#include "utils/seams.h"

#include <commdlg.h>

#include "utils/utf8.h"

namespace {

int RealMessageBox(HWND owner, const std::string& text, const std::string& title, UINT flags) {
    return MessageBoxW(owner, Widen(text).c_str(), Widen(title).c_str(), flags);
}

// Splits the dialog's buffer: one full path, or a folder followed by names, NUL separated.
bool RealOpenDialog(HWND owner, const OpenDialogRequest& request, OpenDialogResult& result) {
    std::wstring filter = Widen(request.filter);
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    filter.push_back(L'\0');
    const std::wstring initialFolder = Widen(request.initialFolder);
    const std::wstring title = Widen(request.title);
    std::vector<wchar_t> buffer(65536, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                   (request.multiSelect ? OFN_ALLOWMULTISELECT : 0);
    if (!GetOpenFileNameW(&dialog)) return false;
    result = {};
    const wchar_t* cursor = buffer.data();
    const std::wstring first = cursor;
    cursor += first.size() + 1;
    if (*cursor == L'\0') {
        result.files.push_back(Narrow(first));
    } else {
        const std::string folder = Narrow(first.back() == L'\\' ? first : first + L"\\");
        while (*cursor) {
            const std::wstring name = cursor;
            result.files.push_back(folder + Narrow(name));
            cursor += name.size() + 1;
        }
    }
    result.fileName = result.files.front();
    return true;
}

uint32_t RealTickCount() { return GetTickCount(); }

bool RealShutdown() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    return ExitWindowsEx(EWX_SHUTDOWN, 0) != 0;
}

std::function<bool(const FolderPickRequest&, std::string&)>& RealFolderPicker() {
    static std::function<bool(const FolderPickRequest&, std::string&)> picker =
        [](const FolderPickRequest&, std::string&) { return false; };
    return picker;
}

Seams MakeRealSeams() {
    Seams seams;
    seams.messageBox = RealMessageBox;
    seams.openDialog = RealOpenDialog;
    seams.pickFolder = [](const FolderPickRequest& request, std::string& folder) {
        return RealFolderPicker()(request, folder);
    };
    seams.tickCount = RealTickCount;
    seams.requestShutdown = RealShutdown;
    return seams;
}

}  // namespace

Seams& SystemSeams() {
    static Seams seams = MakeRealSeams();
    return seams;
}

void ResetSystemSeams() { SystemSeams() = MakeRealSeams(); }

void SetRealFolderPicker(std::function<bool(const FolderPickRequest&, std::string&)> picker) {
    RealFolderPicker() = std::move(picker);
}
