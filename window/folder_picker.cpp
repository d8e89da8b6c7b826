/*
 * Shows a dialog for walking through drives and folders and hands back the path chosen there.
 * PickFolderWithDialog is registered as the folder picker during static initialization and later
 * finds the form through theFolderForm, which the form sets and clears itself. Moves go through
 * setCurrentFolder, which reads the disk again and rebuilds the list box and entries_ together, so
 * that a row's index leads to its path. keyboardMove_ tells FolderClick that a change of row came
 * from the keyboard and must not open the folder.
 */
#include "window/folder_picker.h"

#include <algorithm>

#include "window/main_window.h"
#include "utils/wide_calls.h"
#include "window/target_folder.h"

namespace {

// Not an owner: null until a form is fully built and again once that form is destroyed.
TFolderForm* theFolderForm = nullptr;

constexpr int kClientWidth = 203;
constexpr int kClientHeight = 233;

// "C:\MP3\Rock" -> "C:\", "C:\MP3", "C:\MP3\Rock"; a root stays with its backslash.
std::vector<std::string> AncestorsAndSelf(const std::string& folder) {
    std::vector<std::string> chain;
    // Anything shorter than "C:\" is returned as a single entry, so the chain is never empty and
    // FolderListEntries may call chain.back().
    if (folder.size() < 3) return {folder};
    chain.push_back(folder.substr(0, 3));
    for (size_t at = 3; at < folder.size(); ++at) {
        // In "C:\MP3\Rock" the search from 3 finds the backslash at 6 and adds "C:\MP3"; the next
        // starts at 7, finds none and adds the whole path.
        const size_t slash = folder.find('\\', at);
        const size_t end = slash == std::string::npos ? folder.size() : slash;
        // A doubled backslash makes end equal to at and adds no entry.
        if (end > at) chain.push_back(folder.substr(0, end));
        at = end;
    }
    return chain;
}

std::string Indent(size_t depth) { return std::string(depth * 2, ' '); }

std::string WithoutTrailingBackslash(std::string folder) {
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    // "C:" alone would mean the current folder on that drive, not its root. The loop above stops
    // at three characters for the same reason.
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    return folder;
}

}  // namespace

// Lists the way down to the folder, then its subfolders one level deeper. "C:\MP3" with the
// subfolder "Rock" gives "C:\", "MP3" indented by two spaces and "Rock" by four, each with its
// full path.
std::vector<FolderListEntry> FolderListEntries(const std::string& folder, const std::vector<std::string>& subfolders) {
    std::vector<FolderListEntry> entries;
    const std::vector<std::string> chain = AncestorsAndSelf(WithoutTrailingBackslash(folder));
    for (size_t depth = 0; depth < chain.size(); ++depth) {
        const std::string& path = chain[depth];
        const std::string name = depth == 0 ? path : FileNameOf(path);
        entries.push_back({Indent(depth) + name, path});
    }
    for (const std::string& name : subfolders)
        entries.push_back({Indent(chain.size()) + name, JoinPath(chain.back(), name)});
    return entries;
}

std::vector<std::string> Subfolders(const std::string& folder) {
    std::vector<std::string> names;
    // Keeps a root from getting a second backslash before the "*".
    const std::string base = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Widen(base + "*").c_str(), &found);
    // A folder that cannot be searched looks the same as one without subfolders.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled found, so the first entry is handled before the next is
    // asked for.
    do {
        const std::string name = Narrow(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiW(Widen(a).c_str(), Widen(b).c_str()) < 0; });
    return names;
}

TFolderForm* TheFolderForm() { return theFolderForm; }

TFolderForm::TFolderForm(MainWindow& window, std::vector<std::string> drives) : ui::ModalForm("FolderForm") {
    setCaption("Select folder");
    setDialogClientSize(kClientWidth, kClientHeight);
    DriveLabel = make<ui::Label>(this, "DriveLabel", "Drive");
    DriveLabel->setBounds(8, 6, 100, 14);
    Drive = make<ui::ComboBox>(this, "Drive", ui::ComboBox::Style::DropDownList);
    Drive->setBounds(8, 21, kClientWidth - 16, 21);
    Drive->setDropDownCount(10);
    FolderLabel = make<ui::Label>(this, "FolderLabel", "Folder");
    FolderLabel->setBounds(8, 50, 100, 14);
    Folder = make<ui::ListBox>(this, "Folder");
    Folder->setBounds(8, 65, kClientWidth - 16, 124);
    OK = make<ui::Button>(this, "OK", "OK");
    OK->setBounds(8, kClientHeight - 38, 91, 30);
    Cancel = make<ui::Button>(this, "Cancel", "Cancel");
    Cancel->setBounds(kClientWidth - 8 - 91, kClientHeight - 38, 91, 30);

    OK->OnClick = [this] { OKClick(); };
    Cancel->OnClick = [this] { CancelClick(); };
    Folder->OnChange = [this] { FolderClick(); };
    Drive->OnChange = [this] { DriveChange(); };
    OnKeyPress = [this](char key, bool& handled) { FormKeyPress(key, handled); };
    OnKeyDown = [this](int key, bool& handled) { FormKeyDown(key, handled); };
    // Comes after the controls are made, since it fills Drive, and before the form is published,
    // so that TheFolderForm never hands out one still without its drives.
    FormCreate(window, std::move(drives));
    theFolderForm = this;
}

TFolderForm::~TFolderForm() {
    // Leaves the pointer alone when another form has taken the place since.
    if (theFolderForm == this) theFolderForm = nullptr;
}

void TFolderForm::FormCreate(MainWindow& window, std::vector<std::string> drives) {
    // The drives menu takes out A: and B: from this list too.
    window.BuildDrivesMenu(drives);
    // Stores just "D:"; DriveChange adds the backslash when it opens the drive.
    for (const std::string& drive : drives) Drive->addItem(drive.substr(0, 2));
}

void TFolderForm::setCurrentFolder(const std::string& folder) {
    // FolderClick passes a reference into entries_, which the next statement replaces. Copy the
    // path first and do not read folder after that.
    current_ = WithoutTrailingBackslash(folder);
    entries_ = FolderListEntries(current_, Subfolders(current_));
    std::vector<std::string> texts;
    int currentIndex = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        texts.push_back(entries_[i].text);
        // The current folder's own row is selected, below its ancestors and above its subfolders;
        // row 0 stands in when no path matches.
        if (entries_[i].path == current_) currentIndex = static_cast<int>(i);
    }
    Folder->setItems(texts);
    Folder->setItemIndex(currentIndex);
    // The drive box shows the drive of the folder.
    for (int i = 0; i < Drive->itemCount(); ++i)
        if (lstrcmpiW(Widen(Drive->itemText(i)).c_str(), Widen(current_.substr(0, 2)).c_str()) == 0) Drive->setItemIndex(i);
}

void TFolderForm::OKClick() { endModal(IDOK); }

void TFolderForm::CancelClick() { endModal(IDCANCEL); }

void TFolderForm::FolderClick() {
    // Arrow keys only walk the list; a click, or Enter, opens the folder.
    if (keyboardMove_) {
        // The flag covers a single change; left set, it would swallow the next click.
        keyboardMove_ = false;
        return;
    }
    const int index = Folder->itemIndex();
    // A list without a selection gives a negative index and opens nothing.
    if (index >= 0 && static_cast<size_t>(index) < entries_.size()) setCurrentFolder(entries_[static_cast<size_t>(index)].path);
}

void TFolderForm::DriveChange() {
    const int index = Drive->itemIndex();
    if (index >= 0) setCurrentFolder(Drive->itemText(index) + "\\");
}

void TFolderForm::FormKeyPress(char key, bool& handled) {
    if (key == '\x1b') {
        endModal(IDCANCEL);
        handled = true;
        return;
    }
    // While the list has the focus Enter never reaches the OK branch below, so it opens a folder
    // instead of closing the dialog.
    if (Folder->handle() && GetFocus() == Folder->handle()) {
        // Enter opens the chosen folder; typed letters only move within the list.
        if (key == '\r') {
            FolderClick();
            handled = true;
        } else {
            keyboardMove_ = true;
        }
        return;
    }
    // Elsewhere Enter is OK, as in any dialog, unless a button has the focus (Enter presses that one).
    if (key == '\r' && !(Cancel->handle() && GetFocus() == Cancel->handle())) {
        OKClick();
        handled = true;
    }
}

void TFolderForm::FormKeyDown(int key, bool& handled) {
    // In the drive box or on a button these keys keep their usual meaning and must not set the
    // flag.
    if (!Folder->handle() || GetFocus() != Folder->handle()) return;
    switch (key) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
        // Set as the key goes down, so that the OnChange that follows from the move finds it.
        keyboardMove_ = true;
        break;
    case VK_RETURN:
        // Cleared first, or FolderClick would take a leftover flag for a list move and return
        // without opening anything.
        keyboardMove_ = false;
        FolderClick();
        handled = true;
        break;
    default:
        break;
    }
}

// Writes folder only after OK. Cancelling and having no form both return false and leave the
// caller's text untouched.
bool PickFolderWithDialog(const FolderPickRequest& request, std::string& folder) {
    TFolderForm* picker = TheFolderForm();
    if (!picker) return false;
    picker->setBounds(request.left, request.top, picker->width(), picker->height());
    // The one form is used again each time, so the folder left from the last use has to be
    // replaced before it is shown.
    picker->setCurrentFolder(request.startFolder);
    if (picker->showModal(request.owner) != IDOK) return false;
    folder = picker->currentFolder();
    return true;
}

namespace {

// The window programs pick folders with the dialog above.
const bool kPickerInPlace = (SetRealFolderPicker(PickFolderWithDialog), true);

}  // namespace
