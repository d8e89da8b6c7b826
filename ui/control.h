#pragma once
// Base of the component layer. A control holds its properties and events as a
// plain C++ object; once its window is created it mirrors every property onto a
// standard Windows control, so the program works (and is testable) with or
// without windows.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace ui {

// The layout is written in pixels of a 96-DPI screen. Scale turns such a size or
// position into pixels of this screen (the system DPI: the programs declare
// themselves system-DPI aware); it is applied where geometry reaches a window.
int Scale(int layoutPixels);

class Control {
public:
    explicit Control(std::string name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }

    // Geometry, relative to the parent's client area, in layout pixels; a
    // window without parent (a form) is placed in screen pixels.
    void setBounds(int left, int top, int width, int height);
    void setLeft(int left) { setBounds(left, top_, width_, height_); }
    void setTop(int top) { setBounds(left_, top, width_, height_); }
    void setWidth(int width) { setBounds(left_, top_, width, height_); }
    void setHeight(int height) { setBounds(left_, top_, width_, height); }
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void setVisible(bool visible);
    bool visible() const { return visible_; }
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    virtual void setCaption(const std::string& caption);
    const std::string& caption() const { return caption_; }

    Control* parent() const { return parent_; }
    const std::vector<Control*>& children() const { return children_; }
    // Puts this control into a container; the container does not own it.
    void setParent(Control* parent);

    HWND handle() const { return handle_; }
    // Creates the window of this control and of all its children.
    void createHandle();
    void destroyHandle();
    void setFocus();
    void repaint();

    static Control* fromHandle(HWND window);
    static HFONT defaultFont();

    // Called by the container window for notifications of this control.
    virtual bool handleCommand(WORD code) { (void)code; return false; }
    virtual bool handleNotify(NMHDR* header, LRESULT& result) { (void)header; (void)result; return false; }
    virtual bool handleDrawItem(DRAWITEMSTRUCT* draw) { (void)draw; return false; }
    // The colours of a control that does not draw in the standard ones
    // (WM_CTLCOLOR...): sets them into the DC and returns the background's
    // brush; null for the standard colours.
    virtual HBRUSH handleColor(HDC dc) { (void)dc; return nullptr; }

protected:
    // Creates the standard control under the parent's window and returns it.
    virtual HWND createWindow(HWND parentWindow) = 0;
    // The window that children are created in (a page control's pages differ).
    virtual HWND childParentWindow() const { return handle_; }
    HWND createChild(const char* className, DWORD style, DWORD exStyle, HWND parentWindow);
    // The bounds as the window gets them: scaled for a child, as they are for a top-level window.
    RECT windowBounds() const;
    virtual void afterCreate() {}
    void forgetHandle();

    std::string name_;
    std::string caption_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    Control* parent_ = nullptr;
    std::vector<Control*> children_;
    HWND handle_ = nullptr;
};

}  // namespace ui
