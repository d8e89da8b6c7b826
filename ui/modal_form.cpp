#include "ui/modal_form.h"

#include "utils/utf8.h"

namespace ui {

ModalForm::ModalForm(std::string name) : Form(std::move(name)) {}

void ModalForm::setDialogClientSize(int width, int height) {
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, kDialogStyle, FALSE, kDialogExStyle);
    setBounds(left_, top_, outer.right - outer.left, outer.bottom - outer.top);
}

HWND ModalForm::createWindow(HWND) {
    const char* className = registerClass("UiDialog");
    HWND window = CreateWindowExW(kDialogExStyle, Widen(className).c_str(), Widen(caption_).c_str(), kDialogStyle, left_, top_, width_,
                                  height_, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
    return window;
}

namespace {

// A dropped-down combo box keeps Enter and Escape for its list.
bool InDroppedComboBox(HWND focus) {
    for (HWND window = focus; window; window = GetParent(window)) {
        wchar_t className[16] = {};
        GetClassNameW(window, className, sizeof className / sizeof className[0]);
        if (lstrcmpiW(className, L"COMBOBOX") == 0) return SendMessageW(window, CB_GETDROPPEDSTATE, 0, 0) != 0;
    }
    return false;
}

}  // namespace

bool ModalForm::previewKey(const MSG& message) {
    if (message.hwnd != handle_ && !IsChild(handle_, message.hwnd)) return false;
    bool handled = false;
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        if (OnKeyDown) OnKeyDown(static_cast<int>(message.wParam), handled);
        // The dialog keys never become characters (the dialog handling takes them), so
        // the character handler hears of Enter and Escape here.
        const bool dialogKey = message.wParam == VK_RETURN || message.wParam == VK_ESCAPE;
        if (!handled && dialogKey && message.message == WM_KEYDOWN && OnKeyPress && !InDroppedComboBox(message.hwnd)) {
            const char key = message.wParam == VK_RETURN ? '\r' : '\x1b';
            OnKeyPress(key, handled);
        }
    } else if (message.message == WM_CHAR) {
        if (OnKeyPress) OnKeyPress(static_cast<char>(message.wParam), handled);
    }
    return handled;
}

int ModalForm::showModal(HWND owner) {
    if (modal_) return IDCANCEL;
    createHandle();
    if (!handle_) return IDCANCEL;
    // Owned by the window it was opened from: stays above it, has no task-bar entry of its own.
    SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    MoveWindow(handle_, left_, top_, width_, height_, FALSE);
    modal_ = true;
    result_ = IDCANCEL;
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    visible_ = true;
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
    MSG message;
    while (modal_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: leave the quit message to the main loop.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            modal_ = false;
            break;
        }
        if (previewKey(message)) continue;
        if (handle_ && IsDialogMessageW(handle_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    visible_ = false;
    if (handle_) ShowWindow(handle_, SW_HIDE);
    if (owner) SetActiveWindow(owner);
    return result_;
}

void ModalForm::endModal(int result) {
    if (!modal_) return;
    result_ = result;
    modal_ = false;
    // Wakes the loop when this runs outside it (a timer, a test).
    if (handle_) PostMessageW(handle_, WM_NULL, 0, 0);
}

LRESULT ModalForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        endModal(IDCANCEL);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && OnActivate) OnActivate();
        break;
    default:
        break;
    }
    return Form::handleMessage(message, wParam, lParam);
}

}  // namespace ui
