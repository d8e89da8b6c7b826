// Queue editing: dragging the selection (with scrolling at the list's edges),
// cut and paste, sorting, removing, the list's keys and its pop-up menus.

#include "queue/editing.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "app/main_window.h"
#include "queue/job_record.h"

// The result starts as the identity order and selected rows are swapped through it, so with offset
// 2 and only row 0 of four selected the order is 2, 1, 0, 3: the row in between stays put.
RowMove MoveSelectedRows(const std::vector<bool>& selected, int offset) {
    RowMove move;
    const int count = static_cast<int>(selected.size());
    move.order.resize(selected.size());
    std::iota(move.order.begin(), move.order.end(), 0);
    const auto first = std::find(selected.begin(), selected.end(), true);
    if (first == selected.end()) return move;
    const int firstIndex = static_cast<int>(first - selected.begin());
    // The reverse search counts the rows below the last selected one: with 5 rows and row 2 the
    // last selected, 5 - 1 - 2 gives 2.
    const int lastIndex = count - 1 - static_cast<int>(std::find(selected.rbegin(), selected.rend(), true) - selected.rbegin());
    // Keeps i + offset inside the vectors for each selected row. With rows 1 and 2 of five
    // selected, -4 becomes -1 and 4 becomes 2.
    offset = std::clamp(offset, -firstIndex, count - 1 - lastIndex);
    move.offset = offset;
    if (offset == 0) return move;

    std::vector<bool> marks = selected;  // the selection moves with its rows
    auto exchange = [&](int i) {
        if (!marks[static_cast<size_t>(i)]) return;
        std::swap(move.order[static_cast<size_t>(i)], move.order[static_cast<size_t>(i + offset)]);
        const bool mark = marks[static_cast<size_t>(i)];
        marks[static_cast<size_t>(i)] = marks[static_cast<size_t>(i + offset)];
        marks[static_cast<size_t>(i + offset)] = mark;
    };
    // The pass runs against the move, so a moved row lands on an index already visited. Rows 1 and
    // 2 of three moved by -1 give 1, 2, 0; starting at the bottom would pick up row 2 again after
    // its swap and end up indexing before the start.
    if (offset < 0)
        for (int i = 0; i < count; ++i) exchange(i);
    else
        for (int i = count - 1; i >= 0; --i) exchange(i);
    return move;
}

// Gives each row a key and sorts by it. With rows 0 and 3 of five cut and target 1, the keys are
// 2, 1, 4, 3, 6 and the order is 1, 0, 3, 2, 4. A target that is itself cut works too: it simply
// takes its turn among the cut rows.
RowOrder PasteCutRows(const std::vector<bool>& cut, int target) {
    const int count = static_cast<int>(cut.size());
    std::vector<long long> keys(cut.size());
    std::iota(keys.begin(), keys.end(), 0LL);
    long long place = target;
    const long long cutCount = std::count(cut.begin(), cut.end(), true);
    // Uncut rows behind the target move back by the number of cut rows, which leaves the keys
    // target + 1 to target + cutCount free for the loop below; no two keys collide.
    for (int e = target + 1; e < count; ++e)
        if (!cut[static_cast<size_t>(e)]) keys[static_cast<size_t>(e)] = e + cutCount;
    for (int e = 0; e < count; ++e)
        if (cut[static_cast<size_t>(e)]) keys[static_cast<size_t>(e)] = ++place;
    RowOrder order(cut.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    return order;
}

int CompareForSort(const TFileData& a, const TFileData& b, int tag) {
    int sign = 0;
    switch (std::abs(tag)) {
    case kSortByName: sign = a.Wave.Name.compare(b.Wave.Name); break;
    case kSortByPath: sign = a.Wave.Path.compare(b.Wave.Path); break;
    case kSortBySpace: sign = a.Mp3.Size < b.Mp3.Size ? -1 : a.Mp3.Size > b.Mp3.Size ? 1 : 0; break;
    default: return 0;
    }
    // Only the sign of the comparison counts, and the tag's own sign turns the direction: for tag
    // -3 a larger a returns -3, which SortedOrder reads as "a comes first". An unknown tag makes
    // all rows equal and so leaves their order alone.
    return sign > 0 ? tag : sign < 0 ? -tag : 0;
}

// The pointers are dereferenced unchecked, so none may be null; SortClick gives up before calling
// when a row has no record. Equal keys keep their order in a descending sort as well, they are not
// reversed.
RowOrder SortedOrder(const std::vector<const TFileData*>& jobs, int tag) {
    RowOrder order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareForSort(*jobs[static_cast<size_t>(a)], *jobs[static_cast<size_t>(b)], tag) < 0;
    });
    return order;
}

bool IsRemovable(const std::string& status, bool started) {
    return !started && (IsQueued(status) || IsSkipped(status) || IsCompleted(status));
}

// ---- the main window's handlers ----------------------------------------------

namespace {

constexpr int kScrollStep = 16;  // pixels per scroll tick

// Goes by the record where there is one and lets a failed job be removed too, provided Started is
// false. The status text decides only for a row without a record.
bool RowIsRemovable(const ui::ListItem* row) {
    const TFileData* job = Job(row);
    if (!job) return IsRemovable(Status(row), false);
    return !job->Started && (IsQueued(row) || IsSkipped(row) || IsCompleted(row) || job->State == JobState::Failed);
}

// Puts the rows into a new order through their sort keys, then lets the list sort itself.
void ApplyRowOrder(ui::ListView& queue, const RowOrder& order) {
    std::vector<ui::ListItem*> rows;
    for (int index : order) rows.push_back(queue.item(index));
    for (size_t i = 0; i < rows.size(); ++i)
        if (TFileData* job = Job(rows[i])) job->Order = static_cast<int32_t>(i);
    queue.sort();
    queue.mirrorCutMarks();
}

// Entry i belongs to the row at index i, which is what the order functions count on. The member
// pointer picks the flag: Selected for a drag, Cut for a paste.
std::vector<bool> RowFlags(const ui::ListView& queue, bool ui::ListItem::*flag) {
    std::vector<bool> flags;
    for (const auto& row : queue.items()) flags.push_back((*row).*flag);
    return flags;
}

}  // namespace

// Has to run before AttachEditingHandlers, which uses the items created here and walks the sort
// menu's entries.
void MainWindow::BuildEditingMenus() {
    ID3TagItem = FilesMenu->add("ID3TagItem", "ID3 Tag...");
    FilesMenu->addSeparator();
    CutGroup = FilesMenu->add("CutGroup", "Cut");
    PasteGroup = FilesMenu->add("PasteGroup", "Paste");
    FilesMenu->addSeparator();
    RemoveFile = FilesMenu->add("RemoveFile", "Remove");
    RemoveCompleted = FilesMenu->add("RemoveCompleted", "Remove completed");

    SortMenu->add("Ascending1", "Ascending by File name", kSortByName);
    SortMenu->add("byFilename1", "Descending by File name", -kSortByName);
    SortMenu->addSeparator();
    SortMenu->add("AscendingbyFullpath1", "Ascending by Full path", kSortByPath);
    SortMenu->add("byFullpath1", "Descending by Full path", -kSortByPath);
    SortMenu->addSeparator();
    SortMenu->add("AscendingbyRrqspace1", "Ascending by Req. space", kSortBySpace);
    SortMenu->add("byReqspace1", "Descending by Req. space", -kSortBySpace);
}

void MainWindow::AttachEditingHandlers() {
    Queue->OnMouseDown = [this](ui::ListView::MouseButton button, int x, int y) { QueueMouseDown(button, x, y); };
    Queue->OnMouseMove = [this](bool leftHeld, int x, int y) { QueueMouseMove(leftHeld, x, y); };
    Queue->OnMouseUp = [this](ui::ListView::MouseButton, int, int) { QueueMouseUp(); };
    // A negative GetKeyState means the key is down, so Alt is looked up here, while the system-key
    // event below passes it as held.
    Queue->OnKeyDown = [this](int key) { QueueKeyDown(key, GetKeyState(VK_MENU) < 0); };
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
    // One handler serves the whole sort menu; the clicked entry's tag tells SortClick the key and
    // the direction.
    for (const auto& entry : SortMenu->items())
        if (!entry->isSeparator()) entry->OnClick = [this](ui::MenuItem& clicked) { SortClick(clicked); };
    IDButton->OnClick = [this] { IDButtonClick(); };
}

void MainWindow::QueueMouseDown(ui::ListView::MouseButton button, int x, int y) {
    if (button == ui::ListView::MouseButton::Right) {
        // Kept in the list's client coordinates because PasteGroupClick later looks up the target
        // row with it; the menu itself needs screen coordinates.
        PopupPoint = {x, y};
        POINT screen{x, y};
        if (Queue->handle()) ClientToScreen(Queue->handle(), &screen);
        FilesMenu->popup(screen.x, screen.y, handle());
        return;
    }
    const ui::ListItem* noted = nullptr;
    const std::vector<ui::ListItem*> selection = Queue->selectedItems();
    if (!selection.empty()) {
        if (button == ui::ListView::MouseButton::Left) noted = Queue->itemAt(x, y);
        FirstSelected = selection.front()->Index;
        LastSelected = selection.back()->Index;
    }
    // -1 means no drag: a press beside the rows, with another button or without a selection leaves
    // QueueMouseMove nothing to move.
    DragIndex = noted ? noted->Index : -1;
}

void MainWindow::QueueMouseMove(bool leftHeld, int x, int y) {
    if (!leftHeld) return;
    const ui::ListItem* row = Queue->itemAt(x, y);
    if (Queue->selectedCount() > 0) {
        // The first and last visible rows are the scroll zones: with top row 10 and 8 visible rows
        // these are rows 10 and 17. Any other place stops the timer.
        const int top = Queue->topIndex();
        if (row && row->Index == top) {
            ScrollDirection = -1;
            ScrollTimer->setEnabled(true);
        } else if (row && row->Index == top + Queue->visibleRowCount() - 1) {
            ScrollDirection = 1;
            ScrollTimer->setEnabled(true);
        } else {
            ScrollTimer->setEnabled(false);
        }
    }
    // The distance is measured from the row the drag holds. Pressed on row 4 with the pointer on
    // row 6 gives 2; MoveSelection then sets DragIndex to 6, so further movement over that row
    // gives 0.
    if (row && DragIndex >= 0) MoveSelection(row->Index - DragIndex);
}

void MainWindow::QueueMouseUp() { ScrollTimer->setEnabled(false); }

void MainWindow::ScrollTimerTimer() {
    // Scrolling goes on only while the dragged row is strictly inside the list: of five rows, 1 to
    // 3 scroll, while 0 and 4 switch the timer off.
    if (DragIndex > 0 && DragIndex < Queue->count() - 1)
        Queue->scrollBy(ScrollDirection * kScrollStep);
    else
        ScrollTimer->setEnabled(false);
    // A pointer resting at the edge sends no mouse moves, so the tick itself carries the selection
    // one row along.
    if (ScrollDirection != 0) MoveSelection(ScrollDirection);
}

void MainWindow::MoveSelection(int offset) {
    if (offset == 0) return;
    if (FirstSelected == 0 && offset < 0) return;
    if (LastSelected == Queue->count() - 1 && offset > 0) return;
    const RowMove move = MoveSelectedRows(RowFlags(*Queue, &ui::ListItem::Selected), offset);
    if (move.offset == 0) return;
    ApplyRowOrder(*Queue, move.order);
    // These advance by the offset applied, not the one asked for: if 5 was asked and there was
    // room for 2, DragIndex goes from 3 to 5. They must stay in step with the rows, as the edge
    // tests above and the next drag distance rest on them.
    DragIndex += move.offset;
    FirstSelected += move.offset;
    LastSelected += move.offset;
}

// Cutting only toggles marks, row by row, so a second cut takes a mark back; no row moves before
// the paste.
void MainWindow::CutGroupClick() {
    for (ui::ListItem* row : Queue->selectedItems()) Queue->setCut(row, !row->Cut);
}

void MainWindow::PasteGroupClick() {
    // With no row at the noted point nothing is pasted and the cut marks remain for another try.
    if (const ui::ListItem* target = Queue->itemAt(PopupPoint.x, PopupPoint.y)) {
        ApplyRowOrder(*Queue, PasteCutRows(RowFlags(*Queue, &ui::ListItem::Cut), target->Index));
        // The marks may be cleared only now, because the new order was computed from them.
        for (const auto& row : Queue->items()) {
            Queue->setCut(row.get(), false);
            if (TFileData* job = Job(row.get())) job->Order = row->Index;
        }
    }
    PopupPoint = {0, 0};
}

void MainWindow::SortClick(ui::MenuItem& entry) {
    std::vector<const TFileData*> jobs;
    // Collected in row order, so an index into jobs is also a row index and the sorted order can
    // be applied to the list directly.
    for (const auto& row : Queue->items()) {
        const TFileData* job = Job(row.get());
        if (!job) return;  // a row without a record cannot be placed
        jobs.push_back(job);
    }
    ApplyRowOrder(*Queue, SortedOrder(jobs, entry.tag()));
}

void MainWindow::QueueColumnClick(int column) {
    if (column < 0 || static_cast<size_t>(column) >= Queue->columns().size()) return;
    // The column is recognised by its caption, not its position; a click on any other header opens
    // nothing.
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
    const ui::ListItem* row = Queue->selected();
    for (const auto& candidate : Queue->items())
        if (candidate->Focused) row = candidate.get();
    // Two points are needed: the screen one places the menu, the client one becomes PopupPoint, so
    // that a paste from the keyboard finds its target as after a right click.
    POINT screen = row ? Queue->rowScreenPosition(row) : POINT{0, 0};
    POINT client = screen;
    if (Queue->handle()) {
        if (!row) ClientToScreen(Queue->handle(), &screen);
        ScreenToClient(Queue->handle(), &client);
    }
    // One pixel inward from the row's corner, so the later lookup falls inside the row and not on
    // its border.
    PopupPoint = row ? POINT{client.x + 1, client.y + 1} : POINT{0, 0};
    FilesMenu->popup(screen.x + 8, screen.y + 8, handle());
}

void MainWindow::FilesMenuPopup() {
    const std::vector<ui::ListItem*> selection = Queue->selectedItems();
    bool removable = Queue->count() > 0 && !selection.empty();
    // Set before the loop narrows removable: the tag entry needs only a selection, while Remove
    // and Cut need each selected row to be removable.
    ID3TagItem->setEnabled(removable);
    for (const ui::ListItem* row : selection) removable = removable && RowIsRemovable(row);
    RemoveFile->setEnabled(removable);
    bool anyCompleted = false;
    bool anyCut = false;
    for (const auto& row : Queue->items()) {
        anyCompleted = anyCompleted || IsCompleted(row.get());
        anyCut = anyCut || row->Cut;
    }
    RemoveCompleted->setEnabled(anyCompleted);
    CutGroup->setEnabled(removable);
    PasteGroup->setEnabled(anyCut);
    AddFile->setEnabled(true);
}

// A completed job's encoding time is part of the batch clock; when its row
// goes, the clock's start moves later by that time (by its share of it when it
// ran beside other jobs). Other rows hold no time there (a stopped job's time
// has already left it).
void MainWindow::TakeOutOfBatchClock(const ui::ListItem* row) {
    if (!IsCompleted(row)) return;
    // A stored share counts even when it is 0; without one the whole encoding time is used, 95
    // seconds as 95000 ms. Callers must do this before removing the row, since the record goes
    // with it.
    if (const TFileData* job = Job(row))
        Clock.leaveOut(job->SharedClockMs ? *job->SharedClockMs : static_cast<uint32_t>(job->EncodeSeconds) * 1000u);
}

void MainWindow::RemoveFileClick() {
    // The selection is a separate list of pointers, so removing rows does not disturb the loop.
    // All rows are checked before the first is removed: one busy row keeps the whole selection in
    // place.
    const std::vector<ui::ListItem*> selection = Queue->selectedItems();
    if (selection.empty()) return;
    // The engine's rows are never freed under it, whoever asks.
    for (const ui::ListItem* row : selection)
        if (!RowIsRemovable(row)) return;
    for (ui::ListItem* row : selection) {
        TakeOutOfBatchClock(row);
        Queue->remove(row);
    }
    RecountTotals();
    RefreshSelectionDisplays();
}

void MainWindow::RemoveCompletedClick() {
    // Removing a row changes the list being walked, so the search starts afresh after each removal
    // and ends when a pass finds no completed row.
    for (;;) {
        ui::ListItem* completed = nullptr;
        for (const auto& row : Queue->items())
            if (IsCompleted(row.get())) {
                completed = row.get();
                break;
            }
        if (!completed) break;
        TakeOutOfBatchClock(completed);
        Queue->remove(completed);
    }
    RecountTotals();
    RefreshSelectionDisplays();
}

void MainWindow::RefreshSelectionDisplays() {
    // The list tells no change when rows are deleted; with no row left, a
    // placeholder stands for the row so the bars still empty themselves.
    ui::ListItem placeholder;
    ui::ListItem* row = Queue->selected();
    if (!row && Queue->count() > 0) row = Queue->item(0);
    // The placeholder lives only until this function returns, so QueueChange must not keep the
    // pointer.
    QueueChange(row ? row : &placeholder, ui::ChangeState);
}

void MainWindow::QueueKeyDown(int key, bool alt) {
    if (key == '3' && alt) {
        IDButtonClick();
        return;
    }
    // Alt with Delete does nothing. Plain Delete follows the same all-or-nothing rule as the menu
    // entry.
    if (key != VK_DELETE || alt) return;
    const std::vector<ui::ListItem*> selection = Queue->selectedItems();
    if (selection.empty()) return;
    for (const ui::ListItem* row : selection)
        if (!RowIsRemovable(row)) return;
    RemoveFileClick();
}

void MainWindow::QueueKeyPress(char key) {
    if (key == '\r') {
        IDButtonClick();
    } else if (key == '\x1b') {
        // Escape drops the cut marks of the whole list, selected or not; the rows are still in
        // their places, so nothing has to be moved back.
        for (const auto& row : Queue->items())
            if (row->Cut) Queue->setCut(row.get(), false);
    }
}
