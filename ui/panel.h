#pragma once
// Containers: a plain panel (also a group box, a tool bar or a page) and the
// top-level form. Their window hands the notifications of child controls back
// to the child objects.

#include <functional>
#include <memory>

#include "ui/control.h"

namespace ui {

class Panel : public Control {
public:
    explicit Panel(std::string name);

    // Draws a titled frame around the panel's children.
    void setGroupBox(bool groupBox) { groupBox_ = groupBox; }
    // Draws a raised edge around the panel.
    void setBevel(bool bevel) { bevel_ = bevel; }

    std::function<void()> OnDblClick;

    // The window procedure of every panel and form window.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    HWND createWindow(HWND parentWindow) override;
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    static const char* registerClass(const char* name);

private:
    void paint();
    bool groupBox_ = false;
    bool bevel_ = false;
};

}  // namespace ui
