// Queue editing in the window: dragging the selection (with scrolling at the
// list's edges), cut and paste, sorting, removing, the list's keys and its
// pop-up menus. The batch does the editing; these handlers turn the mouse,
// the keys and the menus into its operations.

#include "window/main_window.h"
#include "queue/editing.h"

namespace {

constexpr int kScrollStep = 16;  // pixels per scroll tick

}  // namespace

void MainWindow::BuildEditingMenus() {
    ID3TagItem = FilesMenu->add("ID3TagItem", "ID3 Tag...");
    FilesMenu->addSeparator();
    CutGroup = FilesMenu->add("CutGroup", "Cut");
    PasteGroup = FilesMenu->add("PasteGroup", "Paste");
    FilesMenu->addSeparator();
    RemoveFile = FilesMenu->add("RemoveFile", "Remove");
    RemoveCompleted = FilesMenu->add("RemoveCompleted", "Remove completed");

    // The tag carries the whole sort order, the key for ascending and its negative for descending,
    // and SortClick hands it to Batch.sort unchanged.
    SortMenu->add("Ascending1", "Ascending by File name", kSortByName);
    SortMenu->add("byFilename1", "Descending by File name", -kSortByName);
    SortMenu->addSeparator();
    SortMenu->add("AscendingbyFullpath1", "Ascending by Full path", kSortByPath);
    SortMenu->add("byFullpath1", "Descending by Full path", -kSortByPath);
    SortMenu->addSeparator();
    SortMenu->add("AscendingbyRrqspace1", "Ascending by Req. space", kSortBySpace);
    SortMenu->add("byReqspace1", "Descending by Req. space", -kSortBySpace);
}

// BuildEditingMenus has to run first: the entries it stores are dereferenced here, and the loop
// reaches only what SortMenu already holds.
void MainWindow::AttachEditingHandlers() {
    Queue->OnMouseDown = [this](ui::ListView::MouseButton button, int x, int y) { QueueMouseDown(button, x, y); };
    Queue->OnMouseMove = [this](bool leftHeld, int x, int y) { QueueMouseMove(leftHeld, x, y); };
    Queue->OnMouseUp = [this](ui::ListView::MouseButton, int, int) { QueueMouseUp(); };
    Queue->OnKeyDown = [this](int key) { QueueKeyDown(key, GetKeyState(VK_MENU) < 0, GetKeyState(VK_CONTROL) < 0); };
    // Windows delivers keys pressed while Alt is held as system keys, so Alt+3 arrives by this
    // route and alt is passed as true.
    Queue->OnSysKeyDown = [this](int key) { QueueKeyDown(key, true); };
    Queue->OnKeyPress = [this](char key) { QueueKeyPress(key); };
    Queue->OnColumnClick = [this](int column) { QueueColumnClick(column); };
    Queue->OnContextMenu = [this](int, int) { QueueContextMenu(); };
    Queue->OnDblClick = [this] { IDButtonClick(); };
    ScrollTimer->OnTimer = [this] { ScrollTimerTimer(); };
    FilesMenu->OnPopup = [this](ui::PopupMenu&) { FilesMenuPopup(); };
    ID3TagItem->OnClick = [this](ui::MenuItem&) { IDButtonClick(); };
    CutGroup->OnClick = [this](ui::MenuItem&) { CutGroupClick(); };
    PasteGroup->OnClick = [this](ui::MenuItem&) { PasteGroupClick(); };
    RemoveFile->OnClick = [this](ui::MenuItem&) { RemoveFileClick(); };
    RemoveCompleted->OnClick = [this](ui::MenuItem&) { RemoveCompletedClick(); };
    for (const auto& entry : SortMenu->items())
        if (!entry->isSeparator()) entry->OnClick = [this](ui::MenuItem& clicked) { SortClick(clicked); };
    IDButton->OnClick = [this] { IDButtonClick(); };
}

void MainWindow::QueueMouseDown(ui::ListView::MouseButton button, int x, int y) {
    if (button == ui::ListView::MouseButton::Right) {
        // Kept in the list's client coordinates for PasteGroupClick, while the menu itself needs
        // the screen point computed below.
        PopupPoint = {x, y};
        POINT screen{x, y};
        if (Queue->handle()) ClientToScreen(Queue->handle(), &screen);
        FilesMenu->popup(screen.x, screen.y, handle());
        return;
    }
    int noted = -1;
    const std::vector<int> selection = Batch.selectedRows();
    if (!selection.empty()) {
        if (button == ui::ListView::MouseButton::Left) noted = Queue->rowAt(x, y);
        // MoveSelection tests these two against the queue's ends and shifts them together with
        // DragIndex.
        FirstSelected = selection.front();
        LastSelected = selection.back();
    }
    // Stays -1 when nothing is selected, the button is not the left one or rowAt finds no row;
    // QueueMouseMove drags only from 0 upwards.
    DragIndex = noted;
}

void MainWindow::QueueMouseMove(bool leftHeld, int x, int y) {
    if (!leftHeld) return;
    const int row = Queue->rowAt(x, y);
    if (Batch.selectedCount() > 0) {
        const int top = Queue->topIndex();
        // The first and last visible rows start the scrolling, and any other position stops it.
        // With top row 10 and 8 visible rows, these are rows 10 and 17.
        if (row >= 0 && row == top) {
            ScrollDirection = -1;
            ScrollTimer->setEnabled(true);
        } else if (row >= 0 && row == top + Queue->visibleRowCount() - 1) {
            ScrollDirection = 1;
            ScrollTimer->setEnabled(true);
        } else {
            ScrollTimer->setEnabled(false);
        }
    }
    // The offset counts from DragIndex, which MoveSelection advances by the rows moved. Pressing
    // on row 4 and reaching row 6 asks for 2; once moved, DragIndex is 6 and more movement within
    // that row asks for 0.
    if (row >= 0 && DragIndex >= 0) MoveSelection(row - DragIndex);
}

void MainWindow::QueueMouseUp() { ScrollTimer->setEnabled(false); }

void MainWindow::ScrollTimerTimer() {
    // Scrolling goes on only while DragIndex lies strictly between the first and last rows: in a
    // queue of 10 rows, 0 and 9 stop the timer.
    if (DragIndex > 0 && DragIndex < Queue->count() - 1)
        Queue->scrollBy(ScrollDirection * kScrollStep);
    else
        ScrollTimer->setEnabled(false);
    // Carries the selection one row along with each tick, so the drag continues while the mouse
    // rests on an edge row. It is tried even on the tick that has just stopped the timer.
    if (ScrollDirection != 0) MoveSelection(ScrollDirection);
}

void MainWindow::MoveSelection(int offset) {
    if (offset == 0) return;
    // A selection that already touches the end it is heading for does not move at all, even if
    // other selected rows have room.
    if (FirstSelected == 0 && offset < 0) return;
    if (LastSelected == Batch.count() - 1 && offset > 0) return;
    const int moved = Batch.moveSelection(offset);
    if (moved == 0) return;
    // The indices follow the distance the batch reports, not the one asked for, so they stay in
    // step with the rows when the two differ.
    DragIndex += moved;
    FirstSelected += moved;
    LastSelected += moved;
}

void MainWindow::CutGroupClick() { Batch.toggleCutOnSelection(); }

void MainWindow::PasteGroupClick() {
    // The target is the row where the menu was opened, since the mouse has moved to the menu entry
    // by now. With no row there, nothing is pasted.
    const int target = Queue->rowAt(PopupPoint.x, PopupPoint.y);
    if (target >= 0) Batch.pasteCut(target);
    PopupPoint = {0, 0};
}

void MainWindow::SortClick(ui::MenuItem& entry) { Batch.sort(entry.tag()); }

void MainWindow::QueueColumnClick(int column) {
    if (column < 0 || static_cast<size_t>(column) >= Queue->columns().size()) return;
    // The match is by caption, so renaming this column would keep the sort menu from opening, also
    // for QueueContextMenu, which asks for column 0.
    if (Queue->columns()[static_cast<size_t>(column)].Caption != "Name") return;
    POINT screen{1, 20};
    if (Queue->handle()) ClientToScreen(Queue->handle(), &screen);
    SortMenu->popup(screen.x, screen.y, handle());
}

void MainWindow::QueueContextMenu() {
    // The keyboard's way to the list's menus: the menu opens over the focused
    // (else the first selected) row, which stands for the row under the mouse.
    const bool sortMenu = GetKeyState(VK_CONTROL) < 0;
    if (sortMenu) {
        QueueColumnClick(0);
        return;
    }
    const int focused = Batch.focusedRow();
    const int row = focused >= 0 ? focused : Batch.firstSelected();
    // A row's position comes in screen coordinates, but the fallback {0, 0} is a client point, so
    // only the fallback goes through ClientToScreen below.
    POINT screen = row >= 0 ? Queue->rowScreenPosition(row) : POINT{0, 0};
    POINT client = screen;
    if (Queue->handle()) {
        if (row < 0) ClientToScreen(Queue->handle(), &screen);
        ScreenToClient(Queue->handle(), &client);
    }
    // A pixel in from the row's position, in client coordinates as after a right click, so that
    // PasteGroupClick can look the row up in the same way.
    PopupPoint = row >= 0 ? POINT{client.x + 1, client.y + 1} : POINT{0, 0};
    FilesMenu->popup(screen.x + 8, screen.y + 8, handle());
}

void MainWindow::FilesMenuPopup() {
    bool removable = Batch.count() > 0 && Batch.selectedCount() > 0;
    // Set before the loop narrows the flag: editing the tag needs only a selection, not removable
    // rows.
    ID3TagItem->setEnabled(removable);
    // One row that the batch will not remove disables both Remove and Cut for the whole selection.
    for (int row : Batch.selectedRows()) removable = removable && Batch.isRemovable(row);
    RemoveFile->setEnabled(removable);
    RemoveCompleted->setEnabled(Batch.anyCompleted());
    CutGroup->setEnabled(removable);
    PasteGroup->setEnabled(Batch.anyCut());
    AddFile->setEnabled(true);
}

void MainWindow::RemoveFileClick() {
    if (!Batch.removeSelected()) return;
    RecountTotals();
}

void MainWindow::RemoveCompletedClick() {
    Batch.removeCompleted();
    RecountTotals();
}

void MainWindow::QueueKeyDown(int key, bool alt, bool ctrl) {
    // Virtual-key codes of digits and letters equal the codes of '0' to '9' and 'A' to 'Z', so
    // these comparisons do not depend on Shift or Caps Lock.
    if (key == '3' && alt) {
        IDButtonClick();
        return;
    }
    // Ctrl+A: every row, as in every list of files.
    if (key == 'A' && ctrl && !alt) {
        Batch.selectAll();
        return;
    }
    if (key != VK_DELETE || alt) return;
    RemoveFileClick();
}

void MainWindow::QueueKeyPress(char key) {
    if (key == '\r') {
        IDButtonClick();
    } else if (key == '\x1b') {
        // Escape drops only the cut marks; the queue keeps its jobs.
        Batch.clearCutMarks();
    }
}
