#include "ui/list_view.h"

#include <algorithm>
#include <cstring>

#include "utils/utf8.h"
#include "ui/image_list.h"

namespace ui {

ListView::ListView(std::string name) : Control(std::move(name)) {}

ListView::~ListView() = default;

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

std::string ListView::text(int row, int column) const {
    return model_ && row >= 0 && row < count() ? model_->rowText(row, column) : std::string();
}

// The control's rows carry nothing of their own: each asks the model through
// LVN_GETDISPINFO. The control keeps selection and focus as well, and these
// are copied over from the model.
void ListView::mirrorAll() {
    if (!handle_) return;
    syncing_ = true;
    // With drawing off the control does not repaint row by row.
    SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(handle_, LVM_SETITEMCOUNT, count(), LVSICF_NOSCROLL);
    syncing_ = false;
    shownCount_ = count();
    mirrorAllStates();
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

// One message sets every row as most of them are; then only the others, and the focus.
void ListView::mirrorAllStates() {
    if (!model_ || !handle_) return;
    const bool most = model_->selectedRowCount() * 2 > shownCount_;
    syncing_ = true;
    LVITEMA all{};
    all.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    all.state = most ? LVIS_SELECTED : 0;
    SendMessageW(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
    for (int i = 0; i < shownCount_; ++i) {
        if (model_->rowSelected(i) == most) continue;
        LVITEMA entry{};
        entry.stateMask = LVIS_SELECTED;
        entry.state = most ? 0 : LVIS_SELECTED;
        SendMessageW(handle_, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&entry));
    }
    const int focused = model_->focusedRow();
    if (focused >= 0 && focused < shownCount_) {
        LVITEMA entry{};
        entry.stateMask = LVIS_FOCUSED;
        entry.state = LVIS_FOCUSED;
        SendMessageW(handle_, LVM_SETITEMSTATE, focused, reinterpret_cast<LPARAM>(&entry));
    }
    syncing_ = false;
}

// Gives the control the model's rows from first on: only their count
// changes, and the states of the few that are selected or focused.
void ListView::appendRows(int first) {
    if (!handle_) return;
    syncing_ = true;
    SendMessageW(handle_, LVM_SETITEMCOUNT, count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    syncing_ = false;
    shownCount_ = count();
    mirrorStates(first, count() - 1);
    InvalidateRect(handle_, nullptr, TRUE);
}

// Copies selection and focus of rows first..last, where set, onto a control
// in which those rows have neither.
void ListView::mirrorStates(int first, int last) {
    if (!model_) return;
    syncing_ = true;
    const int focusedRow = model_->focusedRow();
    for (int i = std::max(first, 0); i <= last && i < count(); ++i) {
        const bool selected = model_->rowSelected(i);
        const bool focused = i == focusedRow;
        if (!selected && !focused) continue;
        LVITEMA entry{};
        entry.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        entry.state = (selected ? LVIS_SELECTED : 0) | (focused ? LVIS_FOCUSED : 0);
        SendMessageW(handle_, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&entry));
    }
    syncing_ = false;
}

void ListView::beginUpdate() {
    if (updates_++ > 0) return;
    showHeldAppends();
    shownCount_ = count();
    changedAll_ = repaint_ = false;
}

void ListView::endUpdate() {
    if (updates_ == 0 || --updates_ > 0) return;
    if (changedAll_)
        mirrorAll();
    else if (shownCount_ < count())
        appendRows(shownCount_);
    else if (repaint_ && handle_)
        InvalidateRect(handle_, nullptr, TRUE);
    changedAll_ = repaint_ = false;
}

void ListView::rowsAppended(int first) {
    if (!handle_ || updates_ > 0) return;  // the new rows reach the control together at the end
    if (holdingAppends_) {
        if (heldFrom_ < 0) heldFrom_ = first;
        return;
    }
    appendRows(first);
}

void ListView::showHeldAppends() {
    if (heldFrom_ < 0) return;
    const int first = heldFrom_;
    heldFrom_ = -1;
    if (handle_ && first < count()) appendRows(first);
}

void ListView::releaseAppends() {
    holdingAppends_ = false;
    showHeldAppends();
}

void ListView::rowsChanged() {
    heldFrom_ = -1;  // every row anew, the held ones too
    if (updates_ > 0) {
        changedAll_ = true;
        // Rows the model no longer has leave the control at once: it never
        // shows a row past the model's end, not even until the update ends.
        if (handle_ && count() < shownCount_) {
            syncing_ = true;
            SendMessageW(handle_, LVM_SETITEMCOUNT, count(), LVSICF_NOSCROLL);
            syncing_ = false;
            shownCount_ = count();
        }
        return;
    }
    mirrorAll();
}

void ListView::rowChanged(int row) {
    if (!handle_) return;
    if (updates_ > 0) {
        repaint_ = true;  // once, when the update ends
        return;
    }
    if (row < 0)
        InvalidateRect(handle_, nullptr, TRUE);
    else if (row < shownCount_)
        SendMessageW(handle_, LVM_REDRAWITEMS, row, row);
}

void ListView::selectionChanged(int row) {
    if (!handle_ || syncing_ || !model_) return;  // the user's own change, or nothing to show it on
    if (updates_ > 0) {
        changedAll_ = true;
        return;
    }
    if (row < 0 || row >= shownCount_) {
        // With drawing off the control does not repaint row by row.
        SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
        mirrorAllStates();
        SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(handle_, nullptr, TRUE);
        return;
    }
    syncing_ = true;
    LVITEMA entry{};
    entry.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    entry.state = (model_->rowSelected(row) ? LVIS_SELECTED : 0) | (model_->focusedRow() == row ? LVIS_FOCUSED : 0);
    SendMessageW(handle_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&entry));
    syncing_ = false;
}

int ListView::rowAt(int x, int y) const {
    if (!handle_) return -1;
    LVHITTESTINFO hit{};
    hit.pt = {x, y};
    const auto index = static_cast<int>(SendMessageW(handle_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return index >= 0 && index < count() ? index : -1;
}

void ListView::userChanged(int first, int last, UINT changed, UINT newState) {
    if (!model_ || first > last) return;
    // The model's notices of this change find the control as it is already.
    syncing_ = true;
    if (changed & LVIS_FOCUSED) {
        if (newState & LVIS_FOCUSED) model_->userFocused(last);
        else if (model_->focusedRow() >= first && model_->focusedRow() <= last) model_->userFocused(-1);
    }
    if (changed & LVIS_SELECTED) model_->userSelected(first, last, (newState & LVIS_SELECTED) != 0);
    syncing_ = false;
}

bool ListView::handleNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        // The rows' texts reach the control wide; the item struct is the same apart from the text.
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        const int index = info->item.iItem;
        if (!model_ || index < 0 || index >= count()) return false;
        if ((info->item.mask & LVIF_TEXT) && info->item.cchTextMax > 0)
            lstrcpynW(info->item.pszText, Widen(model_->rowText(index, info->item.iSubItem)).c_str(),
                      info->item.cchTextMax);
        if (info->item.mask & LVIF_IMAGE) info->item.iImage = model_->rowImage(index);
        if ((info->item.mask & LVIF_STATE) && (info->item.stateMask & LVIS_STATEIMAGEMASK))
            info->item.state = (info->item.state & ~LVIS_STATEIMAGEMASK) |
                               INDEXTOSTATEIMAGEMASK(model_->rowStateImage(index) + 1);
        if ((info->item.mask & LVIF_STATE) && (info->item.stateMask & LVIS_CUT))
            info->item.state = (info->item.state & ~LVIS_CUT) | (model_->rowCut(index) ? LVIS_CUT : 0);
        result = 0;
        return true;
    }
    case LVN_ODSTATECHANGED: {
        // A range of rows changed selection at once (a shift-click).
        const auto* change = reinterpret_cast<NMLVODSTATECHANGE*>(header);
        if (syncing_) return false;
        const UINT changed = (change->uNewState ^ change->uOldState) & (LVIS_SELECTED | LVIS_FOCUSED);
        if (!changed) return false;
        userChanged(std::max(change->iFrom, 0), std::min(change->iTo, count() - 1), changed, change->uNewState);
        return false;
    }
    case LVN_ODFINDITEMW: {
        // Typing the first letters of a row's caption moves to it.
        const auto* find = reinterpret_cast<NMLVFINDITEMW*>(header);
        result = -1;
        if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz || !model_ || count() == 0) return true;
        const std::string typed = Narrow(find->lvfi.psz);
        const std::size_t length = typed.size();
        const int start = find->iStart >= 0 && find->iStart < count() ? find->iStart : 0;
        for (int n = 0; n < count(); ++n) {
            const int i = (start + n) % count();
            const std::string caption = model_->rowText(i, 0);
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
        userChanged(first, std::min(last, count() - 1), changed, change->uNewState);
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

int ListView::topIndex() const {
    return handle_ ? static_cast<int>(SendMessageW(handle_, LVM_GETTOPINDEX, 0, 0)) : 0;
}

int ListView::visibleRowCount() const {
    return handle_ ? static_cast<int>(SendMessageW(handle_, LVM_GETCOUNTPERPAGE, 0, 0)) : count();
}

void ListView::scrollBy(int dy) {
    if (handle_) SendMessageW(handle_, LVM_SCROLL, 0, dy);
}

POINT ListView::rowScreenPosition(int row) const {
    POINT point{0, 0};
    if (!handle_ || row < 0 || row >= count()) return point;
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    if (SendMessageW(handle_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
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
