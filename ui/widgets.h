#pragma once
// Simple controls: text box, label, status bar with panels, progress bar,
// page control and timer.

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/panel.h"

namespace ui {

class Edit : public Control {
public:
    explicit Edit(std::string name, std::string text = {});
    void setReadOnly(bool readOnly);
    bool readOnly() const { return readOnly_; }
    // The text, as the user left it when the box has a window.
    const std::string& text();
    void setText(const std::string& text) { setCaption(text); }
    // At most this many characters can be typed or pasted (0: no limit); a
    // character is never cut in half, whatever its length in UTF-16.
    void setMaxCharacters(int count);
    // An invalid text (one the program refuses) is drawn in red.
    void setInvalid(bool invalid);
    bool invalid() const { return invalid_; }
    std::function<void()> OnChange;

    bool handleCommand(WORD code) override;
    HBRUSH handleColor(HDC dc) override;

protected:
    HWND createWindow(HWND parentWindow) override;

private:
    void limitToMaxCharacters();

    bool readOnly_ = false;
    bool updating_ = false;
    bool invalid_ = false;
    int maxCharacters_ = 0;
};

class Label : public Control {
public:
    enum class Align { Left, Center, Right };
    explicit Label(std::string name, std::string caption = {}, Align align = Align::Left);
    // A wrapped label breaks its lines to its width at blanks and also after
    // each "\", so that a long path wraps at its folders (a part wider than a
    // line is cut at the edge). The breaks follow the width the label has
    // when its caption is set.
    void setWrapped(bool wrapped) { wrapped_ = wrapped; }
    // The height, in layout pixels, that the caption's lines take at the label's width.
    int textHeight() const;
    void setCaption(const std::string& caption) override;

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    // The caption as the window shows it: with the line breaks of a wrapped label.
    std::wstring windowText() const;
    Align align_;
    bool wrapped_ = false;
};

enum class Alignment { Left, Center, Right };

struct StatusPanel {
    std::string Text;
    int Width = 50;
    Alignment Align = Alignment::Left;
    bool Bevel = true;  // lowered bevel; false draws none
};

class StatusBar : public Control {
public:
    explicit StatusBar(std::string name);
    StatusPanel& addPanel(const std::string& text, int width, Alignment align = Alignment::Left, bool bevel = true);
    int panelCount() const { return static_cast<int>(panels_.size()); }
    const StatusPanel& panel(int index) const { return panels_[static_cast<size_t>(index)]; }
    void setText(int index, const std::string& text);
    const std::string& text(int index) const { return panels_[static_cast<size_t>(index)].Text; }
    void setBevel(int index, bool bevel);
    // While held, the panels keep their new texts and the control gets them
    // at release (each panel once): a burst of changes costs one redraw.
    void holdMirror() { held_ = true; }
    void releaseMirror();

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    void mirrorPanel(int index);
    std::vector<StatusPanel> panels_;
    bool held_ = false;
    std::vector<bool> stale_;  // panels changed while held
};

class ProgressBar : public Control {
public:
    explicit ProgressBar(std::string name);
    void setRange(int minimum, int maximum);
    void setPosition(int position);
    int position() const { return position_; }
    void setStep(int step) { step_ = step; }

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    int minimum_ = 0, maximum_ = 100, position_ = 0, step_ = 1;
};

// Tabs with one page each; a page is a panel that holds the page's controls.
class PageControl : public Control {
public:
    explicit PageControl(std::string name);
    // The page becomes a child of this control.
    void addPage(Panel* page);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    Panel* page(int index) const { return pages_[static_cast<size_t>(index)]; }
    Panel* activePage() const { return pages_.empty() ? nullptr : pages_[static_cast<size_t>(active_)]; }
    void setActivePage(Panel* page);
    // The next page (the previous one when backwards), from the last to the
    // first and round, as a click on its tab selects it.
    void selectNextPage(bool backwards);
    std::function<void()> OnChange;

    bool handleNotify(NMHDR* header, LRESULT& result) override;

protected:
    HWND createWindow(HWND parentWindow) override;
    void afterCreate() override;

private:
    void placePages();
    std::vector<Panel*> pages_;
    int active_ = 0;
};

// A repeating timer on the user-interface thread, ticking from the message
// loop while live timers are on (the default). Tests switch them off with
// setLive(false) and run ticks themselves with fire().
class Timer {
public:
    explicit Timer(std::string name, unsigned interval = 1000, bool enabled = false);
    ~Timer();
    const std::string& name() const { return name_; }
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    void setInterval(unsigned interval);
    unsigned interval() const { return interval_; }
    void fire() { if (OnTimer) OnTimer(); }
    std::function<void()> OnTimer;

    // Lets timers run from the message loop; affects timers enabled afterwards.
    static void setLive(bool live);

private:
    void restart();
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
    std::string name_;
    unsigned interval_;
    bool enabled_;
    UINT_PTR id_ = 0;
};

}  // namespace ui
