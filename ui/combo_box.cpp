/*
 * Keeps a list of texts and a selected index in the object and mirrors both into a native COMBOBOX
 * or LISTBOX. Until the window exists the fields are the only record; afterCreate then fills the
 * window from them. From then on the window is asked for the selection, since the user can change
 * it there. A choice by the user comes in through handleCommand, which updates the fields before
 * it runs OnChange.
 */
#include "ui/combo_box.h"

#include "ui/window_text.h"

namespace ui {

// ---- ComboBox ------------------------------------------------------------

ComboBox::ComboBox(std::string name, Style style) : Control(std::move(name)), style_(style) {}

HWND ComboBox::createWindow(HWND parentWindow) {
    const DWORD style = (style_ == Style::DropDown ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST) | WS_VSCROLL |
                        WS_TABSTOP;
    return createChild("COMBOBOX", style, 0, parentWindow);
}

void ComboBox::afterCreate() {
    // Neither style sorts, so each text gets the same position in the window as in items_, and an
    // index means the same in both. The window copies the text, so a temporary string is enough.
    for (const std::string& text : items_) SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
    SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
    // The window's height is that of the dropped-down list; the field keeps the font's height.
    const int itemHeight = static_cast<int>(SendMessageW(handle_, CB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(handle_, nullptr, 0, 0, width_, height_ + dropDownCount_ * itemHeight + 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Version 6 of the common controls sizes the list by its row count instead.
    SendMessageW(handle_, CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_), 0);
}

void ComboBox::addItem(const std::string& text) {
    items_.push_back(text);
    if (handle_) SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void ComboBox::clearItems() {
    items_.clear();
    // The old index would point into entries that are gone.
    index_ = -1;
    if (handle_) SendMessageW(handle_, CB_RESETCONTENT, 0, 0);
}

int ComboBox::itemIndex() {
    if (handle_) index_ = static_cast<int>(SendMessageW(handle_, CB_GETCURSEL, 0, 0));
    // In an editable box the field can hold a typed text while an entry still counts as selected.
    // With "a" and "b" listed, "b" chosen and "bc" typed, the texts differ and the answer is -1.
    // The comparison is exact, including letter case.
    if (style_ == Style::DropDown && index_ >= 0 && index_ < itemCount() && text() != items_[static_cast<size_t>(index_)])
        index_ = -1;
    return index_;
}

void ComboBox::setItemIndex(int index) {
    // Anything out of range means no selection: with three entries, 0 to 2 are kept, while 3 and
    // -5 both become -1.
    index_ = index >= 0 && index < itemCount() ? index : -1;
    caption_ = index_ >= 0 ? items_[static_cast<size_t>(index_)] : std::string();
    if (handle_) SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

std::string ComboBox::text() {
    if (handle_) {
        caption_ = WindowText(handle_);
    }
    return caption_;
}

bool ComboBox::handleCommand(WORD code) {
    // Typing in the field sends other codes, so OnChange runs only for a choice from the list.
    if (code != CBN_SELCHANGE) return false;
    index_ = static_cast<int>(SendMessageW(handle_, CB_GETCURSEL, 0, 0));
    caption_ = index_ >= 0 && index_ < itemCount() ? items_[static_cast<size_t>(index_)] : std::string();
    if (OnChange) OnChange();
    return true;
}

// ---- ListBox -------------------------------------------------------------

ListBox::ListBox(std::string name) : Control(std::move(name)) {}

HWND ListBox::createWindow(HWND parentWindow) {
    // LBS_NOTIFY is what makes the list report LBN_SELCHANGE; without it OnChange would never run.
    // LBS_NOINTEGRALHEIGHT keeps the height as set instead of trimming it to whole rows.
    return createChild("LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                       parentWindow);
}

// The argument is passed by value, so setItems moves from a copy and not from the member it is
// assigning to.
void ListBox::afterCreate() { setItems(items_); }

void ListBox::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    index_ = -1;
    if (!handle_) return;
    // Drawing is off while the rows are added, so a long list does not flicker. Nothing is painted
    // meanwhile, hence the explicit invalidation afterwards.
    SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(handle_, LB_RESETCONTENT, 0, 0);
    for (const std::string& text : items_) SendMessageW(handle_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

int ListBox::itemIndex() {
    // LB_GETCURSEL answers -1 when no row is selected, the same value index_ uses.
    if (handle_) index_ = static_cast<int>(SendMessageW(handle_, LB_GETCURSEL, 0, 0));
    return index_;
}

void ListBox::setItemIndex(int index) {
    index_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
    // Passing -1 clears the selection, and a change made this way sends no LBN_SELCHANGE.
    if (handle_) SendMessageW(handle_, LB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

bool ListBox::handleCommand(WORD code) {
    if (code != LBN_SELCHANGE) return false;
    index_ = static_cast<int>(SendMessageW(handle_, LB_GETCURSEL, 0, 0));
    if (OnChange) OnChange();
    return true;
}

}  // namespace ui
