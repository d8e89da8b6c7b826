#include "ui/panel.h"

#include "utils/utf8.h"

namespace ui {

Panel::Panel(std::string name) : Control(std::move(name)) {}

// Panels and forms share one window procedure; their classes differ only by name.
const char* Panel::registerClass(const char* name) {
    // Registers a class on first use only; later calls find it by name and return at once.
    const std::wstring wideName = Widen(name);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), wideName.c_str(), &existing)) return name;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Without CS_DBLCLKS the window would never receive WM_LBUTTONDBLCLK, and OnDblClick would
    // stay silent.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = wideName.c_str();
    RegisterClassExW(&windowClass);
    return name;
}

HWND Panel::createWindow(HWND parentWindow) {
    return createChild(registerClass("UiPanel"), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parentWindow);
}

LRESULT CALLBACK Panel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing may unwind into the system's code that called us.
    try {
        // A handle with no Panel object behind it gives null here, and its message goes to
        // DefWindowProcW.
        if (auto* panel = dynamic_cast<Panel*>(Control::fromHandle(window)))
            return panel->handleMessage(message, wParam, lParam);
    } catch (...) {
        OutputDebugStringW(L"ui: a window message handler failed\n");
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Panel::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam) {
            if (Control* child = Control::fromHandle(reinterpret_cast<HWND>(lParam));
                child && child->handleCommand(HIWORD(wParam)))
                return 0;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT result = 0;
        if (Control* child = Control::fromHandle(header->hwndFrom);
            child && child->handleNotify(header, result))
            return result;
        break;
    }
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (Control* child = Control::fromHandle(draw->hwndItem); child && child->handleDrawItem(draw)) return TRUE;
        break;
    }
    case WM_CTLCOLOREDIT:
        if (Control* child = Control::fromHandle(reinterpret_cast<HWND>(lParam)))
            if (HBRUSH brush = child->handleColor(reinterpret_cast<HDC>(wParam))) return reinterpret_cast<LRESULT>(brush);
        break;
    case WM_LBUTTONDBLCLK:
        if (OnDblClick) {
            OnDblClick();
            return 0;
        }
        break;
    case WM_PAINT:
        if (groupBox_ || bevel_) {
            paint();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

void Panel::paint() {
    PAINTSTRUCT paintStruct;
    HDC dc = BeginPaint(handle_, &paintStruct);
    RECT area;
    GetClientRect(handle_, &area);
    if (bevel_) DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
    if (groupBox_) {
        HGDIOBJ oldFont = SelectObject(dc, defaultFont());
        SIZE textSize{};
        const std::wstring caption = Widen(caption_);
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &textSize);
        RECT frame = area;
        // Lowers the top edge to the middle of the caption: text 16 pixels high puts it at 8.
        frame.top += textSize.cy / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        // The caption's place in layout pixels, scaled as its font is.
        RECT label{Scale(8), 0, Scale(8) + textSize.cx + Scale(4), textSize.cy};
        // Blanks the frame line behind the caption. Unscaled, a 40 pixel wide text clears 8 to 52
        // and is drawn from 10 to 50, leaving a 2 pixel gap on both sides.
        FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, Scale(10), 0, caption.c_str(), static_cast<int>(caption.size()));
        // The original font goes back before EndPaint releases the device context.
        SelectObject(dc, oldFont);
    }
    EndPaint(handle_, &paintStruct);
}

}  // namespace ui
