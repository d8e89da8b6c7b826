// File intake: the open dialog, dropped files, DDE macros with the folder
// walk, and the other messages of the main window's hook (edge snapping and
// the restore request of a second start).

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "utils/files.h"
#include "window/main_window.h"
#include "utils/paths.h"
#include "utils/seams.h"
#include "app/startup.h"
#include "batch/folder_intake.h"
#include "queue/dde_macro.h"
#include "queue/folder_walk.h"
#include "queue/probe.h"
#include "queue/source_formats.h"
#include "settings/registry.h"

namespace {

constexpr const char* kUnsupportedText = "There were unsupported files, they were not included.";
constexpr DWORD kDropPathBuffer = 10241;  // characters, the terminating NUL included
constexpr int kSnapDistance = 15;         // edges closer than this snap

// True when the path cannot be opened as a file for reading (letting others
// read and write it): folders, missing and locked files all count.
bool IsFolder(const std::string& path) {
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    CloseHandle(file);
    return false;
}

}  // namespace

// ---- probing and the folder walk ---------------------------------------------

void MainWindow::IntakeFile(const std::string& path) {
    switch (Batch.add(path, DefaultOptions(), IntakeTags)) {
    case batch::Batch::Added::Queued: break;
    case batch::Batch::Added::Duplicate: IntakeFlags |= kProbeDuplicate; break;
    case batch::Batch::Added::Unsupported: IntakeFlags |= kProbeUnsupported; break;
    case batch::Batch::Added::UnsupportedDuplicate: IntakeFlags |= kProbeUnsupported | kProbeDuplicate; break;
    case batch::Batch::Added::SheetRefused:
        RefusedSheets.push_back("The cue sheet " + path + " cannot be used, " + Batch.sheetProblem() +
                                ". Nothing of it was queued.");
        break;
    }
}

void MainWindow::ShowRefusedSheets() {
    for (const std::string& text : RefusedSheets) ShowMessage(text, "Error", MB_ICONERROR);
    RefusedSheets.clear();
}

void MainWindow::AddFolder(const std::string& folder) {
    // The MP3 a job of the batch writes is left out without a word, as the
    // window adds any folder's files.
    batch::WalkFolderInto(Batch, folder, NamingInForce(), [this](const std::string& path) { IntakeFile(path); }, {});
}

void MainWindow::AddMatchingFiles(const std::string& folder, const std::string& mask) {
    ForEachMatchingFile(folder, mask, [this](const std::string& path) { IntakeFile(path); });
}

// ---- the channels ---------------------------------------------------------------

void MainWindow::OpenClick() {
    Open->setDown(true);
    IntakeFlags = 0;

    const std::string former = CurrentFolder();
    std::string folder = registry::ReadString(profile().registrySection, "Path").value_or("");
    if (folder.empty()) folder = former;
    if (!SetCurrentDirectoryW(Widen(folder).c_str())) {
        // A stored folder that no longer exists falls back to its parent.
        folder = ParentFolder(folder);
    }
    SetCurrentDirectoryW(Widen(former).c_str());

    OpenDialogRequest request;
    request.title = "Open";
    request.filter = OpenDialogFilter();
    request.initialFolder = folder;
    request.multiSelect = true;
    OpenDialogResult result;
    if (SystemSeams().openDialog(handle(), request, result)) {
        {
            const ui::ListView::Update batch(*Queue);
            for (const std::string& file : result.files) IntakeFile(file);
        }
        SetCurrentDirectoryW(Widen(former).c_str());
        const std::string first = !result.fileName.empty() ? result.fileName
                                  : result.files.empty()    ? std::string()
                                                            : result.files.front();
        if (!first.empty()) registry::WriteString(profile().registrySection, "Path", FolderWithoutBackslash(first));
    }

    if (IntakeFlags & kProbeUnsupported) ShowMessage(kUnsupportedText, "Error", MB_ICONERROR);
    ShowRefusedSheets();
    if (IntakeFlags & (kProbeUnsupported | kProbeDuplicate)) SetForegroundWindow(handle());
    if (Autostart->down()) EncodeClick();
    RecountTotals();
    Open->setDown(false);
}

void MainWindow::DropFiles(const std::vector<std::string>& paths) {
    IntakeFlags = 0;
    {
        const ui::ListView::Update batch(*Queue);
        for (const std::string& path : paths) IntakeFile(path);
    }
    if (IntakeFlags & kProbeUnsupported) ShowMessage(kUnsupportedText, "Error", MB_ICONERROR);
    ShowRefusedSheets();
    if (IntakeFlags & (kProbeUnsupported | kProbeDuplicate)) SetForegroundWindow(handle());
    RecountTotals();
    if (Autostart->down()) EncodeClick();
}

void MainWindow::ExecuteMacro(const std::vector<std::string>& lines) {
    IntakeFlags = 0;
    // A refused macro (a stray command, an empty path) gets no walk and no message.
    const std::optional<std::string> named = PathNamedByMacro(lines);
    if (!named) return;
    std::string path = *named;

    if (IsFolder(path)) {
        if (path.back() != '\\') path += '\\';
        repaint();
        // The rows of a walk reach the list's window together when it ends.
        const ui::ListView::Update batch(*Queue);
        AddFolder(path);
    } else {
        HoldListForMacros();
        IntakeFile(path);
    }

    if (IntakeFlags & kProbeUnsupported) ShowMessage(kUnsupportedText, "Error", MB_ICONERROR);
    ShowRefusedSheets();
    if (Autostart->down()) EncodeClick();
    RecountTotals();
}

// Each new row count costs the list's window a redraw of its scroll bar, and
// each new total one of the bars', far more than queuing a file: a burst of
// one-file macros reaches the controls at most every tick of MacroTimer
// instead of file by file. The batch, the list's rows and the bars' texts are
// current all the while.
void MainWindow::HoldListForMacros() {
    if (MacroRowsHeld) return;
    MacroRowsHeld = true;
    Queue->holdAppends();
    AllBar1->holdMirror();
    TotalBar->holdMirror();
    MacroTimer->setEnabled(true);
}

void MainWindow::ShowHeldMacroRows() {
    if (!MacroRowsHeld) return;
    MacroRowsHeld = false;
    MacroTimer->setEnabled(false);
    Queue->releaseAppends();
    AllBar1->releaseMirror();
    TotalBar->releaseMirror();
}

void MainWindow::DdeConversationClosed() {
    ShowHeldMacroRows();
    RecountTotals();
}

// ---- the message hook ------------------------------------------------------------

void MainWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DROPFILES: {
        const HDROP drop = reinterpret_cast<HDROP>(wParam);
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        std::vector<std::string> paths;
        paths.reserve(count);
        std::vector<wchar_t> buffer(kDropPathBuffer, L'\0');
        for (UINT index = 0; index < count; ++index) {
            const UINT length = DragQueryFileW(drop, index, nullptr, 0);
            // A path too long for the buffer is fetched whole rather than cut
            // into the name of some other file.
            if (length >= buffer.size()) buffer.resize(length + 1);
            const UINT got = DragQueryFileW(drop, index, buffer.data(), static_cast<UINT>(buffer.size()));
            paths.push_back(Narrow(std::wstring_view(buffer.data(), got)));
        }
        DropFiles(paths);
        DragFinish(drop);
        break;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        // Only a move has a new position to correct.
        if (!position || (position->flags & SWP_NOMOVE)) break;
        RECT work;
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) break;
        int width = position->cx;
        int height = position->cy;
        if (position->flags & SWP_NOSIZE) {
            // The size fields mean nothing then: the window keeps its size.
            RECT outer;
            GetWindowRect(handle(), &outer);
            width = outer.right - outer.left;
            height = outer.bottom - outer.top;
        }
        if (std::abs(position->x - work.left) < kSnapDistance) position->x = work.left;
        if (std::abs(position->y - work.top) < kSnapDistance) position->y = work.top;
        if (std::abs(position->x + width - work.right) < kSnapDistance) position->x = work.right - width;
        if (std::abs(position->y + height - work.bottom) < kSnapDistance) position->y = work.bottom - height;
        break;
    }
    case kRestoreRequest:
        ui::Application::instance().restore();
        break;
    default:
        break;
    }
}
