// Keeps a Wine session's desktop up: one hidden window, kept until the
// session ends (tests/wine_session.sh starts it, and the session's end ends
// it). On Windows a desktop is always there; under Wine its process
// (explorer.exe) closes about a second after the last program with a window
// has gone, and the next program then waits while a new one starts. A batch
// of programs started one after another (the tests, the benchmarks) would
// otherwise pay that, and now and then much more when a start meets a desktop
// that is just closing.
//
//   desktop_keeper.exe [READY_FILE]
//
// READY_FILE is made once the window exists, and with it the desktop, so
// that the session's first program never races the desktop's start.

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = instance;
    type.lpszClassName = L"DesktopKeeper";
    if (!RegisterClassW(&type)) return 1;
    // Never shown: a window of its own is what ties the program to the desktop.
    if (!CreateWindowExW(0, type.lpszClassName, L"Desktop keeper", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                         instance, nullptr))
        return 1;
    if (arguments && *arguments) CloseHandle(CreateFileA(arguments, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
