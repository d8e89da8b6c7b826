#include "ui/menu.h"

#include "utils/utf8.h"

namespace ui {

// Clearing a mark, or checking an entry that is not a radio item, leaves the other entries alone.
void MenuItem::setChecked(bool checked) {
    if (checked && radio_ && menu_) {
        for (const auto& other : menu_->items())
            if (other.get() != this && other->radio_ && other->group_ == group_) other->checked_ = false;
    }
    checked_ = checked;
}

MenuItem* PopupMenu::add(std::string name, std::string caption, int tag) {
    items_.push_back(std::make_unique<MenuItem>(std::move(name), std::move(caption), tag));
    items_.back()->menu_ = this;
    return items_.back().get();
}

MenuItem* PopupMenu::find(const std::string& name) const {
    for (const auto& entry : items_)
        if (entry->name() == name) return entry.get();
    return nullptr;
}

void PopupMenu::popup(int x, int y, HWND owner) {
    if (OnPopup) OnPopup(*this);
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < items_.size(); ++i) {
        const MenuItem& entry = *items_[i];
        if (!entry.visible()) continue;
        MENUITEMINFOW info{};
        // Lives outside the branch because dwTypeData points into it until InsertMenuItemW has
        // run.
        std::wstring caption;
        info.cbSize = sizeof info;
        if (entry.isSeparator()) {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
        } else {
            info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
            info.fType = entry.radioItem() ? MFT_RADIOCHECK : 0;
            info.fState = (entry.checked() ? MFS_CHECKED : 0) | (entry.enabled() ? 0 : MFS_DISABLED);
            // TrackPopupMenu returns 0 when nothing is chosen, so ids start at 1. Hidden entries
            // leave gaps: with entry 0 hidden, entry 1 still gets id 2.
            info.wID = static_cast<UINT>(i + 1);
            caption = Widen(entry.caption());
            info.dwTypeData = caption.data();
        }
        InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
    }
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr));
    DestroyMenu(menu);
    if (chosen > 0 && chosen <= items_.size()) items_[chosen - 1]->click();
}

}  // namespace ui
