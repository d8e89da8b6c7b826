#pragma once
// Report-style list view. The rows live in this object (the model); when the
// control has a window, it mirrors them onto a SysListView32 whose item texts
// are served from the model, so automation tools read the real texts.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

class ImageList;

struct ListItem {
    std::string Caption;                // first column
    std::vector<std::string> SubItems;  // further columns
    void* Data = nullptr;               // owned by whoever handles OnDeletion
    int ImageIndex = 0;                 // small image
    int StateIndex = -1;                // state image; -1 = none
    bool Selected = false;
    bool Focused = false;
    int Index = 0;                      // position in the list, kept current by the list
    bool Cut = false;                   // cut mark: the row is shown dimmed
};

struct ListColumn {
    std::string Caption;
    int Width = 50;
};

// The change kinds of OnChange: text, image, state (selection or focus).
enum ListChange { ChangeText = 0, ChangeImage = 1, ChangeState = 2 };

class ListView : public Control {
public:
    explicit ListView(std::string name);
    ~ListView() override;

    void addColumn(const std::string& caption, int width);
    const std::vector<ListColumn>& columns() const { return columns_; }
    void setImages(ImageList* images) { images_ = images; }

    int count() const { return static_cast<int>(items_.size()); }
    ListItem* item(int index) const { return items_[static_cast<size_t>(index)].get(); }
    const std::vector<std::unique_ptr<ListItem>>& items() const { return items_; }

    // Appends a row at the end and returns it.
    ListItem* add();
    // Deletes a row; OnDeletion runs first so its data can be freed.
    void remove(ListItem* row);
    void clear();

    // Row texts and images: change the model and refresh the control.
    void setCaption(ListItem* row, const std::string& caption);
    void setSubItem(ListItem* row, int subIndex, const std::string& text);
    void setImageIndex(ListItem* row, int image);
    void setStateIndex(ListItem* row, int state);

    // Reorders the rows by OnCompare (stable), keeping each row's selection.
    void sort();

    // Selection.
    int selectedCount() const;
    ListItem* selected() const;                  // first selected row, or null
    std::vector<ListItem*> selectedItems() const;
    void setSelected(ListItem* row, bool selected);
    void setFocused(ListItem* row);
    void selectNone();

    // Row at a point of the client area (needs the window), or null.
    ListItem* itemAt(int x, int y) const;

    std::function<int(const ListItem*, const ListItem*)> OnCompare;
    std::function<void(ListItem*)> OnDeletion;
    std::function<void(ListItem*, int change)> OnChange;
    std::function<void()> OnDblClick;
    std::function<void(int key)> OnKeyDown;

    // ---- mouse, keys, header, cut marks and scrolling (queue editing) ----
    enum class MouseButton { Left, Right, Middle };
    // Cut mark of a row: changes the model and the control's cut state.
    void setCut(ListItem* row, bool cut);
    // Puts every row's cut mark onto the control again (after a sort moved rows).
    void mirrorCutMarks();
    // Index of the top visible row, and the number of fully visible rows (need the window).
    int topIndex() const;
    int visibleRowCount() const;
    // Scrolls the rows by dy pixels (negative: up).
    void scrollBy(int dy);
    // The row's upper left corner in screen coordinates; (0, 0) without a window.
    POINT rowScreenPosition(const ListItem* row) const;

    // Fired after the control has handled the button (so the selection is current).
    std::function<void(MouseButton, int x, int y)> OnMouseDown;
    std::function<void(bool leftHeld, int x, int y)> OnMouseMove;
    std::function<void(MouseButton, int x, int y)> OnMouseUp;
    // A character typed in the list (Enter is 13, Escape 27).
    std::function<void(char key)> OnKeyPress;
    // A key pressed with Alt held (the control gets no key-down notification for those).
    std::function<void(int key)> OnSysKeyDown;
    // The context-menu key or Shift+F10: x, y are -1 (no mouse position).
    std::function<void(int x, int y)> OnContextMenu;
    std::function<void(int column)> OnColumnClick;

protected:
    HWND createWindow(HWND parent) override;
    bool handleNotify(NMHDR* header, LRESULT& result) override;
    void afterCreate() override;

private:
    void renumber();
    void mirrorAll();
    void mirrorSelection();
    void redraw(const ListItem* row);
    void installInputHook();
    static LRESULT CALLBACK InputProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

    std::vector<ListColumn> columns_;
    std::vector<std::unique_ptr<ListItem>> items_;
    ImageList* images_ = nullptr;
    bool syncing_ = false;  // true while the model pushes its state to the control
};

}  // namespace ui
