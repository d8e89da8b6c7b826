// The option menus: one click handler for every entry and one pop-up handler
// for every menu. The page shown decides what they edit: the defaults on the
// Settings page, the selected jobs on the Files page.

#include "window/option_menus.h"

#include "window/main_window.h"
#include "window/menu_tags.h"
#include "queue/probe_bytes.h"
#include "settings/settings_values.h"

using namespace menu_tags;

bool FlagInEveryJob(const std::vector<const Mp3Group*>& jobs, bool Mp3Group::*flag) {
    if (jobs.empty() || !flag) return false;
    for (const Mp3Group* job : jobs)
        if (!(job->*flag)) return false;
    return true;
}

namespace {

std::vector<const TFileData*> SelectedJobs(const batch::Batch& batch) {
    std::vector<const TFileData*> jobs;
    for (int row : batch.selectedRows()) jobs.push_back(&batch.job(row));
    return jobs;
}

std::vector<const Mp3Group*> OptionsOf(const std::vector<const TFileData*>& jobs) {
    std::vector<const Mp3Group*> options;
    for (const TFileData* job : jobs) options.push_back(&job->Mp3);
    return options;
}

int PositionIn(const ui::PopupMenu& menu, const ui::MenuItem& entry) {
    for (int i = 0; i < menu.count(); ++i)
        if (menu.item(i) == &entry) return i;
    return -1;
}

// Checks the radio entry with the tag (the others lose their marks); no entry: the marks stay.
void CheckByTag(ui::PopupMenu* menu, int tag) {
    if (!menu) return;
    for (const auto& entry : menu->items())
        if (entry->radioItem() && entry->tag() == tag) entry->setChecked(true);
}

// The entries that the Settings page's buttons show for the default values:
// a stored value outside the names shows the fallback, as the settings load
// leaves it; a VBR below 1 shows "Off".
int ShownPriority(const ProgramProfile& profile, int priority) {
    return settings::IndexWithin(priority, profile.priorityNames.size(), settings::kDefaultPriority);
}
int ShownStereo(const ProgramProfile& profile, int stereo) {
    return settings::IndexWithin(stereo, profile.stereoNames.size(), settings::kDefaultStereo);
}
int ShownVbr(int vbr) { return vbr < 1 ? 0 : vbr; }

}  // namespace

void MainWindow::Mp3MenuClick(ui::MenuItem& entry) {
    const int tag = entry.tag();
    const int code = TagValue(tag);
    const bool defaults = isSettingsPageShown();
    // The selected jobs' options, through the batch: the information bar and
    // the option buttons show their new values.
    auto editJobs = [this](const std::function<void(TFileData&)>& edit) { Batch.editSelectedJobs(edit); };

    switch (menu_tags::TagGroup(tag)) {
    case kBitrate:
        entry.setChecked(true);
        if (defaults) {
            DefaultBitrate = code;
            ShowDefaultOptions();
            return;
        }
        editJobs([&](TFileData& job) {
            job.Mp3.Bitrate = profile_.limitsBitrateBySampleRate ? LimitBitrateBySampleRate(code, job.Wave.Rate) : code;
            job.Mp3.Size = EstimatedMp3Size(job.Wave, job.Mp3.Bitrate);
        });
        RecountTotals();
        return;
    case kPriority:
        if (profile_.hasPriorityOption) {
            entry.setChecked(true);
            if (defaults) {
                DefaultPriority = code;
                ShowDefaultOptions();
                return;
            }
            editJobs([&](TFileData& job) { job.Mp3.Priority = code; });
            return;
        }
        if (code == kInfoTagCode) {
            // On either page it switches the default of new jobs; on the Files page the selected jobs follow.
            DefaultInfoTag = !DefaultInfoTag;
            entry.setChecked(DefaultInfoTag);
            if (defaults) return;
            editJobs([&](TFileData& job) { job.Mp3.InfoTag = DefaultInfoTag; });
            return;
        }
        entry.setChecked(true);
        if (defaults) {
            DefaultVBR = code;
            ShowDefaultOptions();
            return;
        }
        editJobs([&](TFileData& job) { job.Mp3.VBR = code; });
        return;
    case kSwitch: {
        const int position = PositionIn(*BitsMenu, entry);
        if (position < 0 || static_cast<size_t>(position) >= BitsMenuFlags.size()) return;
        bool Mp3Group::*flag = BitsMenuFlags[static_cast<size_t>(position)];
        if (!flag) return;
        // The mark drawn at the menu's opening, inverted: on unless every selected job has the flag.
        const bool on = !FlagInEveryJob(OptionsOf(SelectedJobs(Batch)), flag);
        entry.setChecked(on);
        editJobs([&](TFileData& job) { job.Mp3.*flag = on; });
        return;
    }
    case kEstimate:
        if (code < 0 || static_cast<size_t>(code) >= EstimateNames.size()) return;
        entry.setChecked(!entry.checked());
        EstimateForBatch = code == 1;
        Selector->setCaption(EstimateNames[static_cast<size_t>(code)]);
        return;
    case kTree:
        entry.setChecked(!entry.checked());
        DefaultTreeDepth = code;
        ShowDefaultOptions();
        return;
    case kStereo:
        if (code < 0 || static_cast<size_t>(code) >= profile_.stereoNames.size()) return;
        entry.setChecked(true);
        if (defaults) {
            DefaultStereo = code;
            ShowDefaultOptions();
            return;
        }
        editJobs([&](TFileData& job) { job.Mp3.Stereo = code; });
        return;
    case kRecent:
        RecentFolderClick(code);
        return;
    case kParallel:
        if (code < kAutoParallelJobs || code > kMaxParallelJobs) return;
        entry.setChecked(true);
        ParallelJobs = code;
        ShowDefaultOptions();
        return;
    default:
        return;
    }
}

void MainWindow::ShowDefaultOptions() {
    Bitrate->setCaption(settings::BitrateCaption(DefaultBitrate));
    if (Priority) Priority->setCaption(profile_.priorityNames[static_cast<size_t>(ShownPriority(profile_, DefaultPriority))]);
    if (VBR) VBR->setCaption(settings::VbrCaption(DefaultVBR));
    StereoButton->setCaption(profile_.stereoNames[static_cast<size_t>(ShownStereo(profile_, DefaultStereo))]);
    TreeButton->setCaption(std::to_string(DefaultTreeDepth));
    ParallelButton->setCaption(settings::ParallelJobsCaption(ParallelJobs));
}

void MainWindow::Mp3MenuPopup(ui::PopupMenu& menu) {
    if (&menu == EstMenu) {
        // "Current" follows the estimate; checking it clears "Batch", clearing it leaves "Batch" alone.
        if (ui::MenuItem* current = EstMenu->item(0)) current->setChecked(!EstimateForBatch);
        return;
    }
    if (&menu == RecentMenu) return;
    if (&menu == ParallelMenu) {
        CheckByTag(ParallelMenu, MenuTag(kParallel, ParallelJobs));
        return;
    }
    if (&menu == VBRMenu && InfoTagItem) InfoTagItem->setChecked(DefaultInfoTag);

    if (isSettingsPageShown()) {
        // The entries that the option buttons show.
        if (&menu == TreeMenu) CheckByTag(TreeMenu, MenuTag(kTree, DefaultTreeDepth));
        if (&menu == BitrateMenu) CheckByTag(BitrateMenu, MenuTag(kBitrate, DefaultBitrate));
        if (&menu == PrioMenu) CheckByTag(PrioMenu, MenuTag(kPriority, ShownPriority(profile_, DefaultPriority)));
        if (&menu == VBRMenu) CheckByTag(VBRMenu, MenuTag(kPriority, ShownVbr(DefaultVBR)));
        if (&menu == StereoMenu) CheckByTag(StereoMenu, MenuTag(kStereo, ShownStereo(profile_, DefaultStereo)));
        return;
    }

    const std::vector<const TFileData*> selected = SelectedJobs(Batch);
    if (&menu == BitsMenu) {
        const std::vector<const Mp3Group*> jobs = OptionsOf(selected);
        for (int i = 0; i < BitsMenu->count() && static_cast<size_t>(i) < BitsMenuFlags.size(); ++i)
            if (bool Mp3Group::*flag = BitsMenuFlags[static_cast<size_t>(i)])
                BitsMenu->item(i)->setChecked(FlagInEveryJob(jobs, flag));
        return;
    }
    // One job: its own value. Several: the default. None: the marks stay.
    if (selected.empty()) return;
    const Mp3Group* one = selected.size() == 1 ? &selected.front()->Mp3 : nullptr;
    if (&menu == BitrateMenu) CheckByTag(BitrateMenu, MenuTag(kBitrate, one ? one->Bitrate : DefaultBitrate));
    if (&menu == PrioMenu) CheckByTag(PrioMenu, MenuTag(kPriority, one ? one->Priority : DefaultPriority));
    if (&menu == VBRMenu) CheckByTag(VBRMenu, MenuTag(kPriority, one ? ShownVbr(one->VBR) : DefaultVBR));
    if (&menu == StereoMenu) CheckByTag(StereoMenu, MenuTag(kStereo, one ? one->Stereo : DefaultStereo));
}

void MainWindow::AttachOptionMenus() {
    for (ui::PopupMenu* menu :
         {BitrateMenu, PrioMenu, VBRMenu, BitsMenu, StereoMenu, TreeMenu, EstMenu, RecentMenu, ParallelMenu}) {
        if (!menu) continue;
        menu->OnPopup = [this](ui::PopupMenu& opened) { Mp3MenuPopup(opened); };
        for (const auto& entry : menu->items())
            if (!entry->isSeparator()) entry->OnClick = [this](ui::MenuItem& clicked) { Mp3MenuClick(clicked); };
    }
}
