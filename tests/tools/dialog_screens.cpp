// Takes pictures of quillet's settings dialogs as the screen shows them
// (scripts/screens.sh turns them into PNG files):
//
//   dialog_screens FOLDER
//
// writes FOLDER\tags-dialog.bmp (the "Tags" dialog with a job of a long
// path selected), FOLDER\tags-dialog-refused.bmp (the same with a refused
// output pattern) and FOLDER\check-dialog.bmp ("MP3 check"). Each dialog is
// shown without its modal loop, drawn, and copied from the screen.

#include <windows.h>

#include <cstdio>
#include <string>

#include "programs/quillet/quillet_profile.h"
#include "tests/support/jobs.h"
#include "window/check_form.h"
#include "window/main_window.h"
#include "window/tag_sources_form.h"

namespace {

// The form's outer rectangle, copied from the screen into a 24-bit BMP file.
bool SaveFormPicture(ui::Form& form, const std::wstring& path) {
    // The picture is read off the screen, so anything lying over the form would be in it. The form
    // is therefore moved near the top left corner at its own size, shown and brought forward
    // before the copy.
    form.setBounds(24, 24, form.width(), form.height());
    ShowWindow(form.handle(), SW_SHOW);
    SetForegroundWindow(form.handle());
    // RDW_UPDATENOW has the frame, the form and its child controls painted before the call
    // returns. The message loop then handles what is still queued, and GdiFlush pushes out batched
    // drawing, so that the copy doesn't catch a half-drawn form.
    RedrawWindow(form.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ui::Application::instance().processMessages();
    GdiFlush();

    RECT bounds;
    GetWindowRect(form.handle(), &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // This header serves twice: it lays out the bitmap in memory and is then written to the file
    // as it stands, so both agree on size and row order.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files keep their rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixels lie in memory that `bits` points to and that belongs to the bitmap, so they must
    // be written out before DeleteObject.
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY);
    // GDI may still hold the copy in its batch, and WriteFile reads the pixels without going
    // through GDI.
    GdiFlush();

    // Rows are padded to a multiple of four bytes: 401 pixels take 1203 bytes, stored as 1204.
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;  // "BM"
    // A 24-bit picture has no colour table, so the pixels follow the two headers directly, at 14 +
    // 40 = 54.
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + imageBytes;
    info.bmiHeader.biSizeImage = imageBytes;
    bool written = false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        written = WriteFile(file, &header, sizeof header, &done, nullptr) &&
                  WriteFile(file, &info.bmiHeader, sizeof info.bmiHeader, &done, nullptr) &&
                  WriteFile(file, bits, imageBytes, &done, nullptr);
        CloseHandle(file);
    }
    // A bitmap can't be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ShowWindow(form.handle(), SW_HIDE);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: dialog_screens FOLDER\n", stderr);
        return 1;
    }
    // The folder must exist already: CreateFileW makes no folders, so with a missing one no
    // picture is written and the exit code is 2.
    const std::wstring folder = Widen(argv[1]) + L"\\";
    ui::Timer::setLive(false);
    MainWindow window(QuilletProfile());
    window.IntakeTags.fromSources = true;
    window.IntakeTags.splitsImages = true;
    window.IntakeTags.fromNames = true;
    window.IntakeTags.namePattern = "%artist%\\%album%\\%track% %title%";
    window.OutputFolder->setText("D:\\Encoded music for the car and the kitchen\\");
    window.OutputPattern = "%albumartist%\\%album%\\[%disc%-]%track% - %title%";
    window.WritesId3v2 = true;
    window.ReplayGainMode = 2;
    window.ChecksMp3 = true;
    AddJob(window, "07 An Unusually Long Title For A Song That Goes On", JobState::Queued, [](TFileData& job) {
        job.Wave.Path = "C:\\Music\\Collections of many years\\The Complete Recordings in Chronological Order\\"
                        "Disc_Seventeen_The_Late_Sessions_Recorded_Live_At_The_Old_Town_Hall\\"
                        "07 An Unusually Long Title For A Song That Goes On.wav";
        job.Tag.Present = true;
        job.Tag.Artist = "The Orchestra of the Old Town Hall and Friends";
        job.Tag.Album = "The Complete Recordings in Chronological Order, Volume Seventeen";
        job.Tag.Title = "An Unusually Long Title For A Song That Goes On";
        TagDetails details;
        details.Track = 7;
        job.Tag.Details = details;
    });
    window.Batch.setSelected(0, true);

    bool written = true;
    {
        TTagSourcesForm tags(window);
        // The call stands left of `&&`, so later pictures are still taken after one has failed.
        written = SaveFormPicture(tags, folder + L"tags-dialog.bmp") && written;
        // The bracket opened before %disc% is never closed here, unlike in the pattern set above;
        // this makes it the refused one.
        tags.OutputPattern->setText("%albumartist%\\%album%\\[%disc%-%track% - %title%");
        tags.Changed();
        written = SaveFormPicture(tags, folder + L"tags-dialog-refused.bmp") && written;
    }
    {
        TCheckForm check(window);
        written = SaveFormPicture(check, folder + L"check-dialog.bmp") && written;
    }
    // 0 means that all three pictures were written, 2 that at least one was not; 1 is kept for
    // wrong usage.
    return written ? 0 : 2;
}
