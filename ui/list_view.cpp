#include "ui/list_view.h"

#include <algorithm>
#include <cstring>

#include "utils/utf8.h"
#include "ui/image_list.h"

namespace ui {

ListView::ListView(std::string name) : Control(std::move(name)) {}

ListView::~ListView() {
    // The owner frees the rows' data through OnDeletion while the handlers still exist.
    clear();
}

void ListView::addColumn(const std::string& caption, int width) {
    columns_.push_back({caption, width});
    if (handle_) {
        std::wstring text = Widen(columns_.back().Caption);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text.data();
        column.cx = Scale(width);
        SendMessageW(handle_, LVM_INSERTCOLUMNW, columns_.size() - 1, reinterpret_cast<LPARAM>(&column));
    }
}

HWND ListView::createWindow(HWND parentWindow) {
    // A virtual list: the control holds no rows, only their count, selection
    // and focus, and asks the model for everything else when it draws (the
    // state images too, through the callback mask). So adding a row costs
    // the control nothing, however long the list.
    HWND window = createChild(WC_LISTVIEWA,
                              LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_TABSTOP,
                              WS_EX_CLIENTEDGE, parentWindow);
    if (!window) return window;
    SendMessageW(window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    SendMessageW(window, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK | LVIS_CUT, 0);
    for (size_t i = 0; i < columns_.size(); ++i) {
        std::wstring text = Widen(columns_[i].Caption);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text.data();
        column.cx = Scale(columns_[i].Width);
        SendMessageW(window, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    if (images_) {
        SendMessageW(window, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_->handle()));
        SendMessageW(window, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(images_->handle()));
    }
    return window;
}

void ListView::afterCreate() {
    mirrorAll();
    installInputHook();
}

void ListView::renumber(std::size_t from) {
    for (std::size_t i = from; i < items_.size(); ++i) items_[i]->Index = static_cast<int>(i);
}

bool ListView::shown(const ListItem* row) const {
    if (!handle_) return false;
    return updates_ == 0 || static_cast<std::size_t>(row->Index) < shownCount_;
}

// The control's rows carry nothing of their own: each asks the model through
// LVN_GETDISPINFO, so the model is the single truth. Only selection and focus
// are the control's, and these are copied over.
void ListView::mirrorAll() {
    if (!handle_) return;
    syncing_ = true;
    // With drawing off the control does not repaint row by row.
    SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(handle_, LVM_SETITEMCOUNT, items_.size(), LVSICF_NOSCROLL);
    LVITEMA none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    syncing_ = false;
    shownCount_ = items_.size();
    mirrorStates(0);
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

// Gives the control the model's rows from first on: only their count changes,
// and the states of the few that are selected or focused.
void ListView::appendRows(std::size_t first) {
    if (!handle_) return;
    syncing_ = true;
    SendMessageW(handle_, LVM_SETITEMCOUNT, items_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    syncing_ = false;
    shownCount_ = items_.size();
    mirrorStates(first);
    InvalidateRect(handle_, nullptr, TRUE);
}

// Copies selection and focus of the rows from first on, where set, onto a
// control in which those rows have neither.
void ListView::mirrorStates(std::size_t first) {
    syncing_ = true;
    for (std::size_t i = first; i < items_.size(); ++i) {
        const ListItem& row = *items_[i];
        if (!row.Selected && !row.Focused) continue;
        LVITEMA entry{};
        entry.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        entry.state = (row.Selected ? LVIS_SELECTED : 0) | (row.Focused ? LVIS_FOCUSED : 0);
        SendMessageW(handle_, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&entry));
    }
    syncing_ = false;
}

void ListView::redraw(const ListItem* row) {
    if (!handle_) return;
    if (updates_ > 0) {
        repaint_ = true;  // once, when the update ends
        return;
    }
    SendMessageW(handle_, LVM_REDRAWITEMS, row->Index, row->Index);
}

void ListView::beginUpdate() {
    if (updates_++ > 0) return;
    shownCount_ = items_.size();
    sortPending_ = repaint_ = false;
}

void ListView::endUpdate() {
    if (updates_ == 0 || --updates_ > 0) return;
    // Rows that moved are mirrored afresh; otherwise only the new ones are added.
    if (sortPending_ && sortModel())
        mirrorAll();
    else if (shownCount_ < items_.size())
        appendRows(shownCount_);
    else if (repaint_ && handle_)
        InvalidateRect(handle_, nullptr, TRUE);
    sortPending_ = repaint_ = false;
}

ListItem* ListView::add() {
    items_.push_back(std::make_unique<ListItem>());
    ListItem* row = items_.back().get();
    row->Index = count() - 1;
    // While updating, the new rows reach the control together at the end.
    if (handle_ && updates_ == 0) {
        syncing_ = true;
        SendMessageW(handle_, LVM_SETITEMCOUNT, items_.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        syncing_ = false;
    }
    return row;
}

void ListView::remove(ListItem* row) {
    // A row's Index is its position; the search is only for a row of another list.
    auto it = row && row->Index >= 0 && row->Index < count() && items_[static_cast<std::size_t>(row->Index)].get() == row
                  ? items_.begin() + row->Index
                  : std::find_if(items_.begin(), items_.end(), [row](const auto& p) { return p.get() == row; });
    if (it == items_.end()) return;
    if (OnDeletion) OnDeletion(row);
    const int index = row->Index;
    const bool wasShown = shown(row);
    const auto position = static_cast<std::size_t>(it - items_.begin());
    items_.erase(it);
    renumber(position);
    if (wasShown) {
        syncing_ = true;
        SendMessageW(handle_, LVM_DELETEITEM, index, 0);
        syncing_ = false;
        if (updates_ > 0) --shownCount_;
    }
}

void ListView::clear() {
    for (const auto& row : items_)
        if (OnDeletion) OnDeletion(row.get());
    items_.clear();
    if (handle_) {
        syncing_ = true;
        SendMessageW(handle_, LVM_DELETEALLITEMS, 0, 0);
        syncing_ = false;
    }
    shownCount_ = 0;  // the control is as empty as the model
}

void ListView::setCaption(ListItem* row, const std::string& caption) {
    row->Caption = caption;
    redraw(row);
}

void ListView::setSubItem(ListItem* row, int subIndex, const std::string& text) {
    if (subIndex < 0) return;
    if (row->SubItems.size() <= static_cast<size_t>(subIndex)) row->SubItems.resize(static_cast<size_t>(subIndex) + 1);
    row->SubItems[static_cast<size_t>(subIndex)] = text;
    redraw(row);
}

void ListView::setImageIndex(ListItem* row, int image) {
    row->ImageIndex = image;
    redraw(row);
}

void ListView::setStateIndex(ListItem* row, int state) {
    row->StateIndex = state;
    redraw(row);
}

// Sorts the model; true when some row moved.
bool ListView::sortModel() {
    sortPending_ = false;
    if (!OnCompare) return false;
    const auto before = [this](const auto& a, const auto& b) { return OnCompare(a.get(), b.get()) < 0; };
    // Rows usually arrive in order (a new row sorts last): nothing to do then.
    if (std::is_sorted(items_.begin(), items_.end(), before)) return false;
    std::stable_sort(items_.begin(), items_.end(), before);
    bool moved = false;
    for (size_t i = 0; i < items_.size(); ++i) moved |= items_[i]->Index != static_cast<int>(i);
    if (moved) renumber();
    return moved;
}

void ListView::sort() {
    if (updates_ > 0) {
        sortPending_ = true;  // once, when the update ends
        return;
    }
    // Every row shows whatever model row sits at its index; only selection and focus move.
    if (sortModel()) mirrorAll();
}

int ListView::selectedCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const auto& r) { return r->Selected; }));
}

ListItem* ListView::selected() const {
    for (const auto& row : items_)
        if (row->Selected) return row.get();
    return nullptr;
}

std::vector<ListItem*> ListView::selectedItems() const {
    std::vector<ListItem*> rows;
    for (const auto& row : items_)
        if (row->Selected) rows.push_back(row.get());
    return rows;
}

void ListView::setSelected(ListItem* row, bool selected) {
    if (row->Selected == selected) return;
    row->Selected = selected;
    if (shown(row)) {
        syncing_ = true;
        LVITEMA entry{};
        entry.stateMask = LVIS_SELECTED;
        entry.state = selected ? LVIS_SELECTED : 0;
        SendMessageW(handle_, LVM_SETITEMSTATE, row->Index, reinterpret_cast<LPARAM>(&entry));
        syncing_ = false;
    }
    if (OnChange) OnChange(row, ChangeState);
}

void ListView::setFocused(ListItem* row) {
    for (const auto& other : items_) other->Focused = other.get() == row;
    if (!handle_) return;
    // Focusing one row takes the focus from any other.
    syncing_ = true;
    LVITEMA entry{};
    entry.stateMask = LVIS_FOCUSED;
    entry.state = row ? LVIS_FOCUSED : 0;
    if (!row)
        SendMessageW(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&entry));
    else if (shown(row))
        SendMessageW(handle_, LVM_SETITEMSTATE, row->Index, reinterpret_cast<LPARAM>(&entry));
    syncing_ = false;
}

void ListView::selectAll() { setAllSelected(true); }

void ListView::selectNone() { setAllSelected(false); }

void ListView::setAllSelected(bool selected) {
    ListItem* first = nullptr;
    for (const auto& row : items_) {
        if (row->Selected == selected) continue;
        row->Selected = selected;
        if (!first) first = row.get();
    }
    if (!first) return;
    if (handle_) {
        // One message for every row; with drawing off the control does not
        // repaint row by row.
        syncing_ = true;
        SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
        LVITEMA entry{};
        entry.stateMask = LVIS_SELECTED;
        entry.state = selected ? LVIS_SELECTED : 0;
        SendMessageW(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&entry));
        SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(handle_, nullptr, TRUE);
        syncing_ = false;
    }
    // Told once, as a change of every row at once from the control is.
    if (OnChange) OnChange(first, ChangeState);
}

ListItem* ListView::itemAt(int x, int y) const {
    if (!handle_) return nullptr;
    LVHITTESTINFO hit{};
    hit.pt = {x, y};
    const auto index = static_cast<int>(SendMessageW(handle_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return index >= 0 && index < count() ? item(index) : nullptr;
}

bool ListView::handleNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        // The rows' texts reach the control wide; the item struct is the same apart from the text.
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        const int index = info->item.iItem;
        if (index < 0 || index >= count()) return false;
        const ListItem* row = item(index);
        if (info->item.mask & LVIF_TEXT) {
            const std::string* text = nullptr;
            static const std::string empty;
            if (info->item.iSubItem == 0)
                text = &row->Caption;
            else
                text = static_cast<size_t>(info->item.iSubItem) <= row->SubItems.size()
                           ? &row->SubItems[static_cast<size_t>(info->item.iSubItem) - 1]
                           : &empty;
            if (info->item.cchTextMax > 0) lstrcpynW(info->item.pszText, Widen(*text).c_str(), info->item.cchTextMax);
        }
        if (info->item.mask & LVIF_IMAGE) info->item.iImage = row->ImageIndex;
        if ((info->item.mask & LVIF_STATE) && (info->item.stateMask & LVIS_STATEIMAGEMASK))
            info->item.state = (info->item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(row->StateIndex + 1);
        if ((info->item.mask & LVIF_STATE) && (info->item.stateMask & LVIS_CUT))
            info->item.state = (info->item.state & ~LVIS_CUT) | (row->Cut ? LVIS_CUT : 0);
        result = 0;
        return true;
    }
    case LVN_ODSTATECHANGED: {
        // A range of rows changed selection at once (a shift-click).
        const auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
        if (syncing_) return false;
        const UINT changed = (change->uNewState ^ change->uOldState) & (LVIS_SELECTED | LVIS_FOCUSED);
        if (!changed) return false;
        const int first = std::max(change->iFrom, 0);
        const int last = std::min(change->iTo, count() - 1);
        for (int i = first; i <= last; ++i) {
            ListItem* row = item(i);
            if (changed & LVIS_SELECTED) row->Selected = (change->uNewState & LVIS_SELECTED) != 0;
            if (changed & LVIS_FOCUSED) row->Focused = (change->uNewState & LVIS_FOCUSED) != 0;
        }
        if (OnChange && first <= last) OnChange(item(first), ChangeState);
        return false;
    }
    case LVN_ODFINDITEMW: {
        // Typing the first letters of a row's caption moves to it.
        const auto* find = reinterpret_cast<NMLVFINDITEMW*>(header);
        result = -1;
        if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz || count() == 0) return true;
        const std::string typed = Narrow(find->lvfi.psz);
        const std::size_t length = typed.size();
        const int start = find->iStart >= 0 && find->iStart < count() ? find->iStart : 0;
        for (int n = 0; n < count(); ++n) {
            const int i = (start + n) % count();
            const std::string& caption = item(i)->Caption;
            if (caption.size() >= length && _strnicmp(caption.c_str(), typed.c_str(), length) == 0) {
                result = i;
                break;
            }
        }
        return true;
    }
    case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        if (syncing_ || !(change->uChanged & LVIF_STATE)) return false;
        const UINT changed = (change->uNewState ^ change->uOldState) & (LVIS_SELECTED | LVIS_FOCUSED);
        if (!changed) return false;
        // iItem -1 stands for every row.
        const int first = change->iItem < 0 ? 0 : change->iItem;
        const int last = change->iItem < 0 ? count() - 1 : change->iItem;
        for (int i = first; i <= last && i < count(); ++i) {
            ListItem* row = item(i);
            if (changed & LVIS_SELECTED) row->Selected = (change->uNewState & LVIS_SELECTED) != 0;
            if (changed & LVIS_FOCUSED) row->Focused = (change->uNewState & LVIS_FOCUSED) != 0;
        }
        // A change of every row at once (select all, select none) is told once.
        if (OnChange && first < count()) OnChange(item(first), ChangeState);
        return false;
    }
    case NM_DBLCLK:
        if (OnDblClick) OnDblClick();
        return false;
    case LVN_COLUMNCLICK:
        if (OnColumnClick) OnColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        return false;
    case LVN_BEGINDRAG:
        // The mouse stays with the list until the button comes up, so a drag can follow it past the edges.
        SetCapture(handle_);
        return false;
    case LVN_KEYDOWN:
        if (OnKeyDown) OnKeyDown(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey);
        return false;
    default:
        return false;
    }
}

// ---- mouse, keys, header, cut marks and scrolling ----------------------------

// The control asks for cut marks through its callback mask, like the state images.
void ListView::setCut(ListItem* row, bool cut) {
    row->Cut = cut;
    redraw(row);
}

void ListView::mirrorCutMarks() {
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

int ListView::topIndex() const {
    return handle_ ? static_cast<int>(SendMessageW(handle_, LVM_GETTOPINDEX, 0, 0)) : 0;
}

int ListView::visibleRowCount() const {
    return handle_ ? static_cast<int>(SendMessageW(handle_, LVM_GETCOUNTPERPAGE, 0, 0)) : count();
}

void ListView::scrollBy(int dy) {
    if (handle_) SendMessageW(handle_, LVM_SCROLL, 0, dy);
}

POINT ListView::rowScreenPosition(const ListItem* row) const {
    POINT point{0, 0};
    if (!handle_ || !row) return point;
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    if (SendMessageW(handle_, LVM_GETITEMRECT, static_cast<WPARAM>(row->Index), reinterpret_cast<LPARAM>(&bounds)))
        point = {bounds.left, bounds.top};
    ClientToScreen(handle_, &point);
    return point;
}

void ListView::installInputHook() { SetWindowSubclass(handle_, InputProc, 1, reinterpret_cast<DWORD_PTR>(this)); }

// The list control's own messages, seen before it handles them: mouse buttons,
// typed characters and Alt keys, which the control does not pass on by itself.
LRESULT CALLBACK ListView::InputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data) {
    auto* self = reinterpret_cast<ListView*>(data);
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    // Set once the control has had the message: a handler that throws after
    // that must not hand it over a second time.
    bool passedOn = false;
    LRESULT result = 0;
    try {
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            // The control selects first (a right click on an unselected row selects it, as everywhere).
            result = DefSubclassProc(window, message, wParam, lParam);
            passedOn = true;
            const MouseButton button = message == WM_LBUTTONDOWN   ? MouseButton::Left
                                       : message == WM_RBUTTONDOWN ? MouseButton::Right
                                                                   : MouseButton::Middle;
            if (self->OnMouseDown) self->OnMouseDown(button, x, y);
            return result;
        }
        case WM_MOUSEMOVE:
            if (self->OnMouseMove) self->OnMouseMove((wParam & MK_LBUTTON) != 0, x, y);
            break;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP: {
            if (GetCapture() == window) ReleaseCapture();
            result = DefSubclassProc(window, message, wParam, lParam);
            passedOn = true;
            if (self->OnMouseUp)
                self->OnMouseUp(message == WM_LBUTTONUP ? MouseButton::Left : MouseButton::Middle, x, y);
            return result;
        }
        case WM_CHAR:
            if (self->OnKeyPress) self->OnKeyPress(static_cast<char>(wParam));
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
            break;
        case WM_SYSKEYDOWN:
            if (self->OnSysKeyDown && wParam != VK_MENU) {
                self->OnSysKeyDown(static_cast<int>(wParam));
                if (wParam >= '0' && wParam <= '9') return 0;
            }
            break;
        case WM_CONTEXTMENU:
            // From the mouse the menu opened when the right button went down; only the keyboard opens it here.
            if (self->OnContextMenu) {
                if (lParam == -1) self->OnContextMenu(-1, -1);
                return 0;
            }
            break;
        case WM_GETDLGCODE:
            // Enter and Escape belong to the list (tag editor, cut marks), not to the window's dialog keys.
            if (lParam) {
                const MSG* pending = reinterpret_cast<const MSG*>(lParam);
                if (pending->message == WM_KEYDOWN && (pending->wParam == VK_RETURN || pending->wParam == VK_ESCAPE))
                    return DLGC_WANTMESSAGE | DefSubclassProc(window, message, wParam, lParam);
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(window, InputProc, 1);
            break;
        default:
            break;
        }
    } catch (...) {
        // Nothing may unwind into the system's window code.
    }
    return passedOn ? result : DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace ui
