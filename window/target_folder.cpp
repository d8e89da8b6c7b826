// The target folder box of the Settings page, the "Target folder" button that
// opens the folder picker, "Clear", and the menu of recent folders.

#include "window/target_folder.h"

#include "utils/files.h"

#include <windows.h>

#include "window/main_window.h"
#include "utils/seams.h"

// Two pure functions work out the new order of the recent folders, and the window's handlers apply
// it. A choice writes the target box first, then hands the reordered list to SetRecentFolders,
// which stores it and refreshes the menu. The list is kept at kRecentFolderCount places, latest
// choice first, with empty strings for unused ones. RecountTotals comes last, once the box holds
// its new text.
std::vector<std::string> RecentAfterChoice(std::vector<std::string> recent, const std::string& folder) {
    recent.resize(kRecentFolderCount);
    int found = kRecentFolderCount - 1;  // not found: everything moves down and the last is lost
    for (int i = 0; i < kRecentFolderCount; ++i)
        if (recent[static_cast<size_t>(i)] == folder) {
            found = i;
            break;
        }
    // Runs from the back so that an entry is copied down before it is overwritten. With A B C D E
    // and C chosen, found is 2 and the result is C A B D E.
    for (int j = found; j >= 1; --j) recent[static_cast<size_t>(j)] = recent[static_cast<size_t>(j) - 1];
    recent[0] = folder;
    return recent;
}

std::vector<std::string> RecentAfterReuse(std::vector<std::string> recent, int position) {
    recent.resize(kRecentFolderCount);
    // Place 0 is on top already; a position outside the list changes no order.
    if (position <= 0 || position >= kRecentFolderCount) return recent;
    const std::string chosen = recent[static_cast<size_t>(position)];
    for (int j = position; j >= 1; --j) recent[static_cast<size_t>(j)] = recent[static_cast<size_t>(j) - 1];
    recent[0] = chosen;
    return recent;
}

std::string PickerStartFolder(const std::string& target) {
    const std::string fallback = "C:\\";
    if (target.empty() || !FolderExists(target)) return fallback;
    return FullPath(target).value_or(fallback);
}

// ---- the main window's handlers ----------------------------------------------

void MainWindow::AttachTargetFolder() {
    OutFolderButton->OnClick = [this] { OutFolderButtonClick(); };
    ClearFolder->OnClick = [this] { ClearFolderClick(); };
}

void MainWindow::SetRecentFolders(const std::vector<std::string>& folders) {
    RecentFolders = folders;
    RecentFolders.resize(kRecentFolderCount);
    ShowRecentFolders();
}

void MainWindow::ShowRecentFolders() {
    for (int i = 0; i < RecentMenu->count(); ++i) {
        ui::MenuItem* entry = RecentMenu->item(i);
        const size_t place = static_cast<size_t>(i);
        // A menu longer than the list gets empty text for the surplus items, which hides them.
        const std::string folder = place < RecentFolders.size() ? RecentFolders[place] : std::string();
        entry->setCaption(folder);
        entry->setVisible(!folder.empty());
    }
}

void MainWindow::OutFolderButtonClick() {
    FolderPickRequest request;
    request.owner = handle();
    // Just under the button.
    request.left = OutFolderButton->left();
    request.top = OutFolderButton->top() + OutFolderButton->height();
    // With a real window, screen coordinates replace the button's own left and top.
    if (OutFolderButton->handle()) {
        RECT button;
        GetWindowRect(OutFolderButton->handle(), &button);
        request.left = button.left;
        request.top = button.bottom;
    }
    request.startFolder = PickerStartFolder(OutputFolder->text());
    // The button stays pressed while the picker is open.
    if (OutFolderButton->handle()) SendMessageA(OutFolderButton->handle(), BM_SETSTATE, TRUE, 0);
    std::string chosen;
    // An unset picker, a cancelled one or an empty path leaves box and list untouched.
    const bool chosenOk = SystemSeams().pickFolder && SystemSeams().pickFolder(request, chosen) && !chosen.empty();
    if (OutFolderButton->handle()) SendMessageA(OutFolderButton->handle(), BM_SETSTATE, FALSE, 0);
    if (chosenOk) {
        // The backslash goes on before the list is searched: the comparison is exact, so one
        // folder spelled with and without it would take two places.
        const std::string path = WithTrailingBackslash(chosen);
        OutputFolder->setText(path);
        SetRecentFolders(RecentAfterChoice(RecentFolders, path));
    }
    RecountTotals();
}

void MainWindow::ClearFolderClick() {
    OutputFolder->setText("");
    RecountTotals();
}

void MainWindow::RecentFolderClick(int position) {
    if (position < 0 || static_cast<size_t>(position) >= RecentFolders.size()) return;
    const std::string folder = RecentFolders[static_cast<size_t>(position)];
    // An unused place must not empty the box, which would drop the target folder.
    if (folder.empty()) return;
    OutputFolder->setText(folder);
    SetRecentFolders(RecentAfterReuse(RecentFolders, position));
    // The required space follows the new target at once, as after the picker and "Clear".
    RecountTotals();
}
