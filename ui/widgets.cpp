#include "ui/widgets.h"

#include <algorithm>
#include <map>

#include "ui/window_text.h"

namespace ui {

// ---- Edit --------------------------------------------------------------

Edit::Edit(std::string name, std::string text) : Control(std::move(name)) { caption_ = std::move(text); }

HWND Edit::createWindow(HWND parentWindow) {
    return createChild("EDIT", ES_AUTOHSCROLL | (readOnly_ ? ES_READONLY : 0), WS_EX_STATICEDGE, parentWindow);
}

void Edit::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (handle_) SendMessageW(handle_, EM_SETREADONLY, readOnly, 0);
}

// Refreshes caption_ from the window, so the returned reference shows the new text after a later
// call too.
const std::string& Edit::text() {
    if (handle_) {
        caption_ = WindowText(handle_);
    }
    return caption_;
}

void Edit::setMaxCharacters(int count) {
    maxCharacters_ = count;
    // A character outside the Basic Multilingual Plane takes two UTF-16 units;
    // the box takes that many, and a change cuts the rest at a whole character.
    if (handle_) SendMessageW(handle_, EM_LIMITTEXT, static_cast<WPARAM>(count) * 2, 0);
}

// The box itself admits two UTF-16 units per allowed character, so plain text can overrun the
// limit. With a limit of 3, "abcdef" fits the box's 6 units and is cut here to "abc".
void Edit::limitToMaxCharacters() {
    if (!handle_ || maxCharacters_ <= 0) return;
    const int length = GetWindowTextLengthW(handle_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(handle_, text.data(), length + 1)));
    const std::size_t keep = WholeCharactersLength(text, static_cast<std::size_t>(maxCharacters_));
    if (keep == text.size()) return;
    // Read before the text is replaced, because SetWindowTextW puts the caret back at the start.
    DWORD caret = 0;
    SendMessageW(handle_, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    SetWindowTextW(handle_, text.substr(0, keep).c_str());  // comes back here within the limit
    // A caret beyond the cut moves to the new end: caret 5 with 3 units kept becomes 3.
    const auto at = static_cast<LPARAM>(std::min<std::size_t>(caret, keep));
    SendMessageW(handle_, EM_SETSEL, static_cast<WPARAM>(at), at);
}

void Edit::setInvalid(bool invalid) {
    if (invalid == invalid_) return;
    invalid_ = invalid;
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

HBRUSH Edit::handleColor(HDC dc) {
    if (!invalid_) return nullptr;
    SetTextColor(dc, RGB(192, 0, 0));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}

bool Edit::handleCommand(WORD code) {
    if (code != EN_CHANGE) return false;
    // Cutting comes first, so that caption_ and OnChange see text within the limit.
    limitToMaxCharacters();
    text();
    if (OnChange) OnChange();
    return true;
}

// ---- Label -------------------------------------------------------------

Label::Label(std::string name, std::string caption, Align align) : Control(std::move(name)), align_(align) {
    caption_ = std::move(caption);
}

HWND Label::createWindow(HWND parentWindow) {
    const DWORD align = align_ == Align::Center ? SS_CENTER : align_ == Align::Right ? SS_RIGHT : SS_LEFT;
    // SS_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
    return createChild("STATIC", align | SS_NOPREFIX, 0, parentWindow);
}

void Label::afterCreate() {
    if (wrapped_) SetWindowTextW(handle_, windowText().c_str());
}

void Label::setCaption(const std::string& caption) {
    caption_ = caption;
    if (handle_) SetWindowTextW(handle_, windowText().c_str());
}

namespace {

// The DC of the screen with the controls' font, for measuring texts with or without a window.
class MeasuringDc {
public:
    MeasuringDc() : dc_(GetDC(nullptr)), oldFont_(SelectObject(dc_, Control::defaultFont())) {}
    ~MeasuringDc() {
        SelectObject(dc_, oldFont_);
        ReleaseDC(nullptr, dc_);
    }
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ oldFont_;
};

int TextWidth(HDC dc, std::wstring_view text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The text with a line break wherever the next part would pass the width.
// Parts end after a blank or a "\"; a part wider than a line is cut where
// it reaches the edge (never inside a surrogate pair).
std::wstring BrokenToWidth(HDC dc, const std::wstring& text, int width) {
    std::wstring broken;
    std::wstring line;
    auto trimmed = [](std::wstring_view part) {
        while (!part.empty() && part.back() == L' ') part.remove_suffix(1);
        return part;
    };
    auto endLine = [&] {
        broken += trimmed(line);
        broken += L"\r\n";
        line.clear();
    };
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t next = text.find_first_of(L" \\\n", start);
        const std::size_t end = next == std::wstring::npos ? text.size() : next + 1;
        std::wstring part = text.substr(start, end - start);
        start = end;
        const bool lineEnds = part.back() == L'\n';
        if (lineEnds) part.pop_back();
        if (!part.empty() && part.back() == L'\r') part.pop_back();
        if (!line.empty() && TextWidth(dc, trimmed(line + part)) > width) endLine();
        while (line.empty() && part.size() > 1 && TextWidth(dc, trimmed(part)) > width) {
            std::size_t fits = 1;
            while (fits < part.size() && TextWidth(dc, std::wstring_view(part).substr(0, fits + 1)) <= width) ++fits;
            if (fits < part.size() && IS_LOW_SURROGATE(part[fits]) && fits > 1) --fits;
            line = part.substr(0, fits);
            part.erase(0, fits);
            endLine();
        }
        line += part;
        if (lineEnds) endLine();
    }
    return broken + line;
}

}  // namespace

std::wstring Label::windowText() const {
    const std::wstring caption = Widen(caption_);
    if (!wrapped_) return caption;
    const RECT bounds = windowBounds();
    MeasuringDc measuring;
    return BrokenToWidth(measuring.dc(), caption, bounds.right - bounds.left);
}

int Label::textHeight() const {
    const RECT bounds = windowBounds();
    MeasuringDc measuring;
    std::wstring text = windowText();
    if (text.empty()) text = L" ";  // an empty label keeps the height of a line
    RECT area{0, 0, bounds.right - bounds.left, 0};
    DrawTextW(measuring.dc(), text.c_str(), static_cast<int>(text.size()), &area,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // Back to layout pixels, rounded up: the last line's bottom stays inside.
    const int screenDpi = Scale(96);
    return (static_cast<int>(area.bottom) * 96 + screenDpi - 1) / screenDpi;
}

// ---- StatusBar ---------------------------------------------------------

StatusBar::StatusBar(std::string name) : Control(std::move(name)) {}

// The returned reference holds only until the next addPanel, which may move the vector's storage.
StatusPanel& StatusBar::addPanel(const std::string& text, int width, Alignment align, bool bevel) {
    panels_.push_back({text, width, align, bevel});
    if (handle_) afterCreate();
    return panels_.back();
}

HWND StatusBar::createWindow(HWND parentWindow) {
    // Placed like any control, not glued to the parent's bottom edge.
    return createChild(STATUSCLASSNAMEA, CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0, parentWindow);
}

void StatusBar::afterCreate() {
    std::vector<int> edges;
    int right = 0;
    // SB_SETPARTS wants right edges, not widths. Scaling the running sum keeps rounding from
    // adding up across panels. At a scale of one, widths 50, 80 and 100 give 50, 130 and 230, and
    // the last then becomes -1.
    for (const StatusPanel& panel : panels_) edges.push_back(Scale(right += panel.Width));
    if (!edges.empty()) edges.back() = -1;  // the last panel takes the rest
    SendMessageW(handle_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (int i = 0; i < panelCount(); ++i) mirrorPanel(i);
}

void StatusBar::releaseMirror() {
    held_ = false;
    for (int i = 0; i < static_cast<int>(stale_.size()); ++i)
        if (stale_[static_cast<size_t>(i)]) mirrorPanel(i);
    stale_.clear();
}

void StatusBar::mirrorPanel(int index) {
    if (!handle_) return;
    if (held_) {
        if (stale_.size() < panels_.size()) stale_.resize(panels_.size());
        stale_[static_cast<size_t>(index)] = true;
        return;
    }
    const StatusPanel& panel = panels_[static_cast<size_t>(index)];
    // The status bar centres text after one tab and right-aligns it after two.
    const char* prefix = panel.Align == Alignment::Center ? "\t" : panel.Align == Alignment::Right ? "\t\t" : "";
    // Right-aligned text keeps a blank's distance from the panel's edge.
    const std::string text = prefix + panel.Text + (panel.Align == Alignment::Right ? " " : "");
    SendMessageW(handle_, SB_SETTEXTW, static_cast<WPARAM>(index) | (panel.Bevel ? 0 : SBT_NOBORDERS),
                 reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

// An index out of range is ignored. Without a window the text is just stored, and afterCreate
// shows it later.
void StatusBar::setText(int index, const std::string& text) {
    if (index < 0 || index >= panelCount()) return;
    panels_[static_cast<size_t>(index)].Text = text;
    mirrorPanel(index);
}

void StatusBar::setBevel(int index, bool bevel) {
    if (index < 0 || index >= panelCount()) return;
    panels_[static_cast<size_t>(index)].Bevel = bevel;
    mirrorPanel(index);
}

// ---- ProgressBar -------------------------------------------------------

ProgressBar::ProgressBar(std::string name) : Control(std::move(name)) {}

HWND ProgressBar::createWindow(HWND parentWindow) { return createChild(PROGRESS_CLASSA, 0, 0, parentWindow); }

void ProgressBar::afterCreate() {
    // The range goes first because the bar clamps a position to its current range: 150 of 200
    // would stop at 100 in a new bar.
    SendMessageW(handle_, PBM_SETRANGE32, minimum_, maximum_);
    SendMessageW(handle_, PBM_SETSTEP, step_, 0);
    SendMessageW(handle_, PBM_SETPOS, position_, 0);
}

void ProgressBar::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    if (handle_) SendMessageW(handle_, PBM_SETRANGE32, minimum_, maximum_);
}

void ProgressBar::setPosition(int position) {
    // Clamped to the range set so far, so call setRange first; with 0 to 100, 130 becomes 100 and
    // -5 becomes 0.
    position_ = position < minimum_ ? minimum_ : position > maximum_ ? maximum_ : position;
    if (handle_) SendMessageW(handle_, PBM_SETPOS, position_, 0);
}

// ---- PageControl -------------------------------------------------------

PageControl::PageControl(std::string name) : Control(std::move(name)) {}

HWND PageControl::createWindow(HWND parentWindow) {
    // WS_EX_CONTROLPARENT lets the Tab key reach controls inside the pages; WS_CLIPCHILDREN keeps
    // the tab control from painting over them.
    return createChild(WC_TABCONTROLA, WS_CLIPCHILDREN | WS_TABSTOP, WS_EX_CONTROLPARENT, parentWindow);
}

void PageControl::addPage(Panel* page) {
    // Only the first page starts visible, matching active_, which starts at 0.
    page->setVisible(pages_.empty());
    pages_.push_back(page);
    page->setParent(this);
    placePages();
    if (handle_) afterCreate();
}

void PageControl::afterCreate() {
    // Also run by addPage on an existing window, so the tabs are cleared first to avoid
    // duplicates.
    SendMessageW(handle_, TCM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < pages_.size(); ++i) {
        std::wstring caption = Widen(pages_[i]->caption());
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = caption.data();
        SendMessageW(handle_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&tab));
    }
    SendMessageW(handle_, TCM_SETCURSEL, active_, 0);
    placePages();
}

// Pages fill the tab control's display area; their bounds do not depend on a window.
void PageControl::placePages() {
    // The same display area with and without a window, so that the pages'
    // controls can be laid out before the window exists.
    const RECT area{4, 24, width_ - 4, height_ - 4};
    // A control of 200 by 150 gives each page the position 4, 24 and the size 192 by 122.
    for (Panel* page : pages_) page->setBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

void PageControl::setActivePage(Panel* page) {
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i] == page) active_ = static_cast<int>(i);
        pages_[i]->setVisible(pages_[i] == page);
    }
    if (handle_) SendMessageW(handle_, TCM_SETCURSEL, active_, 0);
}

void PageControl::selectNextPage(bool backwards) {
    if (pages_.size() < 2) return;
    const int count = pageCount();
    // Adding count - 1 steps back without a negative remainder: from page 0 of 3, (0 + 2) % 3 is
    // 2.
    setActivePage(pages_[static_cast<size_t>((active_ + (backwards ? count - 1 : 1)) % count)]);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so OnChange is called here by hand.
    if (OnChange) OnChange();
}

bool PageControl::handleNotify(NMHDR* header, LRESULT& result) {
    if (header->code != TCN_SELCHANGE) return false;
    // The tab control has already moved its selection by now; the pages only follow it.
    const auto index = static_cast<int>(SendMessageW(handle_, TCM_GETCURSEL, 0, 0));
    if (index >= 0 && index < pageCount()) setActivePage(pages_[static_cast<size_t>(index)]);
    if (OnChange) OnChange();
    result = 0;
    return true;
}

// ---- Timer -------------------------------------------------------------

namespace {
// TimerProc receives just an id, so this map leads back to the Timer. It holds running timers
// only.
std::map<UINT_PTR, Timer*>& liveTimers() {
    static std::map<UINT_PTR, Timer*> timers;
    return timers;
}
bool timersLive = true;
}  // namespace

Timer::Timer(std::string name, unsigned interval, bool enabled)
    : name_(std::move(name)), interval_(interval), enabled_(enabled) {
    restart();
}

Timer::~Timer() {
    // With enabled_ false, restart only kills the timer and removes its map entry, leaving no
    // pointer to this object behind.
    enabled_ = false;
    restart();
}

// Sets only the flag; a timer already running keeps ticking until its next restart.
void Timer::setLive(bool live) { timersLive = live; }

void Timer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    restart();
}

void Timer::setInterval(unsigned interval) {
    interval_ = interval;
    restart();
}

// Stops any running timer, then starts a new one if allowed, so a changed interval counts from
// zero. An interval of 0 leaves it stopped though still enabled.
void Timer::restart() {
    if (id_) {
        KillTimer(nullptr, id_);
        liveTimers().erase(id_);
        id_ = 0;
    }
    if (enabled_ && timersLive && interval_ > 0) {
        // Without a window, SetTimer ignores the id passed in and returns a new one, which must be
        // kept for KillTimer.
        id_ = SetTimer(nullptr, 0, interval_, TimerProc);
        if (id_) liveTimers()[id_] = this;
    }
}

void CALLBACK Timer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    // Nothing may unwind into the system's code that called us.
    try {
        // KillTimer does not remove a tick already queued, so an id may arrive that is no longer
        // in the map.
        auto it = liveTimers().find(id);
        if (it != liveTimers().end() && it->second->enabled_) it->second->fire();
    } catch (...) {
        OutputDebugStringW(L"ui: a timer handler failed\n");
    }
}

}  // namespace ui
