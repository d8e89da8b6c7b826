/*
 * Builds the main window with its menus, pages, tool bar and bars, and takes it from start-up to
 * closing. The constructor makes the controls and attaches their handlers; FormCreate then loads
 * the settings and the job list, and only after that creates the window's handle. The profile runs
 * through all of it: it gives the heights, the option names and the controls that belong to one
 * program alone. Closing passes through FormCloseQuery, which stops a running batch and waits for
 * its end, and then FormClose, which saves. While a question is open, a hold on the encoder pool
 * keeps jobs from starting or ending.
 */
#include "window/main_window.h"

#include <shellapi.h>

#include "window/menu_tags.h"
#include "utils/seams.h"
#include "engine/run_control.h"
#include "window/tag_sources_form.h"
#include "window/check_form.h"
#include "queue/dde.h"
#include "settings/settings_values.h"

namespace {

// Set by the constructor and cleared by the destructor, so TheMainWindow gives null before and
// after the window's life. It does not own the window.
MainWindow* theMainWindow = nullptr;

constexpr int kClientWidth = 503;
// The height that remains when the pages are hidden: the tool bar takes 0 to 45 and the bars below
// it 46 to 90.
constexpr int kMinPanelHeight = 90;

}  // namespace

MainWindow* TheMainWindow() { return theMainWindow; }

// Rows is built on Batch, and members are initialised in the order the class declares them, so
// Batch has to be declared before Rows.
MainWindow::MainWindow(const ProgramProfile& profile, std::string ddeService)
    : ui::Form("MainWindow"),
      Batch(profile, HandleWatch, [] { return SystemSeams().tickCount(); }, *this),
      Rows(Batch),
      profile_(profile),
      ddeService_(std::move(ddeService)) {
    // Set before the components are built, so that code running during the build can already reach
    // the window through TheMainWindow.
    theMainWindow = this;
    setMainForm(true);
    setCaption(profile_.windowCaption);
    setClientSize(kClientWidth, profile_.clientHeight);
    // Centred on the work area until the settings give a position.
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // width() and height() are the outer size, so the client size has to be set before this. In a
    // work area 1920 wide starting at 0, a window 510 wide gets left = (1920 - 510) / 2 = 705.
    setBounds(work.left + (work.right - work.left - width()) / 2, work.top + (work.bottom - work.top - height()) / 2,
              width(), height());
    BuildComponents();
    AttachSettingsHandlers();
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this] { FormClose(); };
    OnDestroy = [this] { FormDestroy(); };
    // An empty service name means no DDE server. It is made last because its macros use the queue
    // list, the toggles and MacroTimer, which have to exist by then.
    if (!ddeService_.empty())
        dde_ = std::make_unique<DdeServer>(ddeService_, profile_.ddeTopic,
                                           [this](const std::vector<std::string>& lines) { ExecuteMacro(lines); },
                                           [this] { DdeConversationClosed(); });
}

MainWindow::~MainWindow() {
    // The server's callbacks hold this window's pointer, so it goes first, before anything its
    // macros would use is taken away.
    dde_.reset();
    // The list shows no job from here on.
    Queue->setModel(nullptr);
    // Cleared only when it still points here, so that the end of one window does not wipe the
    // pointer to a later one.
    if (theMainWindow == this) theMainWindow = nullptr;
}

// ---- component tree ---------------------------------------------------------

void MainWindow::BuildComponents() {
    // Images and menus come first because the controls are given them while being made: the queue
    // list takes Wav2mp3, and each drop-down button takes its menu in its constructor. A menu made
    // later would reach its button as an unset pointer.
    BuildImages();
    BuildMenus();

    Main = make<ui::PageControl>(this, "Main");
    // The pages and MinPanel share the client height. With a height of 400, the pages take 0 to
    // 310 and MinPanel 310 to 400.
    Main->setBounds(0, 0, kClientWidth, profile_.clientHeight - kMinPanelHeight);
    // Both pages are made without a parent and handed to the page control below. BuildFilesPage
    // and BuildSettingsPage lay out their controls by the pages' width and height, so they have to
    // run after that.
    Files = make<ui::Panel>(nullptr, "Files");
    Files->setCaption("Files");
    Defaults = make<ui::Panel>(nullptr, "Defaults");
    Defaults->setCaption("Settings");
    Main->addPage(Files);
    Main->addPage(Defaults);
    Main->setActivePage(Files);

    MinPanel = make<ui::Panel>(this, "MinPanel");
    MinPanel->setBounds(0, profile_.clientHeight - kMinPanelHeight, kClientWidth, kMinPanelHeight);

    BuildFilesPage();
    BuildSettingsPage();
    BuildToolBar();
    // Runs once the shared pages exist, so that the program's own controls can be put on them.
    // Toggles a program does not make stay null, which DefaultOptions allows for.
    profile_.buildProgramControls(*this);

    Timer = own<ui::Timer>("Timer", 1000, false);
    SettingsTimer = own<ui::Timer>("SettingsTimer", 100, false);
    ScrollTimer = own<ui::Timer>("ScrollTimer", 500, false);
    MacroTimer = own<ui::Timer>("MacroTimer", 50, false);
    // This timer runs only while rows are held back: HoldListForMacros enables it, and its first
    // tick shows the rows and disables it again.
    MacroTimer->OnTimer = [this] { ShowHeldMacroRows(); };
    // The remaining handlers are attached only now, when the shared controls and the program's own
    // all exist.
    AttachEngineHandlers(*this);
    AttachOptionMenus();
    AttachTargetFolder();
    AttachEditingHandlers();
}

void MainWindow::BuildImages() {
    // The images are known by their index, which is the order of the add calls, so a new image
    // belongs at the end.
    Wav2mp3 = own<ui::ImageList>();
    constexpr int n = ui::ImageList::kSize;
    // Images 0 to 4: a note sheet filling up in quarters; image 5: the tag marker.
    for (int stage = 0; stage <= 4; ++stage) {
        ui::ImageList::Pixels pixels(n * n, 0);
        for (int y = 1; y < n - 1; ++y)
            for (int x = 3; x < n - 3; ++x) {
                const bool border = y == 1 || y == n - 2 || x == 3 || x == n - 4;
                // Fills from the bottom up, multiplying instead of dividing so that no fraction is
                // lost. With n = 16 and stage 2 the test is (14 - y) * 4 < 28, true from row 8
                // down, which is the lower half. Stage 0 fills nothing, stage 4 everything inside
                // the border.
                const bool filled = (n - 2 - y) * 4 < stage * (n - 2);
                pixels[y * n + x] = border ? 0xFF404040u : filled ? 0xFF2E8B57u : 0xFFFFFFFFu;
            }
        Wav2mp3->add(pixels);
    }
    ui::ImageList::Pixels tag(n * n, 0);
    // The slanted edge comes from the row number: row 4 gets 6 pixels, each row below one more, up
    // to the full 12 from row 10 on. The coordinates are fixed, so n has to be at least 14 for the
    // pixels to stay in their rows.
    for (int y = 4; y < 12; ++y)
        for (int x = 2; x < 14; ++x) tag[y * n + x] = (x - 2 < y - 4 + 6) ? 0xFFD2691Eu : 0;
    Wav2mp3->add(tag);
}

void MainWindow::BuildFilesPage() {
    const int pageWidth = Files->width();
    const int pageHeight = Files->height();
    Queue = make<ui::ListView>(Files, "Queue");
    // The 48 left free below the list hold two rows of bars and buttons, each 20 high, at 45 and
    // 22 from the bottom.
    Queue->setBounds(0, 0, pageWidth, pageHeight - 48);
    Queue->addColumn("Name", 315);
    Queue->addColumn("Status", 145);
    Queue->setImages(Wav2mp3);
    // The list gets its rows from this model, which the destructor takes away again before the
    // members go.
    Queue->setModel(&Rows);

    WaveBar = make<ui::StatusBar>(Files, "WaveBar");
    WaveBar->setBounds(0, pageHeight - 45, 345, 20);
    // QueueChange writes these six panels by index, so their order is fixed. Their widths add up
    // to the bar's 345 (55 + 60 + 70 + 40 + 60 + 60); widening one means narrowing another or
    // moving what lies to the right.
    WaveBar->addPanel("", 55, ui::Alignment::Center);
    WaveBar->addPanel("", 60, ui::Alignment::Center);
    // Wide enough for a lossy source's format and bitrate ("WMA Pro 384k").
    WaveBar->addPanel("", 70, ui::Alignment::Center);
    WaveBar->addPanel("", 40, ui::Alignment::Center);
    WaveBar->addPanel("", 60, ui::Alignment::Right);
    WaveBar->addPanel("", 60, ui::Alignment::Right);

    DriveButton = make<ui::DropDownButton>(Files, "DriveButton", "Req. and free", DrivesMenu);
    DriveButton->setBounds(pageWidth - 134, pageHeight - 45, 134, 20);
    TotalBar = make<ui::StatusBar>(Files, "TotalBar");
    TotalBar->setBounds(pageWidth - 134, pageHeight - 22, 134, 20);
    TotalBar->addPanel("0mb", 65, ui::Alignment::Right);
    TotalBar->addPanel("", 65, ui::Alignment::Right);

    // The option buttons left of it are the program's own.
    IDButton = make<ui::Button>(Files, "IDButton", "ID3");
    IDButton->setBounds(302, pageHeight - 22, 40, 20);
    // Nothing is selected at the start; QueueChange enables the button when exactly one job is
    // selected.
    IDButton->setEnabled(false);
}

namespace {

ui::Panel* MakeGroup(MainWindow& window, ui::Panel* page, const char* name, const char* caption, int left, int top,
                     int width, int height) {
    auto* group = window.make<ui::Panel>(page, name);
    group->setCaption(caption);
    group->setGroupBox(true);
    group->setBounds(left, top, width, height);
    return group;
}

// Positions are relative to the group. Rows at 16 and 34, each 16 high, fit a group 54 high, and a
// single row fits one of 36.
ui::Toggle* MakeCheck(MainWindow& window, ui::Panel* group, const char* name, const char* caption, int left, int top,
                      int width) {
    auto* toggle = window.make<ui::Toggle>(group, name, caption);
    toggle->setBounds(left, top, width, 16);
    return toggle;
}

}  // namespace

void MainWindow::BuildSettingsPage() {
    ui::Panel* page = Defaults;
    const int pageWidth = page->width();
    const int pageHeight = page->height();
    const int right = 250;
    // The right column ends 4 short of the page's edge and splits into two halves with a gap of 4.
    // A page 500 wide gives rightWidth = 246 and half = 121, so the halves cover 250 to 371 and
    // 375 to 496.
    const int rightWidth = pageWidth - right - 4;
    const int half = (rightWidth - 4) / 2;

    // The encoder group is the program's own (see the program folder).
    EncoderGroup = MakeGroup(*this, page, "EncoderGroup", "Encoder", 4, 2, 240, pageHeight - 80);

    ui::Panel* misc = MakeGroup(*this, page, "MiscGroup", "Misc", right, 2, rightWidth, 54);
    RegistryButton = MakeCheck(*this, misc, "RegistryButton", "Integrate into shell", 10, 16, rightWidth - 20);
    Autostart = MakeCheck(*this, misc, "Autostart", "Autostart on enqueue", 10, 34, rightWidth - 20);

    ui::Panel* onEnd = MakeGroup(*this, page, "OnEndGroup", "On end", right, 60, half, 54);
    CloseProg = MakeCheck(*this, onEnd, "CloseProg", "Close", 10, 16, half - 20);
    ShutDown = MakeCheck(*this, onEnd, "ShutDown", "Shutdown", 10, 34, half - 20);
    CloseProg->setGroup(1, true);
    ShutDown->setGroup(1, true);

    ui::Panel* checks = MakeGroup(*this, page, "ChecksGroup", "Disable checks", right + half + 4, 60, half, 54);
    // The sense is inverted, as the group's caption says: a toggle that is down turns its check
    // off.
    OffSpace = MakeCheck(*this, checks, "OffSpace", "Free space", 10, 16, half - 20);
    OffOverWrite = MakeCheck(*this, checks, "OffOverWrite", "Overwriting", 10, 34, half - 20);

    ui::Panel* unfinished = MakeGroup(*this, page, "UnfinishedGroup", "Unfinished", right, 118, rightWidth, 36);
    SaveListButton = MakeCheck(*this, unfinished, "SaveListButton", "Job save", 10, 16, half - 20);
    DeleteFileButton = MakeCheck(*this, unfinished, "DeleteFileButton", "File delete", half + 10, 16, half - 20);

    // Encoders at once, in the gap between the unfinished jobs' group and the encoder row.
    auto* parallelLabel = make<ui::Label>(page, "ParallelLabel", "Parallel jobs");
    parallelLabel->setBounds(right + 10, 158, 80, 16);
    // The caption "1" matches the entry that BuildMenus checks at first, so the two have to change
    // together.
    ParallelButton = make<ui::DropDownButton>(page, "ParallelButton", "1", ParallelMenu);
    ParallelButton->setBounds(right + half + 4, 155, 56, 20);

    // Encoder row.
    int row = pageHeight - 72;
    // The three bottom rows are placed from the page's lower edge, at 72, 48 and 24 above it,
    // while the groups are placed from the top. The parallel button ends at 175, so a page lower
    // than 247 would make them overlap.
    PathButton = make<ui::Button>(page, "PathButton", "Use encoder");
    PathButton->setBounds(4, row, 80, 21);
    // Unlike its neighbours, this edit takes its name from the settings, by the profile's stored
    // set, so the name is not free to choose here.
    EncoderPath = make<ui::Edit>(page, settings::EncoderPathValueName(profile_.storedSet), profile_.encoderDefaultPath);
    EncoderPath->setReadOnly(true);
    // With a version label the edit ends at pageWidth - 64, and the label fills pageWidth - 60 to
    // pageWidth - 4. Without one the edit itself reaches pageWidth - 4.
    EncoderPath->setBounds(88, row + 1, profile_.showsEncoderVersion ? pageWidth - 88 - 64 : pageWidth - 92, 19);
    if (profile_.showsEncoderVersion) {
        BEVersion = make<ui::Label>(page, "BEVersion", "", ui::Label::Align::Right);
        BEVersion->setBounds(pageWidth - 60, row + 4, 56, 16);
    }

    // Target row.
    row += 24;
    OutFolderButton = make<ui::Button>(page, "OutFolderButton", "Target folder");
    OutFolderButton->setBounds(4, row, 80, 21);
    RxSpeedButton1 = make<ui::DropDownButton>(page, "RxSpeedButton1", "", RecentMenu);
    // Starts at 84, exactly where the "Target folder" button ends, so the two stand together as
    // one control.
    RxSpeedButton1->setBounds(84, row, 16, 21);
    OutputFolder = make<ui::Edit>(page, "OutputFolder");
    OutputFolder->setBounds(104, row + 1, pageWidth - 104 - 54, 19);
    ClearFolder = make<ui::Button>(page, "ClearFolder", "Clear");
    ClearFolder->setBounds(pageWidth - 50, row, 46, 21);

    // Tree row: the depth button sits in the gap of its label.
    row += 24;
    // Made before its label, so that it lies above it.
    TreeButton = make<ui::DropDownButton>(page, "TreeButton", "0", TreeMenu);
    TreeButton->setBounds(38, row, 44, 21);
    // The run of spaces makes room for the button, which covers 38 to 82. A change to the text has
    // to keep that gap, or the button hides words.
    auto* treeLabel = make<ui::Label>(page, "TreeLabel", "Copy                   deep levels of input tree");
    treeLabel->setBounds(8, row + 4, 240, 16);
    // Where queued jobs' tags come from: a dialog of its own.
    TagsButton = make<ui::Button>(page, "TagsButton", "Tags...");
    // The three buttons of this row are placed from the right edge with gaps of 4: "Restore
    // defaults" begins 104 from it, "Tags..." 172 and "MP3 check..." 252. A new width for one
    // moves those to its left.
    TagsButton->setBounds(pageWidth - 104 - 4 - 64, row, 64, 21);
    TagsButton->OnClick = [this] {
        // The dialog lives on the stack, which suffices because showModal returns only when it has
        // closed. It is centred over this window: with left 100 and width 510, a dialog 310 wide
        // is put at 200.
        TTagSourcesForm form(*this);
        form.setBounds(left() + (width() - form.width()) / 2, top() + (height() - form.height()) / 2, form.width(),
                       form.height());
        form.showModal(handle());
    };
    // The check of each MP3 and its loudness: a dialog of its own.
    CheckButton = make<ui::Button>(page, "CheckButton", "MP3 check...");
    CheckButton->setBounds(pageWidth - 104 - 4 - 64 - 4 - 76, row, 76, 21);
    CheckButton->OnClick = [this] {
        // Made anew for each click and centred like the tags dialog above.
        TCheckForm form(*this);
        form.setBounds(left() + (width() - form.width()) / 2, top() + (height() - form.height()) / 2, form.width(),
                       form.height());
        form.showModal(handle());
    };
    ResetButton = make<ui::Button>(page, "ResetButton", "Restore defaults");
    ResetButton->setBounds(pageWidth - 104, row, 100, 21);
}

void MainWindow::BuildToolBar() {
    SpeedBar1 = make<ui::Panel>(MinPanel, "SpeedBar1");
    SpeedBar1->setBounds(0, 0, kClientWidth, 45);
    SpeedBar1->setBevel(true);
    SpeedBar1->OnDblClick = [this] { SpeedBar1DblClick(); };

    auto toolButton = [this](const char* name, const char* caption, int left) {
        auto* button = make<ui::Toggle>(SpeedBar1, name, caption, ui::Toggle::Look::PushButton);
        button->setBounds(left, 5, 73, 34);
        return button;
    };
    Open = toolButton("Open", "Add", 5);
    Open->setGroup(1, true);
    // OpenClick holds this button down while its dialog is open and lets it up at the end.
    Open->OnClick = [this] { OpenClick(); };
    Encode = toolButton("Encode", "Encode", 84);
    Stop = toolButton("Stop", "Stop", 157);
    Encode->setGroup(2, false);
    Stop->setGroup(2, false);
    // Stop and Pause start disabled because no batch is running yet.
    Stop->setEnabled(false);
    Pause = toolButton("Pause", "Pause", 236);
    Pause->setEnabled(false);
    Bye = make<ui::Button>(SpeedBar1, "Bye", "Bye");
    Bye->setBounds(kClientWidth - 78, 5, 73, 34);
    Bye->OnClick = [this] { ByeClick(); };

    Panel3 = make<ui::Panel>(MinPanel, "Panel3");
    Panel3->setBounds(0, 46, kClientWidth, 44);

    AllBar1 = make<ui::StatusBar>(Panel3, "AllBar1");
    // The panels fill the bar exactly (38 + 20 + 38 + 100 = 196). The last one leads into the
    // Selector button beside it, so that they read together as "Estimated time for" and "Batch" or
    // "Current".
    AllBar1->setBounds(4, 1, 196, 20);
    AllBar1->addPanel("000", 38, ui::Alignment::Center);
    AllBar1->addPanel("of", 20, ui::Alignment::Center, false);
    AllBar1->addPanel("000", 38, ui::Alignment::Center);
    AllBar1->addPanel("Estimated time for", 100, ui::Alignment::Right, false);
    // Shows the entry that BuildMenus checks in EstMenu; FormCreate sets the caption again from
    // the loaded settings.
    Selector = make<ui::DropDownButton>(Panel3, "Selector", EstimateNames[1], EstMenu);
    Selector->setBounds(202, 1, 56, 20);

    AllBar2 = make<ui::StatusBar>(Panel3, "AllBar2");
    AllBar2->setBounds(kClientWidth - 188, 1, 184, 20);
    AllBar2->addPanel("00:00:00", 65, ui::Alignment::Center);
    // The speed takes up to four digits before its point ("9999.99x").
    AllBar2->addPanel("Speed", 59, ui::Alignment::Right, false);
    AllBar2->addPanel("0.00x", 60, ui::Alignment::Right);

    AllBar3 = make<ui::StatusBar>(Panel3, "AllBar3");
    // The width is 495, the sum of the five panels: 90 + 65 + 10 + 285 + 45.
    AllBar3->setBounds(4, 23, kClientWidth - 8, 20);
    AllBar3->addPanel("Elapsed time", 90, ui::Alignment::Left, false);
    AllBar3->addPanel("00:00:00", 65, ui::Alignment::Center);
    AllBar3->addPanel("", 10, ui::Alignment::Left, false);
    AllBar3->addPanel("", 285);
    AllBar3->addPanel("0%", 45, ui::Alignment::Right);
    Completed = make<ui::ProgressBar>(Panel3, "Completed");
    // The progress bar lies over the empty fourth panel, which covers 169 to 454, and keeps 1
    // inside each end, from 170 to 453. The sum repeats the widths of the panels before it, so
    // both have to change together.
    Completed->setBounds(4 + 90 + 65 + 10 + 1, 24, 283, 18);
    Completed->setRange(0, 100);
    Completed->setStep(1);
}

void MainWindow::BuildMenus() {
    FilesMenu = own<ui::PopupMenu>("FilesMenu");
    AddFile = FilesMenu->add("AddFile", "Add...");
    AddFile->OnClick = [this](ui::MenuItem&) { OpenClick(); };
    SortMenu = own<ui::PopupMenu>("SortMenu");
    BuildEditingMenus();
    DrivesMenu = own<ui::PopupMenu>("DrivesMenu");
    RecentMenu = own<ui::PopupMenu>("RecentMenu");
    // The five entries are made in advance, blank and hidden, so the menu shows none of them until
    // an entry is made visible.
    for (int i = 0; i < 5; ++i) RecentMenu->add("Recent" + std::to_string(i), "", menu_tags::MenuTag(menu_tags::kRecent, i))->setVisible(false);

    // The bitrate, priority or VBR, and switch menus are the program's own.
    StereoMenu = own<ui::PopupMenu>("StereoMenu");
    // The tag carries the index in stereoNames. The same index is what a job stores as its stereo
    // mode and what QueueChange looks up, so reordering the names changes the meaning of stored
    // jobs.
    for (size_t i = 0; i < profile_.stereoNames.size(); ++i)
        StereoMenu->add("", profile_.stereoNames[i], menu_tags::MenuTag(menu_tags::kStereo, static_cast<int>(i)))->setRadioItem(true);
    TreeMenu = own<ui::PopupMenu>("TreeMenu");
    for (int depth = 0; depth <= 3; ++depth) {
        ui::MenuItem* entry = TreeMenu->add("", std::to_string(depth), menu_tags::MenuTag(menu_tags::kTree, depth));
        entry->setRadioItem(true);
        // Depth 0 is checked to match the "0" that TreeButton shows at first.
        entry->setChecked(depth == 0);
    }
    ParallelMenu = own<ui::PopupMenu>("ParallelMenu");
    for (const int parallel : {1, 2, 3, 4, 6, 8, 12, kMaxParallelJobs, kAutoParallelJobs}) {
        // The tag carries the number of jobs itself and not the place in the menu, so entries can
        // be added or moved without changing what the others mean.
        ui::MenuItem* entry = ParallelMenu->add("", settings::ParallelJobsCaption(parallel),
                                                menu_tags::MenuTag(menu_tags::kParallel, parallel));
        entry->setRadioItem(true);
        entry->setChecked(parallel == 1);
    }
    EstMenu = own<ui::PopupMenu>("EstMenu");
    // Tags 0 and 1 follow the order of EstimateNames, where FormCreate takes 1 for the batch and 0
    // for the current job.
    EstMenu->add("", "Current", menu_tags::MenuTag(menu_tags::kEstimate, 0))->setRadioItem(true);
    EstMenu->add("", "Batch", menu_tags::MenuTag(menu_tags::kEstimate, 1))->setRadioItem(true);
    EstMenu->item(1)->setChecked(true);
}

// ---- the window's life --------------------------------------------------------

void MainWindow::FormCreate() {
    DriveIndex = 0;
    // The settings have to come before the job list: RestoreJobList asks SaveListButton whether to
    // restore at all, takes the defaults for its jobs from DefaultOptions, and may start encoding
    // if Autostart is down.
    StoreSettings(StoreMode::LoadSettings);
    StoreSettings(StoreMode::LoadJobList);
    createHandle();
    // Needs the handle made just before. Dropped files then arrive in WndProc as WM_DROPFILES.
    DragAcceptFiles(handle(), TRUE);
    ui::Application& application = ui::Application::instance();
    application.OnMinimize = [this] { AppMinimize(); };
    application.OnRestore = [this] { AppRestore(); };
    application.OnDeactivate = [this] { AppDeactivate(); };
    application.OnActivate = [this] { AppActivate(); };
    AppMinimized = false;
    // The title that AppRestore and AppActivate put back, so a title set later lasts only until
    // the window is restored or activated.
    SavedTitle = application.title();
    // Comes after the loading of the settings, so that the caption follows the loaded choice and
    // not the first one given in BuildToolBar.
    Selector->setCaption(EstimateForBatch ? EstimateNames[1] : EstimateNames[0]);
}

void MainWindow::FormCloseQuery(bool& canClose) {
    canClose = true;
    // With no batch running there is nothing to ask, and FormClose does the saving.
    if (!Batch.active()) return;
    {
        // Ends met while the question is open are handled after the stop.
        EncoderPool::Hold hold(Batch.pool());
        // ShowMessage takes a hold of its own, but that one ends with the question. The outer hold
        // lasts until TerminateEncoder has run, so no job can start or end between the answer and
        // the stop.
        if (ShowMessage("Encoding is not completed.\rAre you sure to lose changes?", "Warning",
                        MB_YESNO | MB_ICONQUESTION) != IDYES) {
            canClose = false;
            // The batch goes on, so the button has to show as down again.
            Encode->setDown(true);
            return;
        }
        TerminateEncoder();
    }
    // The monitor meets the stopped encoders as soon as they have ended, puts
    // their jobs back to "Queued" and disables its timer; the settings and the
    // job list are saved after that. Should an encoder have ended by itself
    // just before the answer, the monitor finishes that job and launches no
    // other (TerminateEncoder).
    ui::Application& application = ui::Application::instance();
    // The hold is released by now, otherwise the ends of the encoders would never be handled here.
    // The second test matters because processMessages may just have ended the batch, and waiting
    // then could last with nothing left to come.
    while (Batch.active()) {
        application.processMessages();
        if (Batch.active()) application.waitForWork();
    }
    StoreSettings(StoreMode::SaveAll);
}

void MainWindow::FormClose() {
    StoreSettings(StoreMode::SaveAll);
    // The recovery file stands in for the job list after a forced end, so it is given up only when
    // the regular save is done.
    EndRecovery();
}

void MainWindow::FormDestroy() {
    // Without a handle there is no registration to undo.
    if (handle()) DragAcceptFiles(handle(), FALSE);
}

void MainWindow::ByeClick() { close(); }

void MainWindow::SpeedBar1DblClick() {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Measured before anything moves. An exact comparison is enough because WndProc snaps a window
    // near the lower edge right onto it.
    const bool bottomAnchored = top() + height() == work.bottom;
    Main->setVisible(!Main->visible());
    // Read after the switch, so it is positive when the pages have just appeared and negative when
    // they have gone.
    const int delta = Main->visible() ? Main->height() : -Main->height();
    // A window standing on the lower edge keeps its bottom and moves its top. With a scale of 1
    // and pages 310 high, hiding them takes a window from top 600 and height 440 to top 910 and
    // height 130; the bottom stays at 1040.
    const int newTop = bottomAnchored ? top() - ui::Scale(delta) : top();
    // The tool bar and progress bars stay at the bottom of the client area.
    MinPanel->setTop(MinPanel->top() + delta);
    // The window's bounds take the scaled change, while MinPanel above is moved by the unscaled
    // one, in the units of the layout.
    setBounds(left(), newTop, width(), height() + ui::Scale(delta));
}

void MainWindow::AppMinimize() { AppMinimized = true; }

void MainWindow::AppRestore() {
    AppMinimized = false;
    // Puts back the start-up title, whatever was shown while the window was minimised.
    ui::Application::instance().setTitle(SavedTitle);
}

void MainWindow::AppDeactivate() { AppActive = false; }

void MainWindow::AppActivate() {
    AppActive = true;
    ui::Application::instance().setTitle(SavedTitle);
}

int MainWindow::ShowMessage(const std::string& text, const std::string& title, UINT flags) {
    // No job starts or ends from inside the question's message loop.
    EncoderPool::Hold hold(Batch.pool());
    // Gives back the id of the button pressed, such as IDYES, which FormCloseQuery decides by.
    return SystemSeams().messageBox(handle(), text, title, flags);
}

// A fresh copy of the settings page's current choices. It is taken for each file queued, so a
// later change there reaches only files added after it.
Mp3Group MainWindow::DefaultOptions() const {
    // A toggle the program did not make is null and counts as up, so its flag stays false.
    auto down = [](const ui::Toggle* toggle) { return toggle && toggle->down(); };
    Mp3Group options;
    options.Bitrate = DefaultBitrate;
    options.Stereo = DefaultStereo;
    // An option the program lacks is stored as 0, whatever default is set, so it cannot slip into
    // a job. For VBR, 0 is the value shown as "Off".
    options.Priority = profile_.hasPriorityOption ? DefaultPriority : 0;
    options.VBR = profile_.hasVbrOption ? DefaultVBR : 0;
    options.InfoTag = InfoTagItem && DefaultInfoTag;
    options.Private = down(PrivateBit);
    options.Psycho = down(PsychoBit);
    options.Quality = down(QualityBit);
    options.Cutoff = down(CutOffBit);
    options.Block = down(BlockBit);
    options.Copyright = down(CopyrightBit);
    options.Copy = down(CopyBit);
    options.CRC = down(CRCBit);
    options.Delete = down(DeleteBit);
    return options;
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // WndProc sees a message first but cannot hold it back: the base form gets each one as well,
    // with the changes made through lParam, such as a snapped window position.
    WndProc(message, wParam, lParam);
    return ui::Form::handleMessage(message, wParam, lParam);
}
