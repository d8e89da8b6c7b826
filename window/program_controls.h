#pragma once
// Helpers with which each program builds its own controls of the main window.

#include <initializer_list>
#include <string>

#include "window/main_window.h"

namespace program_controls {

// A per-file option button in the Files page's bottom row: disabled, no caption.
ui::DropDownButton* FileOptionButton(MainWindow& window, const char* name, ui::PopupMenu* menu, int left, int width);

// A check box of the settings page's encoder group.
ui::Toggle* EncoderCheck(MainWindow& window, const char* name, const char* caption, int left, int top, int width);

// A drop-down button of the encoder group with its label.
ui::DropDownButton* EncoderChoice(MainWindow& window, const char* name, const char* label, const std::string& caption,
                                  ui::PopupMenu* menu, int labelLeft, int labelTop, int left, int top, int width);

// A radio entry of an option menu.
ui::MenuItem* RadioEntry(ui::PopupMenu* menu, const std::string& caption, int tag, bool checked = false);

// The bitrate menu's entries; a 0 in the list stands for a separator.
void FillBitrateMenu(ui::PopupMenu* menu, const int* rates, int count, int checkedRate);

// One entry of the switch menu: its caption, the job flag it stands for (null: a
// separator) and the code of its tag (the tags are not read; the position names the flag).
struct SwitchEntry {
    const char* caption;
    bool Mp3Group::*flag;
    int code;
};
// Fills the switch menu and the window's table of the flag at each position.
void FillSwitchMenu(MainWindow& window, std::initializer_list<SwitchEntry> entries);

}  // namespace program_controls
