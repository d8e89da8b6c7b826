// The main window's own life: its component tree, compact mode, the close
// question and the application title.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "utils/seams.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/support/audio_files.h"
#include "tests/support/temp_folder.h"

namespace {

// Creates real main windows for both program profiles, calls their form handlers directly in place
// of user clicks, and reads the result back from the controls, the window's own geometry and
// Windows itself. Tests that need a window handle call FormCreate after the constructor; others
// look at what the constructor alone has built. The message box seam, the encoder's environment
// and the application title belong to the whole process, so a test sets what it depends on, and
// TearDown takes the hang variable and the seams back.
RECT WorkArea() {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// The window must have its handle by now, as GetWindowRect fills the rectangle from it. The result
// is in screen coordinates with caption and borders included, so it compares directly with the
// values given to setBounds.
RECT OuterRect(const MainWindow& window) {
    RECT outer;
    GetWindowRect(window.handle(), &outer);
    return outer;
}

class MainWindowTest : public ::testing::Test {
protected:
    // Child processes inherit the environment, and the message box lambda of a test refers to that
    // test's locals, so neither may outlive the test. A null value removes the variable
    // altogether.
    void TearDown() override {
        SetEnvironmentVariableA("TEST_ENCODER_HANG", nullptr);
        ResetSystemSeams();
    }
};

TEST_F(MainWindowTest, BothProgramsBuildTheirCaptionsAndClientAreas) {
    struct Case {
        const ProgramProfile& profile;
        const char* caption;
        int clientHeight;
        const char* encoderPath;
    };
    const Case cases[] = {{FendrelProfile(), "Fendrel 2.99c", 365, "BladeEnc.exe"},
                          {QuilletProfile(), "Quillet 0.99c", 402, "Lame.exe"}};
    for (const Case& c : cases) {
        MainWindow window(c.profile);
        window.FormCreate();
        char caption[64] = {};
        GetWindowTextA(window.handle(), caption, sizeof caption);
        EXPECT_STREQ(caption, c.caption);
        RECT client;
        GetClientRect(window.handle(), &client);
        EXPECT_EQ(client.right, 503);
        EXPECT_EQ(client.bottom, c.clientHeight);
        EXPECT_EQ(window.EncoderPath->caption(), c.encoderPath);
        EXPECT_TRUE(window.Encode->enabled());
        EXPECT_FALSE(window.Stop->enabled());
        EXPECT_FALSE(window.Pause->enabled());
        EXPECT_FALSE(window.IDButton->enabled());
        EXPECT_EQ(window.Selector->caption(), "batch");
        EXPECT_EQ(window.Main->activePage(), window.Files);
    }
}

TEST_F(MainWindowTest, EachProgramHasOnlyItsOwnOptionControls) {
    // No FormCreate here: the constructor alone makes the controls. A control the profile lacks is
    // a null pointer, so code common to both programs has to test it before use.
    MainWindow fendrel(FendrelProfile());
    EXPECT_NE(fendrel.PrivateBit, nullptr);
    EXPECT_NE(fendrel.Mp3PrioButton, nullptr);
    EXPECT_NE(fendrel.BEVersion, nullptr);
    EXPECT_EQ(fendrel.Mp3VBRButton, nullptr);
    EXPECT_EQ(fendrel.PsychoBit, nullptr);
    EXPECT_EQ(fendrel.OtherParam, nullptr);
    EXPECT_EQ(fendrel.Priority->caption(), "Lower");

    MainWindow quillet(QuilletProfile());
    EXPECT_EQ(quillet.PrivateBit, nullptr);
    EXPECT_EQ(quillet.Mp3PrioButton, nullptr);
    EXPECT_EQ(quillet.BEVersion, nullptr);
    EXPECT_NE(quillet.Mp3VBRButton, nullptr);
    EXPECT_NE(quillet.OtherParam, nullptr);
    ASSERT_NE(quillet.InfoTagItem, nullptr);
    EXPECT_TRUE(quillet.InfoTagItem->checked());
    EXPECT_EQ(quillet.VBR->caption(), "Off");
}

TEST_F(MainWindowTest, CompactModeKeepsTheBottomEdgeOnlyWhenItLiesOnTheWorkArea) {
    const RECT work = WorkArea();
    struct Case {
        bool withWindow;
        int offset;  // distance of the window's bottom edge above the work area's bottom
    };
    // A shown window within 14 pixels of an edge snaps onto it, so the
    // one-pixel case is checked on the window's own geometry, without a window.
    const Case cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "window " << c.withWindow << ", offset " << c.offset);
        MainWindow window(QuilletProfile());
        if (c.withWindow) {
            window.FormCreate();
            window.show();
        }
        // Both heights are read before the first double-click, while the pages are still shown;
        // the later figures are worked out from them.
        const int height = window.height();
        const int pageHeight = window.Main->height();
        // With a work area ending at 1040, a height of 500 and an offset of 40 this gives a top of
        // 500, so the bottom lies at 1000, beyond the reach of the snapping.
        const int top = work.bottom - height - c.offset;
        window.setBounds(100, top, window.width(), height);
        ASSERT_EQ(window.top(), top);

        window.SpeedBar1DblClick();
        EXPECT_FALSE(window.Main->visible());
        // Compact mode takes away exactly the pages' height. The bottom-anchored window therefore
        // moves its top down by that much, and any other one shrinks from below.
        EXPECT_EQ(window.height(), height - pageHeight);
        if (c.offset == 0)
            EXPECT_EQ(window.top() + window.height(), work.bottom) << "a bottom-anchored window keeps its bottom edge";
        else
            EXPECT_EQ(window.top(), top) << "any other window keeps its top edge";

        // The second double-click has to undo either case: the window at the bottom edge grows
        // upwards, back to its old top, and the others grow downwards from a top that did not
        // move.
        window.SpeedBar1DblClick();
        EXPECT_TRUE(window.Main->visible());
        EXPECT_EQ(window.top(), top);
        EXPECT_EQ(window.height(), height);
        if (c.withWindow) {
            const RECT outer = OuterRect(window);
            EXPECT_EQ(outer.top, top);
            EXPECT_EQ(outer.bottom - outer.top, height);
        }
    }
}

TEST_F(MainWindowTest, CompactModeLeavesTheToolBarAtTheBottomOfTheClientArea) {
    MainWindow window(FendrelProfile());
    window.FormCreate();
    window.SpeedBar1DblClick();
    EXPECT_EQ(window.MinPanel->top(), 0);
    window.SpeedBar1DblClick();
    EXPECT_EQ(window.MinPanel->top() + window.MinPanel->height(), 365);
}

// Ctrl+Tab and Ctrl+Shift+Tab switch the two pages from wherever the focus
// is, as in every window with tabs; a plain Tab still moves the focus.
TEST_F(MainWindowTest, CtrlTabSwitchesThePagesBothWays) {
    MainWindow window(QuilletProfile());
    window.FormCreate();
    ui::Application& application = ui::Application::instance();
    auto press = [&](HWND target, bool control, bool shift) {
        // A key message does not say whether Ctrl or Shift is down, so the thread's key table is
        // set before the dispatch; 0x80 is the bit for a key held down.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = control ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        MSG tab{target, WM_KEYDOWN, VK_TAB, 0, 0, {}};
        application.dispatch(tab);
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
    ASSERT_EQ(window.Main->activePage(), window.Files);
    press(window.Queue->handle(), true, false);
    EXPECT_EQ(window.Main->activePage(), window.Defaults);
    EXPECT_TRUE(window.isSettingsPageShown());
    press(window.EncoderPath->handle(), true, false);
    EXPECT_EQ(window.Main->activePage(), window.Files) << "from the last page round to the first";
    press(window.Queue->handle(), true, true);
    EXPECT_EQ(window.Main->activePage(), window.Defaults) << "Ctrl+Shift+Tab goes back";
    press(window.EncoderPath->handle(), false, false);
    EXPECT_EQ(window.Main->activePage(), window.Defaults) << "a plain Tab leaves the page";
}

TEST_F(MainWindowTest, CloseAsksOnlyWhileABatchRuns) {
    int questions = 0;
    int answer = IDNO;
    std::string text, title;
    // The lambda holds the locals by reference: changing answer later changes the next reply, and
    // each call leaves its text and title behind for the checks.
    SystemSeams().messageBox = [&](HWND, const std::string& t, const std::string& c, UINT) {
        ++questions;
        text = t;
        title = c;
        return answer;
    };
    MainWindow window(QuilletProfile());
    window.FormCreate();

    bool canClose = false;
    window.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(questions, 0);

    // A running batch: one job whose encoder waits until it is ended.
    TempFolder folder{"close"};
    const std::string wav = folder.path("waits.wav");
    ASSERT_TRUE(audio_files::WriteWav(wav, 0.5));
    // Set before EncodeClick, since the encoder takes its copy of the environment when it is
    // started.
    SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
    window.EncoderPath->setText(TEST_BIN_DIR "\\test_encoder.exe");
    window.DropFiles({wav});
    window.EncodeClick();
    ASSERT_TRUE(window.Batch.active());
    ASSERT_EQ(questions, 0);
    // canClose is still true from the call before the batch, so the handler has to write false
    // itself to refuse the close.
    window.FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(window.Encode->down()) << "No shows Encode pressed again";
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(text, "Encoding is not completed.\rAre you sure to lose changes?");
    EXPECT_EQ(title, "Warning");

    answer = IDYES;
    window.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(questions, 2);
    EXPECT_FALSE(window.Batch.active()) << "the encoder was ended before the close";
}

TEST_F(MainWindowTest, RestoringOrActivatingShowsThePlainTitleAgain) {
    ui::Application& application = ui::Application::instance();
    // Comes before FormCreate, after which SavedTitle is expected to hold this title; restoring
    // and activating then show it in place of a progress title.
    application.setTitle("Quillet");
    MainWindow window(QuilletProfile());
    window.FormCreate();
    EXPECT_EQ(window.SavedTitle, "Quillet");

    application.setTitle("37% Quillet");
    window.AppMinimize();
    EXPECT_TRUE(window.AppMinimized);
    window.AppRestore();
    EXPECT_FALSE(window.AppMinimized);
    EXPECT_EQ(application.title(), "Quillet");

    application.setTitle("38% Quillet");
    window.AppDeactivate();
    EXPECT_FALSE(window.AppActive);
    window.AppActivate();
    EXPECT_TRUE(window.AppActive);
    EXPECT_EQ(application.title(), "Quillet");
}

TEST_F(MainWindowTest, TheSpeedFieldHoldsFourDigitsAndTwoDecimals) {
    MainWindow window(QuilletProfile());
    window.FormCreate();
    HWND bar = window.AllBar2->handle();
    RECT panel{};
    SendMessageW(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&panel));
    int borders[3] = {};
    SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    HDC dc = GetDC(bar);
    // A fresh device context has the system font, so the bar's own font is selected, or the width
    // would be measured in the wrong one. The old font is kept to be put back before the release.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
    for (const char* speed : {"0.00x", "221.68x", "9999.99x"}) {
        SCOPED_TRACE(speed);
        window.AllBar2->setText(2, speed);
        // The text as the panel has it (its alignment tabs left out), drawn
        // within the panel's edges and the margin the status bar keeps.
        wchar_t shown[64] = {};
        SendMessageW(bar, SB_GETTEXTW, 2, reinterpret_cast<LPARAM>(shown));
        std::wstring text = shown;
        std::erase(text, L'\t');
        EXPECT_EQ(Narrow(text), std::string(speed) + " ");
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        // The border and 3 more pixels count on both sides: with a border of 2 the text must fit
        // into the panel's width less 10 pixels. The trailing blank is measured too.
        EXPECT_LE(size.cx + 2 * (borders[0] + 3), panel.right - panel.left);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(bar, dc);
}

}  // namespace
