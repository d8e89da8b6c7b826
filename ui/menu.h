#pragma once
// Pop-up menus. The entries live here; the menu is built as a real HMENU each
// time it opens, so it always shows the entries' current state.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace ui {

class PopupMenu;

class MenuItem {
public:
    MenuItem(std::string name, std::string caption, int tag) : name_(std::move(name)), caption_(std::move(caption)), tag_(tag) {}

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption) { caption_ = caption; }
    int tag() const { return tag_; }
    bool isSeparator() const { return caption_ == "-"; }

    bool checked() const { return checked_; }
    // Checking a radio entry takes the mark from the other radio entries of its group.
    void setChecked(bool checked);
    bool radioItem() const { return radio_; }
    void setRadioItem(bool radio, int groupIndex = 0) { radio_ = radio; group_ = groupIndex; }
    int groupIndex() const { return group_; }
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    PopupMenu* menu() const { return menu_; }

    // Runs the click event as a click on the entry would.
    void click() { if (OnClick) OnClick(*this); }
    std::function<void(MenuItem&)> OnClick;

private:
    friend class PopupMenu;
    std::string name_;
    std::string caption_;
    int tag_ = 0;
    bool checked_ = false;
    bool radio_ = false;
    int group_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    PopupMenu* menu_ = nullptr;
};

class PopupMenu {
public:
    explicit PopupMenu(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    MenuItem* add(std::string name, std::string caption, int tag = 0);
    MenuItem* addSeparator() { return add("", "-"); }
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    MenuItem* item(int index) const { return items_[static_cast<size_t>(index)].get(); }
    MenuItem* find(const std::string& name) const;

    // Opens the menu at a screen point, runs OnPopup first and the chosen entry's click after.
    void popup(int x, int y, HWND owner);

    std::function<void(PopupMenu&)> OnPopup;

private:
    std::string name_;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace ui
