#include "ui/buttons.h"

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

// ---- Toggle ------------------------------------------------------------

Toggle::Toggle(std::string name, std::string caption, Look look) : Control(std::move(name)), look_(look) {
    caption_ = std::move(caption);
}

HWND Toggle::createWindow(HWND parentWindow) {
    // Not an automatic check box: the state changes here, by the group rules.
    const DWORD style = BS_CHECKBOX | WS_TABSTOP | (look_ == Look::PushButton ? BS_PUSHLIKE : 0);
    return createChild("BUTTON", style, 0, parentWindow);
}

void Toggle::afterCreate() { mirrorState(); }

void Toggle::mirrorState() {
    if (handle_) SendMessageA(handle_, BM_SETCHECK, down_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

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
    if (group_ == 0)
        setDown(!down_);
    else if (!down_)
        setDown(true);
    else if (allowAllUp_)
        setDown(false);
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

bool DropDownButton::handleCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    if (menu_ && handle_) {
        RECT area;
        GetWindowRect(handle_, &area);
        menu_->popup(area.left, area.bottom, GetAncestor(handle_, GA_ROOT));
    }
    click();
    return true;
}

}  // namespace ui
