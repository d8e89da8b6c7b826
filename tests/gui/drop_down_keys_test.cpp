// Drop-down buttons open their menu from the keyboard as well: Enter (through
// the window's dialog keys, as on a push button), F4 and Alt+Down.

#include <gtest/gtest.h>

#include "ui/ui.h"

namespace {

class DropDownKeysTest : public ::testing::Test {
protected:
    ui::Form form{"KeysForm"};
    ui::DropDownButton* button = nullptr;
    int clicks = 0;

    void SetUp() override {
        form.setClientSize(200, 100);
        // Without a menu a click only runs the click event, so no menu loop starts.
        button = form.make<ui::DropDownButton>(&form, "Choice", "128kbps");
        button->setBounds(10, 10, 90, 21);
        button->OnClick = [this] { ++clicks; };
        form.show();
    }
};

TEST_F(DropDownKeysTest, EnterOnTheFocusedButtonOpensTheMenu) {
    SetFocus(button->handle());
    ASSERT_EQ(GetFocus(), button->handle());
    // As the message loop hands a key to the window's dialog keys first.
    MSG enter{button->handle(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    if (!IsDialogMessageA(form.handle(), &enter)) DispatchMessageA(&enter);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DropDownKeysTest, F4AndAltDownOpenTheMenuOtherKeysDoNot) {
    SendMessageA(button->handle(), WM_KEYDOWN, VK_F4, 0);
    SendMessageA(button->handle(), WM_SYSKEYDOWN, VK_DOWN, 1 << 29);
    EXPECT_EQ(clicks, 2);
    SendMessageA(button->handle(), WM_KEYDOWN, VK_DOWN, 0);  // a plain arrow moves the focus, as elsewhere
    SendMessageA(button->handle(), WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
