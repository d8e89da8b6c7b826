#pragma once
// The tag dialog "ID3 Tag": the ID3 version 1 tag of the selected job, with
// Assign and Remove (at once in the MP3 file of a finished job), Page Up and
// Page Down to walk from row to row with the typed texts kept as a draft, and
// lock buttons that keep a field's text while walking.

#include <string>
#include <vector>

#include "ui/ui.h"

class MainWindow;
class TFileData;

class TIDForm : public ui::ModalForm {
public:
    // sortedGenres: the genre names in the order of the genre box, the order in
    // which the tag writer turns a box position into a genre number.
    TIDForm(MainWindow& window, const std::vector<std::string>& sortedGenres);
    ~TIDForm() override;

    ui::Panel* Panel1 = nullptr;
    ui::Toggle* LockedTitle = nullptr;
    ui::Toggle* LockedArtist = nullptr;
    ui::Toggle* LockedAlbum = nullptr;
    ui::Toggle* LockedComment = nullptr;
    ui::Toggle* LockedYear = nullptr;
    ui::Toggle* LockedGenre = nullptr;
    ui::Toggle* Id3v2Check = nullptr;  // "ID3v2": the setting WritesId3v2 of the main window
    ui::Edit* IDTitle = nullptr;
    ui::Edit* IDArtist = nullptr;
    ui::Edit* IDAlbum = nullptr;
    ui::Edit* IDYear = nullptr;
    ui::ComboBox* IDGenre = nullptr;
    ui::Edit* IDComment = nullptr;
    ui::Button* IDRemove = nullptr;
    ui::Button* IDAssign = nullptr;
    ui::Button* CancelButton = nullptr;

    // Opens the dialog under the selected row (the caller checked that exactly one is selected).
    void Open();
    void FormActivate();
    // Shows the selected record's tag in the boxes whose locks are up.
    void ShowTagFields();
    // Assign (from IDAssign) or Remove (from IDRemove).
    void IDAssignClick(const ui::Button* sender);
    void CancelButtonClick();
    // Keys of the dialog: Escape, Ctrl+Insert or Ctrl+Enter, Ctrl+Delete, Page Up, Page Down.
    void FormKeyDown(int key, bool& handled);
    // The walk of Page Up (-1) and Page Down (+1).
    void Walk(int step);

private:
    TFileData* selectedJob() const;
    // The boxes into the record (texts cut to their lengths, the genre's box position).
    void storeBoxes(TFileData& job);
    void placeUnderSelectedRow();
    MainWindow& window_;
};

// The program's one tag dialog, or null before it exists.
TIDForm* TheIDForm();

// A text up to its first NUL character, as a text box shows it.
std::string TextUpToNul(const std::string& text);
