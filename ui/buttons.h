#pragma once
// Buttons: a plain push button, a two-state toggle (with exclusive groups, as
// tool-bar buttons, check boxes and radio buttons use them) and a drop-down
// button that opens a pop-up menu under itself.

#include <functional>

#include "ui/control.h"

namespace ui {

class PopupMenu;

enum class MouseButton { Left, Right, Middle };

class Button : public Control {
public:
    explicit Button(std::string name, std::string caption = {});
    // Runs the click event as a click on the button would (only when enabled).
    void click();
    std::function<void()> OnClick;

    // A mouse button pressed on the button, and released after such a press
    // (also outside the button); keys holds the MK_ flags of that moment.
    // The calls run the events as the mouse would (only when enabled). Set the
    // events before the button's window is created: only then is it watched.
    void mouseDown(MouseButton button, WPARAM keys);
    void mouseUp(MouseButton button, WPARAM keys);
    std::function<void(MouseButton, WPARAM keys)> OnMouseDown;
    std::function<void(MouseButton, WPARAM keys)> OnMouseUp;

    bool handleCommand(WORD code) override;

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    static LRESULT CALLBACK MouseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self);
};

class Toggle : public Control {
public:
    // RadioButton: for the toggles of a group without allowAllUp, one of which is always down.
    enum class Look { CheckBox, PushButton, RadioButton };
    Toggle(std::string name, std::string caption = {}, Look look = Look::CheckBox);

    bool down() const { return down_; }
    // Setting a toggle down releases the other toggles of its group (same parent, same index).
    void setDown(bool down);
    // Group 0: a toggle of its own. Other groups: at most one toggle down; with
    // allowAllUp a click on the down toggle releases it.
    void setGroup(int groupIndex, bool allowAllUp) { group_ = groupIndex; allowAllUp_ = allowAllUp; }
    int group() const { return group_; }

    // A user click: changes the state as described, then runs OnClick.
    void click();
    std::function<void()> OnClick;

    bool handleCommand(WORD code) override;

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    void mirrorState();
    Look look_;
    bool down_ = false;
    int group_ = 0;
    bool allowAllUp_ = true;
};

class DropDownButton : public Button {
public:
    DropDownButton(std::string name, std::string caption = {}, PopupMenu* menu = nullptr);
    void setMenu(PopupMenu* menu) { menu_ = menu; }
    PopupMenu* menu() const { return menu_; }

    bool handleCommand(WORD code) override;
    bool handleDrawItem(DRAWITEMSTRUCT* draw) override;

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    static LRESULT CALLBACK KeyProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    PopupMenu* menu_;
};

}  // namespace ui
