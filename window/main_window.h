#pragma once
// The main window: the one form on which the whole program lives, and the
// observer of its batch. Its handlers lie beside it in window/, one file each
// (intake.cpp, queue_editing.cpp, info_bars.cpp, disk_space.cpp, ...); the
// component tree and the window's own life are in main_window.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_profile.h"
#include "window/queue_rows.h"
#include "window/shutdown_countdown.h"
#include "batch/batch.h"
#include "engine/encoder_pool.h"
#include "engine/run_control.h"
#include "queue/file_data.h"
#include "settings/recovery.h"
#include "tags/job_tags.h"
#include "ui/ui.h"

class DdeServer;
class MainWindow;

// Wires the run controls and the monitor timer to the engine's handlers.
void AttachEngineHandlers(MainWindow& window);

// The pool's waits, through the user-interface thread's watched-handle loop.
class ApplicationHandleWatcher : public HandleWatcher {
public:
    void watch(HANDLE handle, std::function<void()> signalled) override;
    void unwatch(HANDLE handle) override;
};

class MainWindow : public ui::Form, private batch::BatchObserver {
public:
    // ddeService: the name the DDE server registers (the executable's base name).
    explicit MainWindow(const ProgramProfile& profile, std::string ddeService = {});
    ~MainWindow() override;

    const ProgramProfile& profile() const { return profile_; }
    bool isSettingsPageShown() const { return Main->activePage() == Defaults; }

    // ---- components: Files page -------------------------------------------
    ui::PageControl* Main = nullptr;
    ui::Panel* Files = nullptr;
    ui::Panel* Defaults = nullptr;
    ui::ListView* Queue = nullptr;
    ui::StatusBar* WaveBar = nullptr;
    ui::DropDownButton* DriveButton = nullptr;
    ui::StatusBar* TotalBar = nullptr;
    ui::DropDownButton* Mp3BitrateButton = nullptr;
    ui::DropDownButton* Mp3PrioButton = nullptr;  // fendrel
    ui::DropDownButton* Mp3VBRButton = nullptr;   // quillet
    ui::DropDownButton* Mp3StereoButton = nullptr;
    ui::DropDownButton* Mp3BitsButton = nullptr;
    ui::Button* IDButton = nullptr;

    // ---- components: Settings page (null where the program lacks them) ----
    ui::Panel* EncoderGroup = nullptr;
    ui::Toggle* PrivateBit = nullptr;    // fendrel
    ui::Toggle* PsychoBit = nullptr;     // quillet
    ui::Toggle* QualityBit = nullptr;    // quillet
    ui::Toggle* CutOffBit = nullptr;     // quillet
    ui::Toggle* BlockBit = nullptr;      // quillet
    ui::Toggle* CopyrightBit = nullptr;
    ui::Toggle* CopyBit = nullptr;
    ui::Toggle* CRCBit = nullptr;
    ui::Toggle* DeleteBit = nullptr;
    ui::DropDownButton* Bitrate = nullptr;
    ui::DropDownButton* StereoButton = nullptr;
    ui::DropDownButton* Priority = nullptr;  // fendrel
    ui::DropDownButton* VBR = nullptr;       // quillet
    ui::Edit* OtherParam = nullptr;          // quillet
    ui::Toggle* RegistryButton = nullptr;
    ui::Toggle* Autostart = nullptr;
    ui::Toggle* CloseProg = nullptr;
    ui::Toggle* ShutDown = nullptr;
    ui::Toggle* OffSpace = nullptr;
    ui::Toggle* OffOverWrite = nullptr;
    ui::Toggle* SaveListButton = nullptr;
    ui::Toggle* DeleteFileButton = nullptr;
    ui::Button* PathButton = nullptr;
    ui::Edit* EncoderPath = nullptr;     // BladePath (fendrel) / LamePath (quillet)
    ui::Label* BEVersion = nullptr;      // fendrel
    ui::Button* OutFolderButton = nullptr;
    ui::DropDownButton* RxSpeedButton1 = nullptr;
    ui::Edit* OutputFolder = nullptr;
    ui::Button* ClearFolder = nullptr;
    ui::DropDownButton* TreeButton = nullptr;
    ui::DropDownButton* ParallelButton = nullptr;  // "Parallel jobs"
    ui::Button* TagsButton = nullptr;     // opens "Tags": where queued jobs' tags come from
    ui::Button* CheckButton = nullptr;    // opens "MP3 check": "Check each MP3" and "ReplayGain"
    ui::Button* ResetButton = nullptr;

    // ---- components: tool bar and progress bars --------------------------
    ui::Panel* MinPanel = nullptr;
    ui::Panel* SpeedBar1 = nullptr;
    ui::Panel* Panel3 = nullptr;
    ui::Toggle* Open = nullptr;
    ui::Toggle* Encode = nullptr;
    ui::Toggle* Stop = nullptr;
    ui::Toggle* Pause = nullptr;
    ui::Button* Bye = nullptr;
    ui::StatusBar* AllBar1 = nullptr;
    ui::DropDownButton* Selector = nullptr;
    ui::StatusBar* AllBar2 = nullptr;  // estimated time "00:00:00", "Speed", the speed "0.00x" (up to "9999.99x")
    ui::StatusBar* AllBar3 = nullptr;
    ui::ProgressBar* Completed = nullptr;

    // ---- components without a place on screen -----------------------------
    ui::Timer* Timer = nullptr;
    ui::Timer* SettingsTimer = nullptr;
    ui::Timer* ScrollTimer = nullptr;
    ui::Timer* MacroTimer = nullptr;
    ui::ImageList* Wav2mp3 = nullptr;
    ui::PopupMenu* FilesMenu = nullptr;
    ui::PopupMenu* SortMenu = nullptr;
    ui::PopupMenu* DrivesMenu = nullptr;
    ui::PopupMenu* RecentMenu = nullptr;
    ui::PopupMenu* BitrateMenu = nullptr;
    ui::PopupMenu* PrioMenu = nullptr;  // fendrel
    ui::PopupMenu* VBRMenu = nullptr;   // quillet
    ui::PopupMenu* BitsMenu = nullptr;
    ui::PopupMenu* StereoMenu = nullptr;
    ui::PopupMenu* TreeMenu = nullptr;
    ui::PopupMenu* ParallelMenu = nullptr;
    ui::PopupMenu* EstMenu = nullptr;
    ui::MenuItem* InfoTagItem = nullptr;  // quillet, in VBRMenu
    ui::MenuItem* AddFile = nullptr;      // in FilesMenu

    // ---- fields ---------------------------------------------------------------
    bool AppMinimized = false;
    bool AppActive = false;
    std::string SavedTitle;
    int DriveIndex = 0;

    int DefaultBitrate = 128;
    int DefaultStereo = 0;
    int DefaultTreeDepth = 0;
    int DefaultPriority = 2;   // fendrel
    int DefaultVBR = 0;        // quillet
    bool EstimateForBatch = true;
    bool WritesId3v2 = false;  // tags get an ID3 version 2.3 tag at the file's start too (the tag dialog's "ID3v2")
    TagRules IntakeTags;       // where a queued job's tag comes from ("Source tags", "Tags from file names")
    // ---- output names (set in the "Tags" dialog)
    std::string OutputPattern;  // "Output names": the MP3's folders and name from its tag; empty: the source's name
    bool CopiesCover = false;   // "Copy cover": the folder image a tag takes, copied beside the MP3s

    int ParallelJobs = 1;      // "Parallel jobs": encoders at once; 0 = one per logical processor
    // The check of each MP3 after its encoder, and its loudness (the dialog "MP3 check").
    bool ChecksMp3 = false;    // "Check each MP3", as saved or chosen
    // A "Verify" value was saved or the box was set: ChecksMp3 stands; else
    // the check follows the encoder (settings::ChecksEachMp3).
    bool ChecksMp3Chosen = false;
    int ReplayGainMode = 0;    // "ReplayGain": 0 off, 1 track, 2 track and album
    bool SalvagesDamaged = false;  // "Damaged sources": a damaged lossy source encoded as far as it plays

    // Values that captions and menu marks show. Each is kept here and drawn
    // into its display; no caption is ever read back as a value.
    bool DefaultInfoTag = true;               // quillet: "Info Tag" of new jobs, the mark in VBRMenu
    std::string EncoderVersion;               // fendrel: the encoder's version as BEVersion shows it ("v 0.80")
    std::vector<std::string> RecentFolders;   // RecentMenu's folders, most recent first; "" for an empty place
    std::vector<std::string> Drives;          // DrivesMenu's drives, letter and colon ("c:"), in menu order
    int ChosenDrive = -1;                     // the index in Drives of the drive checked in DrivesMenu; -1: none

    // ---- the batch: the jobs in queue order with their states, the run, the
    // ---- clock and the totals (batch/batch.h); the list shows it through Rows
    ApplicationHandleWatcher HandleWatch;  // the encoders' waits, in the window's message loop
    batch::Batch Batch;
    QueueRows Rows;

    // ---- the window's life (window/main_window.cpp) ---------------------------
    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void FormDestroy();
    void ByeClick();
    void SpeedBar1DblClick();
    void AppMinimize();
    void AppRestore();
    void AppActivate();
    void AppDeactivate();
    // Shows a modal message box owned by this window (through the seam).
    int ShowMessage(const std::string& text, const std::string& title, UINT flags);

    // The options that a newly queued job takes: the default fields and the
    // settings page's toggles as they stand.
    Mp3Group DefaultOptions() const;

    // ---- file intake (window/intake.cpp) ------------------------------------
    void OpenClick();
    // Messages of the main window: drops, edge snapping, the restore request.
    void WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A DDE client executed a macro on the program's topic (its lines as received).
    void ExecuteMacro(const std::vector<std::string>& lines);
    void DdeConversationClosed();
    // A burst of one-file macros (a second start hands its files over one
    // macro each) reaches the list's window together: the list is held from
    // the first until MacroTimer's tick or the conversation's end.
    void HoldListForMacros();
    void ShowHeldMacroRows();
    bool MacroRowsHeld = false;
    // Probes one path; adds the result bits to the intake flags.
    void IntakeFile(const std::string& path);
    void AddFolder(const std::string& folder);
    void AddMatchingFiles(const std::string& folder, const std::string& mask);
    // Files dropped on the window (also reached without a real drop in tests).
    void DropFiles(const std::vector<std::string>& paths);
    int IntakeFlags = 0;  // bits of the probes of the current intake action
    // The cue sheets the current intake action refused, each with why; told
    // (and forgotten) at its end by ShowRefusedSheets.
    std::vector<std::string> RefusedSheets;
    void ShowRefusedSheets();

    // ---- the run (window/window_run.cpp, window/window_batch.cpp) -------------------
    // The Encode command: starts the batch, or resets the queue after a
    // finished one. A running batch has the button disabled, so calls from
    // the intake's autostart then change nothing.
    void EncodeClick();
    // Asks, then TerminateEncoder.
    void StopClick();
    // Suspends or resumes every running encoder; a pause counts in no clock.
    void PauseClick();
    // Encode's caption: "Reset" while the jobs await a reset after a batch, else "Encode".
    void ShowAwaitingReset();
    // Buttons and run displays back to idle (not the elapsed time, not the statuses).
    void ResetRunDisplays();
    // Ends every running encoder with the exit code -2, which the monitor takes for a stop by the user.
    void TerminateEncoder();
    // The elapsed-time panel (AllBar3 panel 1): a new text, or the text shown or
    // hidden (it blinks while paused).
    void SetElapsedTime(const std::string& text);
    void ShowElapsedTime(bool shown);
    // The run's settings as the controls stand now (at Encode and at each claim).
    batch::BatchSettings GatherRunSettings();
    // What the MP3s are named by as the controls stand now (target folder,
    // tree depth, "Output names"), with nothing changed on the way.
    batch::NamingRules NamingInForce() const;
    // Whether each MP3 is checked with the encoder path as it stands (settings::ChecksEachMp3).
    bool ChecksEachMp3() const;
    // The tick of Timer (1000 ms while a job runs): the jobs' ends, the hung-encoder watch, the progress.
    void TimerTimer();
    // The progress displays from the batch's latest reading.
    void ShowProgress();
    // The end of a batch with "Shutdown" on (window/shutdown_countdown.cpp): a
    // countdown that a person can cancel, then the request; a refusal is told.
    void ShutDownAfterCountdown();
    void RequestShutdown();
    std::unique_ptr<ShutdownCountdown> Countdown;  // made at the first shutdown

    std::string ElapsedText = "00:00:00";  // the batch's elapsed time, also while blinked away
    bool ElapsedShown = true;


    // ---- settings store, job list, shell verbs, encoder location, restore
    // ---- defaults (window/, on the values and files of settings/) ---------------
    // The modes of the settings store (window/settings_store.cpp).
    enum class StoreMode { SaveAll = 1, LoadSettings = 2, LoadJobList = 3, EraseAll = 4 };
    // Saves everything (registry values, then the job-list file), loads the
    // settings into the controls and fields, restores the saved job list, or
    // erases the stored settings and the shell verbs.
    void StoreSettings(StoreMode mode);
    // The job-list file (window/job_list_file.cpp): written at the end of a save,
    // read and deleted at start.
    void SaveJobList();
    void RestoreJobList();
    // "Integrate into shell" (window/settings_buttons.cpp): adds or removes the verbs.
    void RegistryButtonClick();
    // "Use encoder" and the encoder version label (window/encoder_choice.cpp).
    void PathButtonClick();
    void ReadEncoderVersion();
    // "Restore defaults", held for three seconds (window/settings_buttons.cpp).
    void ResetButtonMouseDown();
    void SettingsTimerTimer();
    void ResetButtonMouseUp(bool ctrlDown);
    void ResetButtonClick();
    // Connects the settings page's buttons and SettingsTimer to the handlers above.
    void AttachSettingsHandlers();

    std::string JobListFile;      // the job-list file; empty: beside the executable (see JobListPath)
    std::string JobListPath();    // JobListFile, or the executable's path with ".dat", in lower case
    int ResetHoldTicks = 0;       // ResetButton's hold counter, in tenths of a second
    uint32_t ResetPressTick = 0;  // tick count when ResetButton went down

    // ---- recovery file (window/recovery_keeper.cpp): the running queue kept
    // ---- through a forced end while "Job save" is on -----------------------------
    // The queue changed (from RecountTotals): a snapshot at RecoveryTimer's next
    // tick, or the first one after the gap since the last snapshot.
    void RecoveryQueueChanged();
    // A job completed, its tag written: recorded as finished at once.
    void RecoveryJobFinished(const TFileData& job);
    // The batch ended: a waiting snapshot is written now.
    void RecoveryBatchEnded();
    void WaitForRecoveryTimer();
    void RecoveryTimerTimer();
    // Writes the snapshot of the unfinished jobs and folds the finished-jobs record into it.
    void SaveRecovery();
    // At start: the jobs to restore when the recovery file is the newest record
    // of the queue (it and the finished-jobs record stay until the next snapshot).
    std::optional<std::vector<settings::SavedJob>> RecoveredJobs();
    // Removes both recovery files (Job save off).
    void DiscardRecovery();
    // A clean close: removes both files and keeps none from now on.
    void EndRecovery();
    bool KeepsRecovery() const;
    // The queue's rows that are not completed, as the job-list layout stores them.
    std::vector<settings::SavedJob> UnfinishedJobs() const;

    settings::SaveSchedule RecoverySchedule;   // when the next snapshot is written
    std::vector<std::string> RecoveryFinished; // paths recorded as finished since the last snapshot
    ui::Timer* RecoveryTimer = nullptr;        // 1000 ms while a snapshot waits; writes it once the gap has passed
    bool RecoveryLookedFor = false;            // the start has restored from it, or removed it
    bool RecoveryEnded = false;                // after a clean close


    // ---- option menus, target folder and folder picker (window/) ---------------
    // option_menus.cpp: one click handler for every entry of the option menus
    // (bitrate, priority or VBR, switches, estimate, tree depth, stereo, recent
    // folders) and one pop-up handler that sets their marks before they open.
    void Mp3MenuClick(ui::MenuItem& entry);
    void Mp3MenuPopup(ui::PopupMenu& menu);
    // The Settings page's option buttons (bitrate, priority or VBR, stereo,
    // tree depth, parallel jobs) drawn from the default fields.
    void ShowDefaultOptions();
    // Installs both handlers on the option menus; called once the program's controls exist.
    void AttachOptionMenus();
    // The flag that each position of BitsMenu stands for; null at separators.
    // Filled by the program's controls together with the menu.
    std::vector<bool Mp3Group::*> BitsMenuFlags;

    // target_folder.cpp: the target folder box, its picker and the recent folders.
    void OutFolderButtonClick();
    void ClearFolderClick();
    // A recent folder chosen from RecentMenu (position 0..4).
    void RecentFolderClick(int position);
    void AttachTargetFolder();
    // Keeps the recent folders (most recent first) and shows them in RecentMenu.
    void SetRecentFolders(const std::vector<std::string>& folders);
    // RecentMenu's entries drawn from RecentFolders.
    void ShowRecentFolders();


    // ---- queue editing (window/queue_editing.cpp) -------------------------------
    void QueueMouseDown(ui::ListView::MouseButton button, int x, int y);
    void QueueMouseMove(bool leftHeld, int x, int y);
    void QueueMouseUp();
    void ScrollTimerTimer();
    // A key going down in the list; alt, ctrl: the Alt key, the Ctrl key is held.
    void QueueKeyDown(int key, bool alt, bool ctrl = false);
    void QueueKeyPress(char key);
    void QueueColumnClick(int column);
    // The context-menu key: FilesMenu at the focused row (with Ctrl: SortMenu).
    void QueueContextMenu();
    void FilesMenuPopup();
    void CutGroupClick();
    void PasteGroupClick();
    void RemoveFileClick();
    void RemoveCompletedClick();
    void SortClick(ui::MenuItem& entry);
    // Moves the selected rows by offset places, limited to the room left at the list's ends.
    void MoveSelection(int offset);
    // The FilesMenu entries after "Add..." and the SortMenu entries.
    void BuildEditingMenus();
    void AttachEditingHandlers();

    ui::MenuItem* ID3TagItem = nullptr;       // FilesMenu entries
    ui::MenuItem* CutGroup = nullptr;
    ui::MenuItem* PasteGroup = nullptr;
    ui::MenuItem* RemoveFile = nullptr;
    ui::MenuItem* RemoveCompleted = nullptr;
    int DragIndex = -1;          // the row under the mouse when the left button went down; moves with the selection
    int FirstSelected = -1;      // first and last selected row when a button went down; move with the selection
    int LastSelected = -1;
    POINT PopupPoint{0, 0};      // where the right button last went down, in the list's client area
    int ScrollDirection = 0;     // ScrollTimer's direction: -1 up, +1 down


    // ---- ID3 tags and the tag editor (window/tag_editor.cpp) ---------------------
    // Opens the tag editor for the one selected row (window/tag_editor.cpp).
    void IDButtonClick();


    // ---- information bars and disk space (window/info_bars.cpp, disk_space.cpp) --
    // The information bar and the option buttons, from the selected jobs.
    void QueueChange();
    // The queue changed: the totals shown anew, and a recovery snapshot to come.
    void RecountTotals();
    // The totals' displays: the job count and the space the MP3 files need on the checked drive.
    void ShowTotals();
    // Fills DrivesMenu from the system's drive list (one text per drive, "c:" first).
    void BuildDrivesMenu(std::vector<std::string>& drives);
    void DriveClick(ui::MenuItem& entry);
    // DrivesMenu's mark and DriveButton's caption drawn from ChosenDrive.
    void ShowChosenDrive();
    // The chosen drive's root as the drive list has it ("c:\"), or "C:\" with no drive chosen.
    std::string DriveRoot() const;

    // Window message number of a second start's restore request.
    static constexpr UINT kRestoreRequest = WM_USER + 2;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // batch::BatchObserver: the batch's questions and reports, as the window
    // asks and shows them, and its change notices (window/window_batch.cpp).
    bool confirm(batch::ClaimQuestion question, const TFileData& job, const std::string& output) override;
    void passedOver(const TFileData& job) override;
    void gaveUp(const TFileData& job, batch::ClaimProblem problem, const std::string& detail) override;
    void launchFailed(const TFileData& job, unsigned long error) override;
    void jobEnded(const TFileData& job, EncoderOutcome outcome, int32_t exitCode, uint32_t ms,
                  const batch::EndEffects& effects) override;
    void hung(const std::vector<std::string>& sources) override;
    void refreshSettings(batch::BatchSettings& settings) override;
    void refreshLiveSettings(batch::BatchSettings& settings) override;
    void encoderMissing() override;
    void jobHalting(const TFileData& job, batch::EndPlan::Report report, int32_t exitCode) override;
    void jobStarted(const TFileData& job) override;
    void batchEnded(BatchEnd end) override;
    void rowsInserted(int first, int count) override;
    void rowsChanged() override;
    void rowChanged(int row) override;
    void selectionChanged(int row) override;
    void selectedJobsChanged() override;
    void totalsChanged() override;

    void BuildComponents();
    void BuildFilesPage();
    void BuildSettingsPage();
    void BuildToolBar();
    void BuildMenus();
    void BuildImages();

    const ProgramProfile& profile_;
    std::string ddeService_;
    std::unique_ptr<DdeServer> dde_;
};

// The program's one main window, for the dialogs created after it.
MainWindow* TheMainWindow();
