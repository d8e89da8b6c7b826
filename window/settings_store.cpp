// The settings store of the main window: one operation that saves all
// settings, loads them, restores the job list or erases everything. The
// values and their texts are settings_values.cpp's; here they are gathered
// from the controls and fields and applied back.

#include <algorithm>

#include "window/main_window.h"
#include "settings/registry.h"
#include "settings/settings_values.h"
#include "settings/stored_values.h"

namespace {

using settings::SettingsValues;

// A null toggle reads as up, so Gather needs no check of its own for a control that was not
// created.
bool Down(const ui::Toggle* toggle) { return toggle && toggle->down(); }

// The loading side of the same rule: the state for a null toggle is dropped and the other settings
// still apply.
void SetDown(ui::Toggle* toggle, bool down) {
    if (toggle) toggle->setDown(down);
}

// Collects the present state from the controls and from the window's own fields. StoreSettings
// calls it for saving and also as the starting point for loading. OutputFolder and EncoderPath are
// read without a null check, so both must exist before the first call.
SettingsValues Gather(MainWindow& w) {
    SettingsValues v;
    v.drive = w.DriveIndex;
    v.crc = Down(w.CRCBit);
    v.deleteSource = Down(w.DeleteBit);
    v.copy = Down(w.CopyBit);
    v.copyright = Down(w.CopyrightBit);
    v.privateBit = Down(w.PrivateBit);
    v.psycho = Down(w.PsychoBit);
    v.block = Down(w.BlockBit);
    v.quality = Down(w.QualityBit);
    v.cutoff = Down(w.CutOffBit);
    v.closeAtEnd = Down(w.CloseProg);
    v.shutdownAtEnd = Down(w.ShutDown);
    v.estimateForBatch = w.EstimateForBatch;
    v.saveList = Down(w.SaveListButton);
    v.id3v2 = w.WritesId3v2;
    v.autostart = Down(w.Autostart);
    v.bitrate = w.DefaultBitrate;
    v.stereo = w.DefaultStereo;
    v.priority = w.DefaultPriority;
    v.vbr = w.DefaultVBR;
    v.tree = w.DefaultTreeDepth;
    v.position = {w.left(), w.top()};
    v.shell = Down(w.RegistryButton);
    v.offSpace = Down(w.OffSpace);
    v.offOverwrite = Down(w.OffOverWrite);
    v.deleteBad = Down(w.DeleteFileButton);
    v.output = w.OutputFolder->text();
    // The shorter list sets the end: with two entries in RecentFolders at most recent[0] and
    // recent[1] are filled, and later slots keep their initial value.
    for (std::size_t i = 0; i < v.recent.size() && i < w.RecentFolders.size(); ++i) v.recent[i] = w.RecentFolders[i];
    // Without the menu item this is false, whatever DefaultInfoTag holds.
    v.infoTag = w.InfoTagItem && w.DefaultInfoTag;
    if (w.OtherParam) v.other = w.OtherParam->text();
    v.encoderPath = w.EncoderPath->text();
    v.parallel = w.ParallelJobs;
    v.sourceTags = w.IntakeTags.fromSources;
    v.nameTags = w.IntakeTags.fromNames;
    v.namePattern = w.IntakeTags.namePattern;
    v.splitCue = w.IntakeTags.splitsImages;
    v.verify = w.ChecksMp3;
    v.verifyChosen = w.ChecksMp3Chosen;
    v.replayGain = w.ReplayGainMode;
    v.salvageDamaged = w.SalvagesDamaged;
    v.outputPattern = w.OutputPattern;
    v.copyCover = w.CopiesCover;
    return v;
}

// The index of the chosen drive in the drives menu; nothing before the menu is built.
std::optional<int32_t> SavedDrive(const MainWindow& w) {
    // A negative ChosenDrive means no choice; 0 is a real index and is returned.
    if (w.ChosenDrive < 0) return std::nullopt;
    return w.ChosenDrive;
}

// Loading sets the states and captions only; no click handler runs.
void Apply(MainWindow& w, const SettingsValues& v) {
    w.DriveIndex = v.drive;
    SetDown(w.CRCBit, v.crc);
    SetDown(w.DeleteBit, v.deleteSource);
    SetDown(w.PrivateBit, v.privateBit);
    SetDown(w.CopyrightBit, v.copyright);
    SetDown(w.CopyBit, v.copy);
    SetDown(w.PsychoBit, v.psycho);
    SetDown(w.BlockBit, v.block);
    SetDown(w.QualityBit, v.quality);
    SetDown(w.CutOffBit, v.cutoff);
    SetDown(w.CloseProg, v.closeAtEnd);
    SetDown(w.ShutDown, v.shutdownAtEnd);
    w.EstimateForBatch = v.estimateForBatch;
    SetDown(w.SaveListButton, v.saveList);
    w.WritesId3v2 = v.id3v2;
    SetDown(w.DeleteFileButton, v.deleteBad);
    SetDown(w.Autostart, v.autostart);
    w.OutputFolder->setText(v.output);
    w.DefaultBitrate = v.bitrate;
    // Where the Priority or VBR control is null, the loaded value is passed over and the window
    // keeps its present default.
    if (w.Priority) w.DefaultPriority = v.priority;
    if (w.VBR) w.DefaultVBR = v.vbr;
    w.DefaultStereo = v.stereo;
    w.DefaultTreeDepth = v.tree;
    w.ParallelJobs = v.parallel;
    // Must follow the Default fields set above, so that the loaded choice is what it finds.
    w.ShowDefaultOptions();
    w.IntakeTags = settings::TagRulesOf(v);
    w.ChecksMp3 = v.verify;
    w.ChecksMp3Chosen = v.verifyChosen;
    w.ReplayGainMode = v.replayGain;
    w.SalvagesDamaged = v.salvageDamaged;
    w.OutputPattern = v.outputPattern;
    w.CopiesCover = v.copyCover;
    // Only the place is loaded; the present width and height are passed back, so the size stays.
    w.setBounds(v.position.left, v.position.top, w.width(), w.height());
    // ReadEncoderVersion is given no path, so the box has to hold the loaded one before the call.
    w.EncoderPath->setText(v.encoderPath);
    w.ReadEncoderVersion();
    SetDown(w.RegistryButton, v.shell);
    SetDown(w.OffSpace, v.offSpace);
    SetDown(w.OffOverWrite, v.offOverwrite);
    w.SetRecentFolders({v.recent.begin(), v.recent.end()});
    if (w.InfoTagItem) {
        w.DefaultInfoTag = v.infoTag;
        w.InfoTagItem->setChecked(w.DefaultInfoTag);
    }
    if (w.OtherParam) w.OtherParam->setText(v.other);
}

// Adds the full stop itself, so the error text is passed without one.
void ShowRegistryError(MainWindow& w, const std::string& error) {
    w.ShowMessage(error + ".", "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

// SaveAll goes from Gather to the registry, LoadSettings from the registry to Apply. EraseAll
// changes no control but RegistryButton, which is why ResetButtonClick calls LoadSettings right
// after it to bring the defaults into the window.
void MainWindow::StoreSettings(StoreMode mode) {
    const settings::Program program = settings::ProgramOf(profile_);
    registry::Section section(profile_.registrySection);
    switch (mode) {
    case StoreMode::SaveAll: {
        try {
            const SettingsValues values = Gather(*this);
            const auto saved = settings::SavedValues(values, program, SavedDrive(*this));
            // The first refused write jumps to the catch: values written before it stay, while the
            // remaining writes and the removals are skipped.
            for (const auto& [name, text] : saved) section.write(name, text);
            for (const std::string& name : settings::RemovedValues(values, program)) section.remove(name);
            // A value at its default that is saved only away from it goes, so that it reads as the default.
            for (const settings::StoredValue& value : settings::StoredValues())
                if (value.save == settings::SaveRule::UnlessDefault && settings::KeptBy(value, program) &&
                    std::none_of(saved.begin(), saved.end(), [&](const auto& pair) { return pair.first == value.name; }))
                    registry::DeleteValue(profile_.registrySection, value.name);
        } catch (const registry::Error& error) {
            ShowRegistryError(*this, error.what());
        }
        // The unfinished jobs are saved even when the registry refused a value.
        SaveJobList();
        break;
    }
    case StoreMode::LoadSettings: {
        // The centred place is only a default handed to LoadValues; it is worked out from the
        // window's present size.
        const settings::Position centre = settings::CentredPosition(
            GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), width(), height());
        // Starts from the present state, so a field that LoadValues leaves alone is applied back
        // unchanged.
        SettingsValues values = Gather(*this);
        const settings::LoadOutcome outcome =
            settings::LoadValues(section, program, settings::DefaultValues(profile_, centre),
                                 profile_.stereoNames.size(), profile_.priorityNames.size(), values);
        // Applied before the error is reported, so whatever could be loaded takes effect even when
        // reading failed.
        Apply(*this, values);
        if (!outcome.error.empty()) ShowRegistryError(*this, outcome.error);
        break;
    }
    case StoreMode::LoadJobList:
        RestoreJobList();
        break;
    case StoreMode::EraseAll:
        registry::DeleteSection(profile_.registrySection);
        // The button must be up before the call: RegistryButtonClick reads its state and removes
        // the shell verb from each root when it is up, but adds it when it is down.
        RegistryButton->setDown(false);
        RegistryButtonClick();
        break;
    }
}

// The settings page's buttons and the restore-defaults timer.
void MainWindow::AttachSettingsHandlers() {
    RegistryButton->OnClick = [this] { RegistryButtonClick(); };
    PathButton->OnClick = [this] { PathButtonClick(); };
    ResetButton->OnMouseDown = [this](ui::MouseButton, WPARAM) { ResetButtonMouseDown(); };
    // Ctrl is taken from the key flags of the release, so what counts is whether it is held when
    // the button is let go, not when it was pressed.
    ResetButton->OnMouseUp = [this](ui::MouseButton, WPARAM keys) { ResetButtonMouseUp((keys & MK_CONTROL) != 0); };
    SettingsTimer->OnTimer = [this] { SettingsTimerTimer(); };
}
