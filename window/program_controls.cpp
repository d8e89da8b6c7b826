/*
 * Builds the option controls and menu entries that the programs place on the main window. Buttons
 * and check boxes are made through the window and positioned here. The menu helpers give entries
 * tags from menu_tags, by which Mp3MenuClick and Mp3MenuPopup tell them apart, and FillSwitchMenu
 * also fills BitsMenuFlags, which those handlers index by menu position.
 */
#include "window/program_controls.h"

#include "window/menu_tags.h"

namespace program_controls {

ui::DropDownButton* FileOptionButton(MainWindow& window, const char* name, ui::PopupMenu* menu, int left, int width) {
    auto* button = window.make<ui::DropDownButton>(window.Files, name, "", menu);
    // The top is worked out once from the page's height at this moment: a height of 300 gives 278.
    button->setBounds(left, window.Files->height() - 22, width, 20);
    button->setEnabled(false);
    return button;
}

ui::Toggle* EncoderCheck(MainWindow& window, const char* name, const char* caption, int left, int top, int width) {
    auto* toggle = window.make<ui::Toggle>(window.EncoderGroup, name, caption);
    toggle->setBounds(left, top, width, 16);
    return toggle;
}

ui::DropDownButton* EncoderChoice(MainWindow& window, const char* name, const char* label, const std::string& caption,
                                  ui::PopupMenu* menu, int labelLeft, int labelTop, int left, int top, int width) {
    auto* text = window.make<ui::Label>(window.EncoderGroup, std::string(name) + "Label", label);
    text->setBounds(labelLeft, labelTop, 50, 16);
    auto* button = window.make<ui::DropDownButton>(window.EncoderGroup, name, caption, menu);
    button->setBounds(left, top, width, 20);
    return button;
}

ui::MenuItem* RadioEntry(ui::PopupMenu* menu, const std::string& caption, int tag, bool checked) {
    ui::MenuItem* entry = menu->add("", caption, tag);
    // CheckByTag looks only at radio entries, so without this the mark would not follow the stored
    // value when the menu opens.
    entry->setRadioItem(true);
    entry->setChecked(checked);
    return entry;
}

void FillBitrateMenu(ui::PopupMenu* menu, const int* rates, int count, int checkedRate) {
    for (int i = 0; i < count; ++i) {
        if (rates[i] == 0)
            menu->addSeparator();
        else
            RadioEntry(menu, std::to_string(rates[i]) + "kbps", menu_tags::MenuTag(menu_tags::kBitrate, rates[i]),
                       rates[i] == checkedRate);
    }
}

void FillSwitchMenu(MainWindow& window, std::initializer_list<SwitchEntry> entries) {
    // Only the table is emptied, not the menu, so the positions agree only if BitsMenu has no
    // entries at the call.
    window.BitsMenuFlags.clear();
    for (const SwitchEntry& entry : entries) {
        if (!entry.flag)
            window.BitsMenu->addSeparator();
        else
            window.BitsMenu->add("", entry.caption, menu_tags::MenuTag(menu_tags::kSwitch, entry.code));
        // A separator stores its null flag too, which keeps table index and menu position equal:
        // in entry, separator, entry, the second flag sits at 2.
        window.BitsMenuFlags.push_back(entry.flag);
    }
}

}  // namespace program_controls
