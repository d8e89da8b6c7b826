/*
 * Holds what the controls share: position, caption, visible and enabled state live in the object
 * and are copied to the native window once there is one. Controls form a tree of plain pointers
 * that own nothing. createHandle builds windows from the parent down, and destroyHandle takes a
 * whole branch with it. A window property leads from a window handle back to its control.
 */
#include "ui/control.h"

#include <algorithm>

#include "ui/window_text.h"

namespace ui {

namespace {
const wchar_t* const kControlProperty = L"UiControl";

int ScreenDpi() {
    // Read once and kept for the life of the process; 96, meaning no scaling, stands in when the
    // screen gives no usable value.
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(nullptr, screen);
        return value > 0 ? value : 96;
    }();
    return dpi;
}
}  // namespace

// MulDiv rounds to the nearest pixel: at 120 DPI, 11 layout pixels are 13.75 and become 14.
int Scale(int layoutPixels) { return MulDiv(layoutPixels, ScreenDpi(), 96); }

Control::Control(std::string name) : name_(std::move(name)) {}

Control::~Control() {
    // The window goes first, while the children are still linked, so that they drop their handles
    // too. The children themselves are not deleted, only left without a parent.
    destroyHandle();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (Control* child : children_) child->parent_ = nullptr;
}

void Control::setParent(Control* parent) {
    if (parent_ == parent) return;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        // A control added to a parent that is already on screen gets its window at once.
        if (parent_->handle_ && !handle_) createHandle();
    }
}

void Control::setBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (handle_) {
        const RECT bounds = windowBounds();
        MoveWindow(handle_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
    }
}

RECT Control::windowBounds() const {
    // A control without a parent is placed in unscaled pixels. For children at 120 DPI, a control
    // at 10 with width 10 runs from 13 to 25, exactly where a neighbour at 20 begins; scaling the
    // width by itself would give 13 and overlap by one pixel.
    if (!parent_) return RECT{left_, top_, left_ + width_, top_ + height_};
    // Edges are scaled rather than sizes, so that neighbours stay flush.
    return RECT{Scale(left_), Scale(top_), Scale(left_ + width_), Scale(top_ + height_)};
}

void Control::setVisible(bool visible) {
    visible_ = visible;
    if (handle_) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void Control::setEnabled(bool enabled) {
    // Each job's start enables the run buttons again: a call that changes
    // nothing costs the window system nothing.
    if (handle_ && enabled == enabled_) return;
    enabled_ = enabled;
    if (handle_) EnableWindow(handle_, enabled ? TRUE : FALSE);
}

void Control::setCaption(const std::string& caption) {
    caption_ = caption;
    if (handle_) SetWindowTextUtf8(handle_, caption_);
}

HWND Control::createChild(const char* className, DWORD style, DWORD exStyle, HWND parentWindow) {
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    if (visible_) style |= WS_VISIBLE;
    if (!enabled_) style |= WS_DISABLED;
    const RECT bounds = windowBounds();
    HWND window = CreateWindowExW(exStyle, Widen(className).c_str(), Widen(caption_).c_str(), style, bounds.left, bounds.top,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top, parentWindow, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // A new window starts with the system font. No redraw is requested here.
    if (window) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
    return window;
}

void Control::createHandle() {
    // Calling this again is harmless for an existing window and still reaches the children, so
    // those without a window get one.
    if (!handle_) {
        HWND parentWindow = parent_ ? parent_->childParentWindow() : nullptr;
        if (parent_ && !parentWindow) return;  // the parent has no window yet
        handle_ = createWindow(parentWindow);
        if (!handle_) return;
        // The property is set before afterCreate, so fromHandle already finds the control for
        // messages sent from there. During createWindow itself it does not.
        SetPropW(handle_, kControlProperty, this);
        afterCreate();
    }
    for (Control* child : children_) child->createHandle();
}

void Control::destroyHandle() {
    if (!handle_) return;
    // Windows destroys child windows together with their parent, so the children's handles are
    // cleared first and none is left pointing at a dead window.
    for (Control* child : children_) child->forgetHandle();  // destroyed with this window
    HWND window = handle_;
    // Cleared before DestroyWindow, so code reached by the messages it sends sees a control
    // without a window.
    handle_ = nullptr;
    RemovePropW(window, kControlProperty);
    DestroyWindow(window);
}

void Control::forgetHandle() {
    for (Control* child : children_) child->forgetHandle();
    handle_ = nullptr;
}

void Control::setFocus() {
    if (handle_) SetFocus(handle_);
}

void Control::repaint() {
    if (handle_) {
        InvalidateRect(handle_, nullptr, TRUE);
        // Paints now instead of when the message queue runs empty, so progress shows even during
        // long work.
        UpdateWindow(handle_);
    }
}

Control* Control::fromHandle(HWND window) {
    // A window that carries no such property gives null, so callers must check the result.
    return window ? static_cast<Control*>(GetPropW(window, kControlProperty)) : nullptr;
}

HFONT Control::defaultFont() {
    // One font is created on first use and shared by all callers, so none of them may delete it.
    // The negative height asks for character height rather than line height: -11 at 96 DPI, -14 at
    // 120.
    static HFONT font = CreateFontW(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
    return font;
}

}  // namespace ui
