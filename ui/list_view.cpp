#include "ui/list_view.h"

#include <algorithm>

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
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<char*>(columns_.back().Caption.c_str());
        column.cx = Scale(width);
        SendMessageA(handle_, LVM_INSERTCOLUMNA, columns_.size() - 1, reinterpret_cast<LPARAM>(&column));
    }
}

HWND ListView::createWindow(HWND parentWindow) {
    HWND window = createChild(WC_LISTVIEWA, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | WS_TABSTOP,
                              WS_EX_CLIENTEDGE, parentWindow);
    if (!window) return window;
    SendMessageA(window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (size_t i = 0; i < columns_.size(); ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<char*>(columns_[i].Caption.c_str());
        column.cx = Scale(columns_[i].Width);
        SendMessageA(window, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
    if (images_) {
        SendMessageA(window, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_->handle()));
        SendMessageA(window, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(images_->handle()));
    }
    return window;
}

void ListView::afterCreate() {
    mirrorAll();
    installInputHook();
}

void ListView::renumber() {
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->Index = static_cast<int>(i);
}

// The control's rows carry no texts of their own: each asks the model through
// LVN_GETDISPINFO, so the model is the single truth.
void ListView::mirrorAll() {
    if (!handle_) return;
    syncing_ = true;
    SendMessageA(handle_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(handle_, LVM_DELETEALLITEMS, 0, 0);
    SendMessageA(handle_, LVM_SETITEMCOUNT, items_.size(), 0);
    for (const auto& row : items_) {
        LVITEMA entry{};
        entry.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
        entry.iItem = row->Index;
        entry.pszText = LPSTR_TEXTCALLBACKA;
        entry.iImage = I_IMAGECALLBACK;
        entry.stateMask = LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK;
        entry.state = (row->Selected ? LVIS_SELECTED : 0) | (row->Focused ? LVIS_FOCUSED : 0) |
                      INDEXTOSTATEIMAGEMASK(row->StateIndex + 1);
        SendMessageA(handle_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&entry));
    }
    SendMessageA(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
    syncing_ = false;
}

void ListView::mirrorSelection() {
    if (!handle_) return;
    syncing_ = true;
    for (const auto& row : items_) {
        LVITEMA entry{};
        entry.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        entry.state = (row->Selected ? LVIS_SELECTED : 0) | (row->Focused ? LVIS_FOCUSED : 0);
        SendMessageA(handle_, LVM_SETITEMSTATE, row->Index, reinterpret_cast<LPARAM>(&entry));
    }
    syncing_ = false;
}

void ListView::redraw(const ListItem* row) {
    if (handle_) SendMessageA(handle_, LVM_REDRAWITEMS, row->Index, row->Index);
}

ListItem* ListView::add() {
    items_.push_back(std::make_unique<ListItem>());
    ListItem* row = items_.back().get();
    row->Index = count() - 1;
    if (handle_) {
        syncing_ = true;
        LVITEMA entry{};
        entry.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
        entry.iItem = row->Index;
        entry.pszText = LPSTR_TEXTCALLBACKA;
        entry.iImage = I_IMAGECALLBACK;
        entry.stateMask = LVIS_STATEIMAGEMASK;
        entry.state = INDEXTOSTATEIMAGEMASK(0);
        SendMessageA(handle_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&entry));
        syncing_ = false;
    }
    return row;
}

void ListView::remove(ListItem* row) {
    auto it = std::find_if(items_.begin(), items_.end(), [row](const auto& p) { return p.get() == row; });
    if (it == items_.end()) return;
    if (OnDeletion) OnDeletion(row);
    const int index = row->Index;
    items_.erase(it);
    renumber();
    if (handle_) {
        syncing_ = true;
        SendMessageA(handle_, LVM_DELETEITEM, index, 0);
        syncing_ = false;
    }
}

void ListView::clear() {
    for (const auto& row : items_)
        if (OnDeletion) OnDeletion(row.get());
    items_.clear();
    if (handle_) {
        syncing_ = true;
        SendMessageA(handle_, LVM_DELETEALLITEMS, 0, 0);
        syncing_ = false;
    }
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
    if (handle_) {
        syncing_ = true;
        LVITEMA entry{};
        entry.stateMask = LVIS_STATEIMAGEMASK;
        entry.state = INDEXTOSTATEIMAGEMASK(state + 1);
        SendMessageA(handle_, LVM_SETITEMSTATE, row->Index, reinterpret_cast<LPARAM>(&entry));
        syncing_ = false;
    }
}

void ListView::sort() {
    if (!OnCompare) return;
    const auto before = [this](const auto& a, const auto& b) { return OnCompare(a.get(), b.get()) < 0; };
    // Rows usually arrive in order (a new row sorts last): nothing to do then.
    if (std::is_sorted(items_.begin(), items_.end(), before)) return;
    std::stable_sort(items_.begin(), items_.end(), before);
    bool moved = false;
    for (size_t i = 0; i < items_.size(); ++i) moved |= items_[i]->Index != static_cast<int>(i);
    if (!moved) return;
    renumber();
    if (handle_) {
        // Every row shows whatever model row sits at its index; only the states move.
        SendMessageA(handle_, WM_SETREDRAW, FALSE, 0);
        mirrorSelection();
        syncing_ = true;
        for (const auto& row : items_) {
            LVITEMA entry{};
            entry.stateMask = LVIS_STATEIMAGEMASK;
            entry.state = INDEXTOSTATEIMAGEMASK(row->StateIndex + 1);
            SendMessageA(handle_, LVM_SETITEMSTATE, row->Index, reinterpret_cast<LPARAM>(&entry));
        }
        syncing_ = false;
        SendMessageA(handle_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(handle_, nullptr, TRUE);
    }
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
    if (handle_) {
        syncing_ = true;
        LVITEMA entry{};
        entry.stateMask = LVIS_SELECTED;
        entry.state = selected ? LVIS_SELECTED : 0;
        SendMessageA(handle_, LVM_SETITEMSTATE, row->Index, reinterpret_cast<LPARAM>(&entry));
        syncing_ = false;
    }
    if (OnChange) OnChange(row, ChangeState);
}

void ListView::setFocused(ListItem* row) {
    for (const auto& other : items_) other->Focused = other.get() == row;
    mirrorSelection();
}

void ListView::selectNone() {
    for (const auto& row : items_) setSelected(row.get(), false);
}

ListItem* ListView::itemAt(int x, int y) const {
    if (!handle_) return nullptr;
    LVHITTESTINFO hit{};
    hit.pt = {x, y};
    const auto index = static_cast<int>(SendMessageA(handle_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return index >= 0 && index < count() ? item(index) : nullptr;
}

bool ListView::handleNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case LVN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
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
            if (info->item.cchTextMax > 0) lstrcpynA(info->item.pszText, text->c_str(), info->item.cchTextMax);
        }
        if (info->item.mask & LVIF_IMAGE) info->item.iImage = row->ImageIndex;
        result = 0;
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

void ListView::setCut(ListItem* row, bool cut) {
    row->Cut = cut;
    if (!handle_) return;
    syncing_ = true;
    LVITEMA entry{};
    entry.stateMask = LVIS_CUT;
    entry.state = cut ? LVIS_CUT : 0;
    SendMessageA(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(row->Index), reinterpret_cast<LPARAM>(&entry));
    syncing_ = false;
}

void ListView::mirrorCutMarks() {
    for (const auto& row : items_) setCut(row.get(), row->Cut);
}

int ListView::topIndex() const {
    return handle_ ? static_cast<int>(SendMessageA(handle_, LVM_GETTOPINDEX, 0, 0)) : 0;
}

int ListView::visibleRowCount() const {
    return handle_ ? static_cast<int>(SendMessageA(handle_, LVM_GETCOUNTPERPAGE, 0, 0)) : count();
}

void ListView::scrollBy(int dy) {
    if (handle_) SendMessageA(handle_, LVM_SCROLL, 0, dy);
}

POINT ListView::rowScreenPosition(const ListItem* row) const {
    POINT point{0, 0};
    if (!handle_ || !row) return point;
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    if (SendMessageA(handle_, LVM_GETITEMRECT, static_cast<WPARAM>(row->Index), reinterpret_cast<LPARAM>(&bounds)))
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
    try {
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            // The control selects first (a right click on an unselected row selects it, as everywhere).
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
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
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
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
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace ui
