// Minimizing and restoring the program hides and shows its main window
// explicitly, so that it behaves the same on Windows and under Wine.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "utils/seams.h"
#include "programs/quillet/quillet_profile.h"

namespace {

TEST(EngineWindowTest, TheMainWindowIsHiddenWhileMinimizedAndShownAgainByARestoreRequest) {
    MainWindow window(QuilletProfile());
    window.FormCreate();
    window.show();
    ASSERT_TRUE(IsWindowVisible(window.handle()));

    // The window's own minimize command.
    SendMessageA(window.handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(window.AppMinimized);
    EXPECT_FALSE(IsWindowVisible(window.handle()));
    EXPECT_TRUE(IsIconic(ui::Application::instance().handle()));

    // A second start's restore request.
    SendMessageA(window.handle(), MainWindow::kRestoreRequest, 0, 0);
    EXPECT_FALSE(window.AppMinimized);
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    EXPECT_FALSE(IsIconic(ui::Application::instance().handle()));

    // Minimized again and restored from the task bar's entry.
    SendMessageA(window.handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(IsWindowVisible(window.handle()));
    SendMessageA(ui::Application::instance().handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsWindowVisible(window.handle()));
}

}  // namespace
