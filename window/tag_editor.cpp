/*
 * Edits the tag of the first selected job in a modal dialog. ShowTagFields carries the record into
 * the boxes and storeBoxes carries the boxes back; Assign, Remove and the Page Up and Page Down
 * walk are built from these two. The selection in the main window's batch is the shared state:
 * each action asks for it afresh, so moving the selection is enough to move the dialog to another
 * job. Only Assign and Remove touch a file, and only for a job that is already encoded.
 */
#include "window/tag_editor.h"

#include "window/main_window.h"
#include "id3/tag_file.h"

namespace {

TIDForm* theIDForm = nullptr;

constexpr int kClientWidth = 330;
constexpr int kClientHeight = 176;
constexpr int kTextLength = 30;
constexpr int kYearLength = 4;
constexpr int kRowOffset = 16;   // the dialog opens this far below its row's top
constexpr int kScrollStep = 16;  // pixels per row scrolled while walking

// GetKeyState is negative while a key is down. Alt has to be up as well, which also rules out
// AltGr, since Windows reports that as Ctrl with Alt.
bool OnlyCtrlHeld() {
    return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0 &&
           GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0 && GetKeyState(VK_MBUTTON) >= 0;
}

// Boxes of this dialog are Tab stops (unlike the main window's), limited to
// the characters the tag holds: each becomes one Latin-1 byte.
void PrepareBox(ui::Edit* box, int maxLength) {
    // The style and the limit go to a live window, so the constructor calls this after
    // createHandle; a box without a handle is left as it is.
    if (!box->handle()) return;
    SetWindowLongPtrW(box->handle(), GWL_STYLE, GetWindowLongPtrW(box->handle(), GWL_STYLE) | WS_TABSTOP);
    if (maxLength > 0) box->setMaxCharacters(maxLength);
}

}  // namespace

// Without a NUL, find returns npos and the whole text comes back. "Live" followed by 26 NULs gives
// "Live", and a field of NULs alone gives an empty text.
std::string TextUpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

TIDForm* TheIDForm() { return theIDForm; }

TIDForm::TIDForm(MainWindow& window, const std::vector<std::string>& sortedGenres)
    : ui::ModalForm("IDForm"), window_(window) {
    setCaption("ID3 Tag");
    setDialogClientSize(kClientWidth, kClientHeight);
    Panel1 = make<ui::Panel>(this, "Panel1");
    Panel1->setBounds(0, 0, kClientWidth, kClientHeight);

    const int lockLeft = 8, lockWidth = 62, boxLeft = 74, boxWidth = kClientWidth - boxLeft - 8;
    // Rows are 26 pixels apart: row 3 starts at 8 + 3 * 26 = 86. The locks sit on that line and
    // the boxes one pixel lower.
    auto row = [](int i) { return 8 + i * 26; };
    // Created in the Tab order: the boxes first, then the buttons, then the locks.
    IDTitle = make<ui::Edit>(Panel1, "IDTitle");
    IDTitle->setBounds(boxLeft, row(0) + 1, boxWidth, 21);
    IDArtist = make<ui::Edit>(Panel1, "IDArtist");
    IDArtist->setBounds(boxLeft, row(1) + 1, boxWidth, 21);
    IDAlbum = make<ui::Edit>(Panel1, "IDAlbum");
    IDAlbum->setBounds(boxLeft, row(2) + 1, boxWidth, 21);
    IDYear = make<ui::Edit>(Panel1, "IDYear");
    IDYear->setBounds(boxLeft, row(3) + 1, 44, 21);
    const int genreLockLeft = boxLeft + 52;
    const int genreLeft = genreLockLeft + lockWidth + 4;
    IDGenre = make<ui::ComboBox>(Panel1, "IDGenre", ui::ComboBox::Style::DropDown);
    IDGenre->setBounds(genreLeft, row(3) + 1, kClientWidth - genreLeft - 8, 21);
    IDGenre->setDropDownCount(12);
    IDComment = make<ui::Edit>(Panel1, "IDComment");
    IDComment->setBounds(boxLeft, row(4) + 1, boxWidth, 21);

    const int buttonTop = kClientHeight - 34;
    IDRemove = make<ui::Button>(Panel1, "IDRemove", "Remove");
    IDRemove->setBounds(8, buttonTop, 80, 26);
    IDAssign = make<ui::Button>(Panel1, "IDAssign", "Assign");
    IDAssign->setBounds(94, buttonTop, 80, 26);
    CancelButton = make<ui::Button>(Panel1, "CancelButton", "Close");
    CancelButton->setBounds(kClientWidth - 88, buttonTop, 80, 26);

    auto lock = [&](const char* name, const char* caption, int group, int left, int top) {
        auto* button = make<ui::Toggle>(Panel1, name, caption, ui::Toggle::Look::PushButton);
        button->setBounds(left, top, lockWidth, 23);
        button->setGroup(group, true);  // alone in its group: down on one click, up on the next
        // Runs the full refresh, so a lock that has just been released fills its box from the
        // selected job at once.
        button->OnClick = [this] { FormActivate(); };
        return button;
    };
    LockedTitle = lock("LockedTitle", "Title", 7, lockLeft, row(0));
    LockedArtist = lock("LockedArtist", "Artist", 8, lockLeft, row(1));
    LockedAlbum = lock("LockedAlbum", "Album", 9, lockLeft, row(2));
    LockedComment = lock("LockedComment", "Comment", 10, lockLeft, row(4));
    LockedYear = lock("LockedYear", "Year", 11, lockLeft, row(3));
    LockedGenre = lock("LockedGenre", "Genre", 12, genreLockLeft, row(3));

    // Beside Assign: whether assigning (and removing) also writes the ID3v2 tag.
    Id3v2Check = make<ui::Toggle>(Panel1, "Id3v2Check", "ID3v2");
    Id3v2Check->setBounds(182, buttonTop + 5, 54, 16);
    Id3v2Check->OnClick = [this] { window_.WritesId3v2 = Id3v2Check->down(); };

    // The order must stay as given: the tag stores the position in this list, not the name, so
    // sorting or inserting here would change the meaning of stored genres.
    for (const std::string& genre : sortedGenres) IDGenre->addItem(genre);

    IDAssign->OnClick = [this] { IDAssignClick(IDAssign); };
    IDRemove->OnClick = [this] { IDAssignClick(IDRemove); };
    CancelButton->OnClick = [this] { CancelButtonClick(); };
    OnKeyDown = [this](int key, bool& handled) { FormKeyDown(key, handled); };
    OnActivate = [this] { FormActivate(); };

    createHandle();
    for (ui::Edit* box : {IDTitle, IDArtist, IDAlbum, IDComment}) PrepareBox(box, kTextLength);
    PrepareBox(IDYear, kYearLength);
    theIDForm = this;
}

TIDForm::~TIDForm() {
    // Clears the pointer only if it still refers to this dialog, so that one created later stays
    // reachable.
    if (theIDForm == this) theIDForm = nullptr;
}

TFileData* TIDForm::selectedJob() const {
    const int row = window_.Batch.firstSelected();
    return row >= 0 ? &window_.Batch.job(row) : nullptr;
}

void TIDForm::placeUnderSelectedRow() {
    const int row = window_.Batch.firstSelected();
    if (row < 0) return;
    const POINT at = window_.Queue->rowScreenPosition(row);
    setBounds(at.x, at.y + kRowOffset, width(), height());
}

// Place and contents are set before showModal, so the dialog first appears under its row with that
// job's tag.
void TIDForm::Open() {
    placeUnderSelectedRow();
    FormActivate();
    showModal(window_.handle());
}

void TIDForm::FormActivate() {
    // Read again each time because the tag sources dialog and loading the settings change the same
    // field.
    Id3v2Check->setDown(window_.WritesId3v2);
    ShowTagFields();
}

void TIDForm::ShowTagFields() {
    const TFileData* job = selectedJob();
    if (!job) return;
    const TagGroup& tag = job->Tag;
    // A title of length zero is replaced by the job's Wave.Name as a suggestion. It is only in the
    // box until Assign or a walk stores it.
    if (!LockedTitle->down()) IDTitle->setText(tag.Title.length() == 0 ? job->Wave.Name : TextUpToNul(tag.Title.str()));
    if (!LockedArtist->down()) IDArtist->setText(TextUpToNul(tag.Artist.str()));
    if (!LockedAlbum->down()) IDAlbum->setText(TextUpToNul(tag.Album.str()));
    if (!LockedYear->down()) IDYear->setText(TextUpToNul(tag.Year.str()));
    if (!LockedComment->down()) IDComment->setText(TextUpToNul(tag.Comment.str()));
    // Each row shows its own genre too, unless the genre is locked.
    if (!LockedGenre->down()) IDGenre->setItemIndex(tag.Genre);
}

// Stores locked boxes too, and that is how a locked text spreads: with Album locked at "Live",
// each row that is walked away from gets "Live". It leaves Tag.Present alone, so storing a draft
// does not by itself mark the job as tagged.
void TIDForm::storeBoxes(TFileData& job) {
    job.Tag.Title = IDTitle->text();
    job.Tag.Artist = IDArtist->text();
    job.Tag.Album = IDAlbum->text();
    job.Tag.Comment = IDComment->text();
    job.Tag.Year = IDYear->text();
    job.Tag.Genre = IDGenre->itemIndex();
}

void TIDForm::IDAssignClick(const ui::Button* sender) {
    const int row = window_.Batch.firstSelected();
    if (row < 0) return;
    TFileData* job = &window_.Batch.job(row);
    // Anything other than IDAssign falls through to the removal below.
    if (sender == IDAssign) {
        job->Tag.Present = true;
        storeBoxes(*job);
        window_.Batch.tagChanged(row);
        // For a job not yet encoded the change stays in the record. The record is complete before
        // the file is written, since WriteTag takes its data from the job.
        if (job->Encoded) WriteTag(job, window_.WritesId3v2);
        return;
    }
    job->Tag.Present = false;
    // Fields are filled with NULs to their full length, which TextUpToNul shows as empty.
    const std::string noText(kTextLength, '\0');
    job->Tag.Title = noText;
    job->Tag.Artist = noText;
    job->Tag.Album = noText;
    job->Tag.Comment = noText;
    job->Tag.Year = std::string(kYearLength, '\0');
    job->Tag.Genre = -1;
    job->Tag.Details = TagDetails{};  // what the source gave goes with the tag
    window_.Batch.tagChanged(row);
    // Empties the unlocked boxes; locked ones keep their text, ready for the next Assign.
    ShowTagFields();
    if (job->Encoded) RemoveTag(job, window_.WritesId3v2);
}

void TIDForm::CancelButtonClick() { endModal(IDCANCEL); }

void TIDForm::FormKeyDown(int key, bool& handled) {
    switch (key) {
    case VK_ESCAPE:
        // A dropped-down genre list closes first.
        if (IDGenre->handle() && SendMessageA(IDGenre->handle(), CB_GETDROPPEDSTATE, 0, 0)) return;
        CancelButtonClick();
        handled = true;
        return;
    case VK_INSERT:
    case VK_RETURN:
        // Without Ctrl alone the key is left unhandled. The same test guards Delete below, so that
        // plain Delete still erases characters in a box.
        if (!OnlyCtrlHeld()) return;
        IDAssignClick(IDAssign);
        handled = true;
        return;
    case VK_DELETE:
        if (!OnlyCtrlHeld()) return;
        IDAssignClick(IDRemove);
        handled = true;
        return;
    // The paging keys need no modifier and are always taken by the dialog.
    case VK_PRIOR:
        Walk(-1);
        handled = true;
        return;
    case VK_NEXT:
        Walk(1);
        handled = true;
        return;
    default:
        return;
    }
}

void TIDForm::Walk(int step) {
    ui::ListView& queue = *window_.Queue;
    batch::Batch& jobs = window_.Batch;
    const int row = jobs.firstSelected();
    if (row < 0) return;
    // Happens before the range check, so Page Up on the first row or Page Down on the last stores
    // the draft too, although the selection does not move.
    storeBoxes(jobs.job(row));  // a draft: shown again on return, written only by Assign
    const int next = row + step;
    if (next >= 0 && next < jobs.count()) {
        const int top = queue.topIndex();
        if (step < 0 && next < top) queue.scrollBy(-kScrollStep);
        // Scrolls down while the next row is among the last three visible, keeping space beneath
        // it for the dialog: with top 10 and 12 visible rows, moving to row 19 scrolls, moving to
        // row 18 does not.
        if (step > 0 && next >= top + queue.visibleRowCount() - 3) queue.scrollBy(kScrollStep);
        // The old rows have to be deselected, or firstSelected could still name one of them and
        // the dialog would stay on the wrong job.
        for (int other : jobs.selectedRows())
            if (other != next) jobs.setSelected(other, false);
        jobs.setSelected(next, true);
        jobs.setFocused(next);
    }
    // Uses the new selection and the scrolled list, so it must come last.
    placeUnderSelectedRow();
    ShowTagFields();
}

// ---- the main window's handler ----------------------------------------------------

void MainWindow::IDButtonClick() {
    // The dialog works on the first selected job only, so it is not opened for several.
    if (Batch.selectedCount() != 1) return;
    if (TIDForm* form = TheIDForm()) form->Open();
}
