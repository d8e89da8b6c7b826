/*
 * Wraps the Win32 button window as push buttons, toggles that can form groups, and buttons that
 * open a menu. A BN_CLICKED code comes in through handleCommand and goes on to click(), so a click
 * made by the program runs the same OnClick as one by the user. What a plain button window does
 * not report, such as mouse presses and certain keys, is picked up by window subclasses that are
 * set in afterCreate and removed at WM_NCDESTROY. A toggle's state lives in down_, and the window
 * is only brought into line with it.
 */
#include "ui/buttons.h"

#include "utils/utf8.h"

#include "ui/menu.h"

namespace ui {

// ---- Button ------------------------------------------------------------

Button::Button(std::string name, std::string caption) : Control(std::move(name)) { caption_ = std::move(caption); }

HWND Button::createWindow(HWND parentWindow) {
    return createChild("BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, parentWindow);
}

void Button::click() {
    if (enabled_ && OnClick) OnClick();
}

bool Button::handleCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    click();
    return true;
}

void Button::mouseDown(MouseButton button, WPARAM keys) {
    if (enabled_ && OnMouseDown) OnMouseDown(button, keys);
}

void Button::mouseUp(MouseButton button, WPARAM keys) {
    if (enabled_ && OnMouseUp) OnMouseUp(button, keys);
}

// The button's own window gets the mouse messages; they are watched here
// only for buttons that have mouse events.
void Button::afterCreate() {
    // Decided once, when the window is made, so handlers must be set before that. The window keeps
    // a bare pointer to this object, which therefore has to outlive it.
    if (OnMouseDown || OnMouseUp) SetWindowSubclass(handle_, MouseProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK Button::MouseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR self) {
    auto* button = reinterpret_cast<Button*>(self);
    switch (message) {
    case WM_LBUTTONDOWN:
    // The second press of a quick pair comes as a double click; without this case it would give a
    // release with no press.
    case WM_LBUTTONDBLCLK:
        // The standard button captures the mouse itself, so its release arrives also outside.
        {
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            button->mouseDown(MouseButton::Left, wParam);
            return result;
        }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        // The standard button captures the mouse only for the left button, so the others need this
        // to get their release outside the window.
        SetCapture(window);
        button->mouseDown(message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK ? MouseButton::Middle
                                                                                  : MouseButton::Right,
                          wParam);
        return 0;
    case WM_LBUTTONUP: {
        // The standard handling sends BN_CLICKED from inside this call, so OnClick runs before
        // OnMouseUp.
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        button->mouseUp(MouseButton::Left, wParam);
        return result;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (GetCapture() == window) ReleaseCapture();
        button->mouseUp(message == WM_MBUTTONUP ? MouseButton::Middle : MouseButton::Right, wParam);
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, MouseProc, 1);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// ---- Toggle ------------------------------------------------------------

Toggle::Toggle(std::string name, std::string caption, Look look) : Control(std::move(name)), look_(look) {
    caption_ = std::move(caption);
}

HWND Toggle::createWindow(HWND parentWindow) {
    // Not an automatic check box or radio button: the state changes here, by the group rules.
    const DWORD style = (look_ == Look::RadioButton ? BS_RADIOBUTTON : BS_CHECKBOX) | WS_TABSTOP |
                        (look_ == Look::PushButton ? BS_PUSHLIKE : 0);
    return createChild("BUTTON", style, 0, parentWindow);
}

// The state may have been set before there was a window to show it.
void Toggle::afterCreate() { mirrorState(); }

void Toggle::mirrorState() {
    if (handle_) SendMessageW(handle_, BM_SETCHECK, down_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Pressing one toggle of a group raises the others under the same parent; group 0 means no group.
// Letting one up changes no other, and no OnClick runs from here.
void Toggle::setDown(bool down) {
    if (down && group_ != 0 && parent_) {
        for (Control* sibling : parent_->children())
            if (auto* other = dynamic_cast<Toggle*>(sibling); other && other != this && other->group_ == group_) {
                other->down_ = false;
                other->mirrorState();
            }
    }
    down_ = down;
    mirrorState();
}

void Toggle::click() {
    if (!enabled_) return;
    // Outside a group a click flips the state. In a group it presses one that is up, but a pressed
    // one comes up only with allowAllUp_.
    if (group_ == 0)
        setDown(!down_);
    else if (!down_)
        setDown(true);
    else if (allowAllUp_)
        setDown(false);
    // Runs also when the state stayed the same, as for a pressed radio button clicked again, and
    // after any change, so the handler sees the new state.
    if (OnClick) OnClick();
}

bool Toggle::handleCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    click();
    return true;
}

// ---- DropDownButton ----------------------------------------------------

DropDownButton::DropDownButton(std::string name, std::string caption, PopupMenu* menu)
    : Button(std::move(name), std::move(caption)), menu_(menu) {}

// Drawn by the program: its caption and a small arrow that shows a menu opens under it.
HWND DropDownButton::createWindow(HWND parentWindow) {
    return createChild("BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0, parentWindow);
}

bool DropDownButton::handleDrawItem(DRAWITEMSTRUCT* draw) {
    RECT area = draw->rcItem;
    const bool pushed = (draw->itemState & ODS_SELECTED) != 0;
    const bool disabled = (draw->itemState & ODS_DISABLED) != 0;
    DrawFrameControl(draw->hDC, &area, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    SetBkMode(draw->hDC, TRANSPARENT);
    SetTextColor(draw->hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    HGDIOBJ oldFont = SelectObject(draw->hDC, defaultFont());
    // A button without a caption is all arrow. Sizes are layout pixels, scaled
    // with the screen as the rest of the window is.
    const int width = area.right - area.left;
    // With Scale at 1:1, a button 100 wide gives 10 to the arrow and 90 to the text, one 20 wide
    // with a caption has no arrow, and one 20 wide without a caption shows just a centred arrow.
    const bool arrowOnly = caption_.empty() && width < Scale(30);
    const int arrowWidth = arrowOnly || width >= Scale(30) ? Scale(10) : 0;
    RECT text = area;
    text.right -= arrowWidth;
    if (pushed) OffsetRect(&text, 1, 1);
    const std::wstring caption = Widen(caption_);
    DrawTextW(draw->hDC, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(draw->hDC, oldFont);
    if (arrowWidth) {
        const int cx = (arrowOnly ? (area.left + area.right) / 2 : area.right - Scale(9)) + (pushed ? 1 : 0);
        const int cy = (area.top + area.bottom) / 2 + (pushed ? 1 : 0);
        const int half = Scale(3);
        // A triangle pointing down: at 1:1 its corners are (cx - 3, cy - 1), (cx + 3, cy - 1) and
        // (cx, cy + 2).
        const POINT arrow[3] = {{cx - half, cy - Scale(1)}, {cx + half, cy - Scale(1)}, {cx, cy - Scale(1) + half}};
        // A system colour brush belongs to Windows and must not be deleted.
        HBRUSH brush = GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        HGDIOBJ oldBrush = SelectObject(draw->hDC, brush);
        HGDIOBJ oldPen = SelectObject(draw->hDC, GetStockObject(NULL_PEN));
        Polygon(draw->hDC, arrow, 3);
        SelectObject(draw->hDC, oldPen);
        SelectObject(draw->hDC, oldBrush);
    }
    if (draw->itemState & ODS_FOCUS) {
        InflateRect(&area, -3, -3);
        DrawFocusRect(draw->hDC, &area);
    }
    return true;
}

// Keys that an owner-drawn button does not take itself: Enter opens the menu
// as Space does, and so do F4 and Alt+Down, as on a drop-down list. Enter is
// claimed from the window's dialog keys, which would otherwise take it.
void DropDownButton::afterCreate() {
    // The base call keeps the mouse events working; KeyProc takes its own id, 2, beside
    // MouseProc's 1.
    Button::afterCreate();
    SetWindowSubclass(handle_, KeyProc, 2, 0);
}

LRESULT CALLBACK DropDownButton::KeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR) {
    switch (message) {
    case WM_GETDLGCODE: {
        // This is null when the question is not about one message. Only Enter is claimed, so Tab
        // and the arrow keys still move the focus.
        const auto* keyMessage = reinterpret_cast<const MSG*>(lParam);
        const LRESULT code = DefSubclassProc(window, message, wParam, lParam);
        if (keyMessage && keyMessage->message == WM_KEYDOWN && keyMessage->wParam == VK_RETURN)
            return code | DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if ((wParam == VK_RETURN && message == WM_KEYDOWN) || wParam == VK_F4 ||
            (wParam == VK_DOWN && message == WM_SYSKEYDOWN)) {
            // Sends the parent what a mouse click would send, so that a key takes the same way as
            // a click.
            SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                         reinterpret_cast<LPARAM>(window));
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, KeyProc, 2);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

bool DropDownButton::handleCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    // The menu comes before OnClick, at the button's lower left corner in screen coordinates; with
    // no menu this is a plain click.
    if (menu_ && handle_) {
        RECT area;
        GetWindowRect(handle_, &area);
        menu_->popup(area.left, area.bottom, GetAncestor(handle_, GA_ROOT));
    }
    click();
    return true;
}

}  // namespace ui
