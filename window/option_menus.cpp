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

int PositionIn(const ui::PopupMenu& menu, const ui::MenuItem& entry) {
    for (int i = 0; i < menu.count(); ++i)
        if (menu.item(i) == &entry) return i;
    return -1;
}

// Checks the radio entry whose caption equals the text (the others lose their marks).
void CheckByCaption(ui::PopupMenu* menu, const std::string& caption) {
    if (!menu) return;
    for (const auto& entry : menu->items())
        if (entry->radioItem() && entry->caption() == caption) entry->setChecked(true);
}

void CheckByTag(ui::PopupMenu* menu, int tag) {
    if (!menu) return;
    for (const auto& entry : menu->items())
        if (entry->radioItem() && entry->tag() == tag) entry->setChecked(true);
}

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
            Bitrate->setCaption(entry.caption());
            DefaultBitrate = code;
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
                Priority->setCaption(entry.caption());
                DefaultPriority = code;
                return;
            }
            editJobs([&](TFileData& job) { job.Mp3.Priority = code; });
            return;
        }
        if (code == kInfoTagCode) {
            // The entry's own mark is the default of new jobs.
            entry.setChecked(!entry.checked());
            if (defaults) return;
            editJobs([&](TFileData& job) { job.Mp3.InfoTag = entry.checked(); });
            return;
        }
        entry.setChecked(true);
        if (defaults) {
            VBR->setCaption(entry.caption());
            DefaultVBR = code;
            return;
        }
        editJobs([&](TFileData& job) { job.Mp3.VBR = code; });
        return;
    case kSwitch: {
        entry.setChecked(!entry.checked());
        const int position = PositionIn(*BitsMenu, entry);
        if (position < 0 || static_cast<size_t>(position) >= BitsMenuFlags.size()) return;
        bool Mp3Group::*flag = BitsMenuFlags[static_cast<size_t>(position)];
        if (!flag) return;
        editJobs([&](TFileData& job) { job.Mp3.*flag = entry.checked(); });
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
        TreeButton->setCaption(std::to_string(code));
        return;
    case kStereo:
        if (code < 0 || static_cast<size_t>(code) >= profile_.stereoNames.size()) return;
        entry.setChecked(true);
        if (defaults) {
            DefaultStereo = code;
            StereoButton->setCaption(profile_.stereoNames[static_cast<size_t>(code)]);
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
        ParallelButton->setCaption(settings::ParallelJobsCaption(code));
        return;
    default:
        return;
    }
}

void MainWindow::Mp3MenuPopup(ui::PopupMenu& menu) {
    if (&menu == EstMenu) {
        // "Current" follows the estimate; checking it clears "Batch", clearing it leaves "Batch" alone.
        if (ui::MenuItem* current = EstMenu->item(0)) current->setChecked(!EstimateForBatch);
        return;
    }
    if (&menu == RecentMenu) return;
    if (&menu == ParallelMenu) {
        CheckByCaption(ParallelMenu, ParallelButton->caption());
        return;
    }

    if (isSettingsPageShown()) {
        if (&menu == TreeMenu) CheckByCaption(TreeMenu, TreeButton->caption());
        if (&menu == BitrateMenu) CheckByCaption(BitrateMenu, Bitrate->caption());
        if (&menu == PrioMenu) CheckByCaption(PrioMenu, Priority->caption());
        if (&menu == VBRMenu) CheckByCaption(VBRMenu, VBR->caption());
        if (&menu == StereoMenu) CheckByCaption(StereoMenu, StereoButton->caption());
        return;
    }

    const int selectedCount = Batch.selectedCount();
    if (&menu == BitsMenu) {
        std::vector<const Mp3Group*> jobs;
        for (const TFileData* job : SelectedJobs(Batch)) jobs.push_back(&job->Mp3);
        for (int i = 0; i < BitsMenu->count() && static_cast<size_t>(i) < BitsMenuFlags.size(); ++i)
            if (bool Mp3Group::*flag = BitsMenuFlags[static_cast<size_t>(i)])
                BitsMenu->item(i)->setChecked(FlagInEveryJob(jobs, flag));
        return;
    }
    struct Choice {
        ui::PopupMenu* menu;
        ui::DropDownButton* button;
        int defaultTag;
    };
    const Choice choices[] = {
        {BitrateMenu, Mp3BitrateButton, MenuTag(kBitrate, DefaultBitrate)},
        {PrioMenu, Mp3PrioButton, MenuTag(kPriority, DefaultPriority)},
        {VBRMenu, Mp3VBRButton, MenuTag(kPriority, DefaultVBR)},
        {StereoMenu, Mp3StereoButton, MenuTag(kStereo, DefaultStereo)},
    };
    for (const Choice& choice : choices) {
        if (&menu != choice.menu || !choice.button) continue;
        // One job: its value, as its button shows it. Several: the default.
        if (selectedCount < 2)
            CheckByCaption(choice.menu, choice.button->caption());
        else
            CheckByTag(choice.menu, choice.defaultTag);
    }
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
