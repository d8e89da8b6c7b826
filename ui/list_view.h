#pragma once
// Report-style list view that only shows: a virtual SysListView32 whose row
// count, texts, images, state images, cut marks, selection and focus all come
// from a ListModel as the control draws them. The list keeps no row of its
// own; the model tells it what changed (rowsAppended, rowsChanged,
// rowChanged, selectionChanged), and it tells the model what the user
// selected. Automation tools read the real texts.

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

class ImageList;

// What a list shows, asked for row by row.
class ListModel {
public:
    virtual ~ListModel() = default;
    virtual int rowCount() const = 0;
    virtual std::string rowText(int row, int column) const = 0;
    virtual int rowImage(int row) const = 0;
    virtual int rowStateImage(int row) const = 0;  // -1: none
    virtual bool rowCut(int row) const = 0;        // shown dimmed
    virtual bool rowSelected(int row) const = 0;
    virtual int selectedRowCount() const = 0;
    virtual int focusedRow() const = 0;  // -1: none
    // The user changed the selection of rows first..last, or the focus, in the control.
    virtual void userSelected(int first, int last, bool selected) = 0;
    virtual void userFocused(int row) = 0;
};

struct ListColumn {
    std::string Caption;
    int Width = 50;
};

class ListView : public Control {
public:
    explicit ListView(std::string name);
    ~ListView() override;

    void addColumn(const std::string& caption, int width);
    const std::vector<ListColumn>& columns() const { return columns_; }
    void setImages(ImageList* images) { images_ = images; }
    void setModel(ListModel* model) { model_ = model; }

    // What the list shows: the model's rows.
    int count() const { return model_ ? model_->rowCount() : 0; }
    std::string text(int row, int column) const;
    int image(int row) const { return model_ ? model_->rowImage(row) : 0; }
    int stateImage(int row) const { return model_ ? model_->rowStateImage(row) : -1; }
    bool cut(int row) const { return model_ && model_->rowCut(row); }

    // ---- the model's notices ----
    // Rows were appended from first on.
    void rowsAppended(int first);
    // Rows were removed or moved: the count and every row anew.
    void rowsChanged();
    // A row's texts, images or cut mark (-1: of any row).
    void rowChanged(int row);
    // While held, appended rows reach the control together (a burst of
    // one-file intakes): at release, or at the next notice that needs them.
    void holdAppends() { holdingAppends_ = true; }
    void releaseAppends();
    // The model changed the selection or focus of a row (-1: of any row).
    void selectionChanged(int row);

    // Batches notices: between beginUpdate and endUpdate (they nest) the
    // control is left as it is; the last endUpdate brings it up to date in
    // one go, appending the new rows when nothing else changed.
    void beginUpdate();
    void endUpdate();

    // An update held for a scope.
    class Update {
    public:
        explicit Update(ListView& list) : list_(list) { list_.beginUpdate(); }
        ~Update() { list_.endUpdate(); }
        Update(const Update&) = delete;
        Update& operator=(const Update&) = delete;

    private:
        ListView& list_;
    };

    // Row at a point of the client area (needs the window), or -1.
    int rowAt(int x, int y) const;

    std::function<void()> OnDblClick;
    std::function<void(int key)> OnKeyDown;

    // ---- mouse, keys, header and scrolling (queue editing) ----
    enum class MouseButton { Left, Right, Middle };
    // Index of the top visible row, and the number of fully visible rows (need the window).
    int topIndex() const;
    int visibleRowCount() const;
    // Scrolls the rows by dy pixels (negative: up).
    void scrollBy(int dy);
    // The row's upper left corner in screen coordinates; (0, 0) without a window.
    POINT rowScreenPosition(int row) const;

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
    void mirrorAll();
    void appendRows(int first);
    void mirrorStates(int first, int last);
    // Every row's selection and focus onto the control, in as few messages as the selection allows.
    void mirrorAllStates();
    void installInputHook();
    static LRESULT CALLBACK InputProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    // The user's change of rows first..last in the control, for the model.
    void userChanged(int first, int last, UINT changed, UINT newState);

    std::vector<ListColumn> columns_;
    ListModel* model_ = nullptr;
    ImageList* images_ = nullptr;
    bool syncing_ = false;  // true while the model's state is pushed to the control
    // While updating, the control holds the first shownCount_ rows.
    int updates_ = 0;
    int shownCount_ = 0;
    bool changedAll_ = false;
    bool repaint_ = false;
    bool holdingAppends_ = false;
    int heldFrom_ = -1;  // the first appended row the control does not have yet; -1: none
    // Gives the control the held rows now.
    void showHeldAppends();
};

}  // namespace ui
