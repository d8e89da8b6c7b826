/*
 * Runs the program's message loop and turns window messages into calls on the application object
 * and its forms. The single application object keeps an unseen window for the task bar, the main
 * form's handle and a list of watched handles; the loop drains the message queue, runs one
 * signalled callback, and sleeps only when neither has work. A form creates its own top-level
 * window and passes minimizing and activation on to that object. Closing the main form posts the
 * quit message, which ends the loop. A form has to be marked as main before it is shown, because
 * the window's owner is chosen at creation.
 */
#include "ui/form.h"

#include <algorithm>

#include <commctrl.h>

#include "ui/widgets.h"
#include "ui/window_text.h"

namespace ui {

// ---- Application -------------------------------------------------------

Application& Application::instance() {
    static Application application;
    return application;
}

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Application& application = instance();
    // Nothing may unwind into the system's code that called us.
    try {
    switch (message) {
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing: 0xF023 becomes 0xF020, which is SC_MINIMIZE.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            application.minimize();
            return 0;
        case SC_RESTORE:
            application.restore();
            return 0;
        case SC_CLOSE:
            // Closing the task-bar entry closes the main window.
            if (HWND owned = GetWindow(window, GW_ENABLEDPOPUP)) PostMessageW(owned, WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
        }
        break;
    case WM_ACTIVATEAPP:
        // Top-level windows of the program each get this message, forms included; activated()
        // compares with the stored state, so one switch raises one event.
        application.activated(wParam != 0);
        break;
    default:
        break;
    }
    } catch (...) {
        OutputDebugStringW(L"ui: an application message handler failed\n");
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND Application::handle() {
    // Created on first request and kept, so the class is registered along with it. A title set
    // earlier waits in title_ and is used here.
    if (!handle_) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        windowClass.lpszClassName = L"UiApplication";
        RegisterClassExW(&windowClass);
        // A captioned window of no size: the task bar shows its title, nothing else of it is seen.
        handle_ = CreateWindowExW(0, L"UiApplication", Widen(title_).c_str(),
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    return handle_;
}

void Application::setTitle(const std::string& title) {
    title_ = title;
    if (handle_) SetWindowTextUtf8(handle_, title_);
}

void Application::minimize() {
    if (minimized_) return;
    // Set before the handlers run, so an OnMinimize that calls minimize() again returns at once.
    minimized_ = true;
    if (handle_) ShowWindow(handle_, SW_MINIMIZE);
    if (mainWindow_ && IsWindow(mainWindow_)) ShowWindow(mainWindow_, SW_HIDE);
    if (OnMinimize) OnMinimize();
}

void Application::restore() {
    if (!minimized_) return;
    minimized_ = false;
    if (handle_) ShowWindow(handle_, SW_RESTORE);
    if (mainWindow_ && IsWindow(mainWindow_)) {
        ShowWindow(mainWindow_, SW_SHOW);
        SetForegroundWindow(mainWindow_);
    }
    if (OnRestore) OnRestore();
}

void Application::activated(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active && OnActivate) OnActivate();
    if (!active && OnDeactivate) OnDeactivate();
}

void Application::watch(HANDLE handle, std::function<void()> callback) {
    if (!handle) return;
    // Watching a handle again replaces its callback, so a handle has at most one entry in the
    // list.
    unwatch(handle);
    watched_.push_back({handle, std::move(callback)});
}

void Application::unwatch(HANDLE handle) {
    std::erase_if(watched_, [handle](const Watched& entry) { return entry.handle == handle; });
}

void Application::runCallback(std::function<void()>& callback) {
    // Nothing may unwind out of the message loop.
    try {
        if (callback) callback();
    } catch (...) {
        OutputDebugStringW(L"ui: a watched-handle handler failed\n");
    }
}

bool Application::runSignalled() {
    if (watched_.empty()) return false;
    std::vector<HANDLE> handles;
    for (const Watched& entry : watched_) handles.push_back(entry.handle);
    // One wait takes at most 64 handles. Entries beyond that get their turn as earlier ones are
    // removed.
    const DWORD count = static_cast<DWORD>(std::min<size_t>(handles.size(), MAXIMUM_WAIT_OBJECTS));
    const DWORD result = WaitForMultipleObjects(count, handles.data(), FALSE, 0);
    // The zero timeout makes this a poll. With count at most 64, a timeout (258), an abandoned
    // mutex (128 and up) and a failed wait (0xFFFFFFFF) all land here and count as nothing
    // signalled.
    if (result >= WAIT_OBJECT_0 + count) return false;
    // Removed before its callback runs, which may watch new handles.
    std::function<void()> callback = std::move(watched_[result - WAIT_OBJECT_0].callback);
    watched_.erase(watched_.begin() + (result - WAIT_OBJECT_0));
    runCallback(callback);
    return true;
}

void Application::processMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The quit was taken off the queue by a nested loop, so it is posted again for the
            // outer run() to find. Watched callbacks are not run in this case.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Repeats until no handle is signalled, so a callback that watches an already signalled handle
    // has that one run in the same call.
    while (runSignalled()) {
    }
}

void Application::waitForWork(DWORD timeoutMs) {
    std::vector<HANDLE> handles;
    for (const Watched& entry : watched_) handles.push_back(entry.handle);
    // The message queue takes one of the 64 wait slots, which leaves 63 for handles.
    const DWORD count = static_cast<DWORD>(std::min<size_t>(handles.size(), MAXIMUM_WAIT_OBJECTS - 1));
    // MWMO_INPUTAVAILABLE also returns for input that is already queued but was seen by an earlier
    // peek; without it the wait could sleep on such a message.
    MsgWaitForMultipleObjectsEx(count, handles.data(), timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

namespace {

// Ctrl+Tab and Ctrl+Shift+Tab switch the pages of the window's page control,
// wherever the focus is in it.
bool SwitchPages(HWND top, const MSG& message) {
    // GetKeyState is negative while a key is down, so zero or more means Ctrl is not held.
    if (!top || message.message != WM_KEYDOWN || message.wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0)
        return false;
    // Looks only at direct children of the top window and takes the first tab control. If that
    // yields no PageControl, the key goes on to the normal handling.
    HWND tabs = FindWindowExW(top, nullptr, WC_TABCONTROLW, nullptr);
    auto* pages = dynamic_cast<PageControl*>(Control::fromHandle(tabs));
    if (!pages) return false;
    pages->selectNextPage(GetKeyState(VK_SHIFT) < 0);
    return true;
}

}  // namespace

bool Application::dispatch(MSG& message) {
    if (message.message == WM_QUIT) return false;
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    if (SwitchPages(top, message)) return true;
    // IsDialogMessageW translates and dispatches what it accepts, so such a message must not be
    // dispatched again below. A thread message has no window, hence no top, and skips both key
    // steps.
    if (top && IsDialogMessageW(top, &message)) return true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

void Application::run() {
    // Wakes for messages and for watched handles alike, so a child process's
    // end is handled the moment it happens. The queue is looked at again after
    // every callback: one may have posted the quit, which does not end a wait.
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            if (!dispatch(message)) return;
        if (runSignalled()) continue;
        waitForWork(INFINITE);
    }
}

// ---- Form --------------------------------------------------------------

Form::Form(std::string name) : Panel(std::move(name)) { visible_ = false; }

Form::~Form() {
    // The application forgets the handle before the window goes, so a later minimize or restore
    // does not act on it.
    if (mainForm_) Application::instance().setMainWindow(nullptr);
    destroyHandle();
    // Children are destroyed before their owner list goes away.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) it->reset();
}

void Form::setClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    // The frame is added around a client area at 0,0, so left and top come out negative and the
    // outer size is the difference: with 3-pixel side borders, a 600-pixel client gives -3 to 603,
    // a width of 606. The style must be the one createWindow uses, or the client area would miss
    // the wanted size.
    RECT outer{0, 0, Scale(width), Scale(height)};
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    setBounds(left_, top_, outer.right - outer.left, outer.bottom - outer.top);
}

HWND Form::createWindow(HWND) {
    const char* className = registerClass("UiForm");
    // Asking for the handle creates the application window if need be, so the owner exists before
    // the main form does.
    HWND owner = mainForm_ ? Application::instance().handle() : nullptr;
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, Widen(className).c_str(), Widen(caption_).c_str(), kStyle, left_, top_, width_,
                                  height_, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), FALSE);
    return window;
}

void Form::show() {
    createHandle();
    visible_ = true;
    if (handle_) {
        // The main form is owned by the application window, which stands for
        // the program on the task bar under the application title.
        if (mainForm_) {
            ShowWindow(Application::instance().handle(), SW_SHOWNOACTIVATE);
            Application::instance().setMainWindow(handle_);
        }
        ShowWindow(handle_, SW_SHOW);
        UpdateWindow(handle_);
    }
}

void Form::bringToFront() {
    if (handle_) SetForegroundWindow(handle_);
}

void Form::close() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    if (!canClose) return;
    // Both handlers run while the window still exists, and also when it was never created. A
    // refusal in OnCloseQuery skips them and leaves everything as it was.
    if (OnClose) OnClose();
    if (OnDestroy) OnDestroy();
    if (handle_) {
        const bool quit = mainForm_;
        if (mainForm_) Application::instance().setMainWindow(nullptr);
        destroyHandle();
        // Only the main form ends the program: run() meets the quit message on its next look at
        // the queue and returns.
        if (quit) PostQuitMessage(0);
    }
}

void Form::readBounds() {
    RECT outer;
    GetWindowRect(handle_, &outer);
    // Stored directly instead of through setBounds, since the window has already moved. These are
    // outer screen pixels, the same units createWindow passes on.
    left_ = outer.left;
    top_ = outer.top;
    width_ = outer.right - outer.left;
    height_ = outer.bottom - outer.top;
}

LRESULT Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        close();
        return 0;
    case WM_SYSCOMMAND:
        // Minimizing the main form minimizes the whole application through its task-bar window,
        // and the form itself is hidden. Other forms fall through to the default handling.
        if (mainForm_ && (wParam & 0xFFF0) == SC_MINIMIZE) {
            Application::instance().minimize();
            return 0;
        }
        break;
    case WM_ACTIVATEAPP:
        Application::instance().activated(wParam != 0);
        break;
    case WM_MOVE:
    case WM_SIZE:
        readBounds();
        break;
    default:
        break;
    }
    return Panel::handleMessage(message, wParam, lParam);
}

}  // namespace ui
