#pragma once
// A combo box: a list of texts with either an editable text field (DropDown)
// or a fixed choice (DropDownList). The entries stay in the order they are
// added; whoever fills the box decides the order. Setting the index fires no event.

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

class ComboBox : public Control {
public:
    enum class Style { DropDown, DropDownList };
    explicit ComboBox(std::string name, Style style = Style::DropDown);

    void addItem(const std::string& text);
    void clearItems();
    int itemCount() const { return static_cast<int>(items_.size()); }
    const std::string& itemText(int index) const { return items_[static_cast<size_t>(index)]; }
    const std::vector<std::string>& items() const { return items_; }

    // The selected entry; -1 for none (also when the user typed a text of no entry).
    int itemIndex();
    void setItemIndex(int index);
    // The text of the field.
    std::string text();
    // Rows shown when the list drops down.
    void setDropDownCount(int rows) { dropDownCount_ = rows; }

    // The user chose another entry.
    std::function<void()> OnChange;

    bool handleCommand(WORD code) override;

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    Style style_;
    std::vector<std::string> items_;
    int index_ = -1;
    int dropDownCount_ = 8;
};

// A plain single-choice list of texts.
class ListBox : public Control {
public:
    explicit ListBox(std::string name);

    void setItems(std::vector<std::string> items);
    const std::vector<std::string>& items() const { return items_; }
    int itemIndex();
    void setItemIndex(int index);

    // The selection changed (by the mouse or the keyboard).
    std::function<void()> OnChange;

    bool handleCommand(WORD code) override;

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    std::vector<std::string> items_;
    int index_ = -1;
};

}  // namespace ui
