#pragma once
// The folder picker "Select folder": a drive box and a folder list, OK and
// Cancel. One instance is made at start-up, after the main window; making it
// builds the main window's drives menu from its drive box.

#include <string>
#include <vector>

#include "utils/seams.h"
#include "ui/ui.h"

class MainWindow;

// The entries of the folder list for a current folder: the folder's ancestors
// from the drive's root down to the folder itself, then its subfolders. Each
// entry's text is indented by its depth.
struct FolderListEntry {
    std::string text;   // as shown
    std::string path;   // the folder it opens
};
std::vector<FolderListEntry> FolderListEntries(const std::string& folder, const std::vector<std::string>& subfolders);
// The subfolders of a folder, sorted without regard to letter case.
std::vector<std::string> Subfolders(const std::string& folder);

class TFolderForm : public ui::ModalForm {
public:
    // drives: the system's drive list ("a:\", "c:\", ...); A and B are left out
    // here and in the main window's drives menu, which is built from the rest.
    TFolderForm(MainWindow& window, std::vector<std::string> drives);
    ~TFolderForm() override;

    ui::Label* DriveLabel = nullptr;
    ui::ComboBox* Drive = nullptr;
    ui::Label* FolderLabel = nullptr;
    ui::ListBox* Folder = nullptr;
    ui::Button* OK = nullptr;
    ui::Button* Cancel = nullptr;

    void FormCreate(MainWindow& window, std::vector<std::string> drives);
    void OKClick();
    void CancelClick();
    void FolderClick();
    void DriveChange();
    void FormKeyPress(char key, bool& handled);
    void FormKeyDown(int key, bool& handled);

    // The folder list's current folder, and opening another one.
    const std::string& currentFolder() const { return current_; }
    void setCurrentFolder(const std::string& folder);

private:
    std::string current_;
    std::vector<FolderListEntry> entries_;
    bool keyboardMove_ = false;  // the next selection change comes from the keyboard
};

// The one picker of the program, or null before it exists.
TFolderForm* TheFolderForm();
bool PickFolderWithDialog(const FolderPickRequest& request, std::string& folder);

// The real dialog behind the folder-picker seam (put in place when this library is linked).
