#pragma once
// A dialog form shown modally: fixed dialog border, its own message loop while
// it is open (the owner is disabled meanwhile), and key preview: the form sees
// every key before the focused control. It is hidden, not destroyed, when it
// closes, so its controls keep their contents between uses.

#include <functional>

#include "ui/form.h"

namespace ui {

class ModalForm : public Form {
public:
    explicit ModalForm(std::string name);

    // Sets the outer size from the wanted client size of the dialog border.
    void setDialogClientSize(int width, int height);

    // Shows the form and returns when it closes, with its result (IDOK, IDCANCEL, ...).
    int showModal(HWND owner);
    // Closes the modal form with a result; a no-op when it is not shown.
    void endModal(int result);
    bool isModal() const { return modal_; }

    // Key preview: a key going down or a character typed anywhere in the form.
    // Setting handled keeps it from the focused control.
    std::function<void(int key, bool& handled)> OnKeyDown;
    std::function<void(char key, bool& handled)> OnKeyPress;
    // The form became the active window.
    std::function<void()> OnActivate;

protected:
    HWND createWindow(HWND parentWindow) override;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    static constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    static constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

private:
    // True when the preview consumed the message.
    bool previewKey(const MSG& message);
    bool modal_ = false;
    int result_ = 0;
};

}  // namespace ui
