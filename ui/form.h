#pragma once
// Top-level windows and the application object.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/panel.h"

namespace ui {

// The application: its title (shown on the task bar, apart from the main
// window's caption), its minimize/restore/activate events and the message loop.
class Application {
public:
    static Application& instance();

    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }

    // The hidden window that owns the main form and stands for the program on the task bar.
    HWND handle();

    void minimize();
    void restore();
    bool minimized() const { return minimized_; }

    // Dispatches every pending message and runs the callbacks of the watched
    // handles that are signalled, then returns.
    void processMessages();
    // Sleeps until a message arrives or a watched handle is signalled, or the
    // timeout passes; does not dispatch. Nested waits use it with processMessages.
    void waitForWork(DWORD timeoutMs = INFINITE);
    // Runs the message loop until the main form closes.
    void run();
    // Dispatches one message as the loop does, with the dialog keys and the
    // page switch (Ctrl+Tab); false for WM_QUIT.
    bool dispatch(MSG& message);

    // Watched handles (a child process, ...): the loop runs the callback once
    // as soon as the handle is signalled, removing the handle first. A handle
    // must be unwatched before it is closed.
    void watch(HANDLE handle, std::function<void()> callback);
    void unwatch(HANDLE handle);

    // The main form, hidden and shown with the minimize and restore (Windows
    // hides the owned windows of a minimized owner by itself; Wine does not).
    void setMainWindow(HWND window) { mainWindow_ = window; }

    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;

    // Called by forms when the application gains or loses the activation.
    void activated(bool active);

private:
    struct Watched {
        HANDLE handle;
        std::function<void()> callback;
    };
    Application() = default;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the callback of the first signalled watched handle; false when none is.
    bool runSignalled();
    void runCallback(std::function<void()>& callback);
    std::vector<Watched> watched_;
    std::string title_;
    HWND handle_ = nullptr;
    HWND mainWindow_ = nullptr;
    bool minimized_ = false;
    bool active_ = false;
};

// A top-level window. It owns the components created through make().
class Form : public Panel {
public:
    explicit Form(std::string name);
    ~Form() override;

    template <class T, class... Args>
    T* make(Control* parent, Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        owned_.push_back(std::move(component));
        if (parent) raw->setParent(parent);
        return raw;
    }
    // Components without a place on screen (menus, timers, image lists).
    template <class T, class... Args>
    T* own(Args&&... args) {
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        others_.push_back(std::move(component));
        return raw;
    }

    // Sets the outer size, in screen pixels, from the wanted client size in layout pixels.
    void setClientSize(int width, int height);
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    void setMainForm(bool mainForm) { mainForm_ = mainForm; }

    void show();
    void bringToFront();
    // Asks OnCloseQuery, then OnClose, then destroys the window.
    void close();

    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnClose;
    std::function<void()> OnDestroy;

protected:
    HWND createWindow(HWND parentWindow) override;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

private:
    void readBounds();
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<std::shared_ptr<void>> others_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    bool mainForm_ = false;
};

}  // namespace ui
