// The drives menu under the queue, and the recount of the queue's totals
// with the space the MP3 files need on the checked drive.

#include "options/disk_space.h"

#include <cctype>

#include "app/main_window.h"
#include "utils/numbers.h"
#include "queue/job_record.h"

namespace {

// BuildDrivesMenu writes the captions with this prefix and EntryDrive cuts the drive out behind
// it, so both must use the same text.
const std::string kDriveEntryPrefix = "on disk ";
const std::string kDriveButtonCaption = "Req. and free";

std::string Upper(std::string text) {
    // The cast is needed because toupper is undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A text shorter than the prefix compares unequal and does not throw.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// StartsWith(Upper(text), upperPrefix), without copying the text: the recount
// asks it for every row.
bool StartsWithUpper(const std::string& text, const std::string& upperPrefix) {
    // Must come before the loop, which reads text up to the prefix's length.
    if (text.size() < upperPrefix.size()) return false;
    for (std::size_t i = 0; i < upperPrefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(upperPrefix[i]))
            return false;
    return true;
}

// The checked entry of the drives menu, or null.
ui::MenuItem* CheckedDrive(const ui::PopupMenu& menu) {
    for (const auto& entry : menu.items())
        if (entry->checked()) return entry.get();
    return nullptr;
}

// Letter and colon of a drives-menu entry ("c:").
std::string EntryDrive(const ui::MenuItem& entry) { return entry.caption().substr(kDriveEntryPrefix.size(), 2); }

}  // namespace

std::string CheckedDriveRoot(const ui::PopupMenu& drivesMenu) {
    const ui::MenuItem* checked = CheckedDrive(drivesMenu);
    // The length test keeps EntryDrive's substr in range: "on disk c:" has 8 + 2 characters and
    // gives "c:\".
    if (!checked || checked->caption().size() < kDriveEntryPrefix.size() + 2) return "C:\\";
    return EntryDrive(*checked) + "\\";
}

std::string MainWindow::DriveRoot() const {
    if (ChosenDrive < 0 || static_cast<size_t>(ChosenDrive) >= Drives.size()) return "C:\\";
    return Drives[static_cast<size_t>(ChosenDrive)] + "\\";
}

// Also renumbers the jobs' Order from their rows, so it matters after a reordering even when no
// size has changed.
void MainWindow::RecountTotals() {
    AllBar1->setText(2, PadThree(Queue->count()));

    const std::string root = Upper(DriveRoot());
    const std::string target = Upper(OutputFolder->text());

    BatchBytes = 0;
    BatchDoneBytes = 0;
    long double required = 0;
    // The same for all rows, so worked out once. With no output folder each MP3 is counted on the
    // drive of its source file instead.
    const bool targetOnDrive = !target.empty() && StartsWith(target, root);
    for (const auto& row : Queue->items()) {
        TFileData* job = Job(row.get());
        if (!job) continue;
        // The batch sums take in every job, whichever drive it is on; only the required space is
        // limited to the chosen drive.
        BatchBytes += job->Wave.Size;
        BatchDoneBytes += job->Wave.DoneBytes;
        const bool onDrive = target.empty() ? StartsWithUpper(job->Wave.Path, root) : targetOnDrive;
        if (onDrive) required += job->Mp3.Size;
        job->Order = row->Index;
    }
    TotalBar->setText(0, std::to_string(RoundEven(required / kMegabyte)) + "mb");
    RecoveryQueueChanged();
}

// Takes drives A and B out of the caller's own list too, so DriveIndex counts without them.
void MainWindow::BuildDrivesMenu(std::vector<std::string>& drives) {
    std::erase_if(drives, [](const std::string& drive) {
        const char letter = drive.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
        return letter == 'A' || letter == 'B';
    });
    // Without this return, count - 1 below would choose -1.
    if (drives.empty()) return;

    for (const std::string& listed : drives) {
        const std::string drive = listed.substr(0, 2);
        Drives.push_back(drive);
        ui::MenuItem* entry = DrivesMenu->add("", kDriveEntryPrefix + drive);
        entry->setRadioItem(true);
        entry->OnClick = [this](ui::MenuItem& clicked) { DriveClick(clicked); };
    }
    // The saved index, or the last drive when it lies outside the list.
    const int count = static_cast<int>(drives.size());
    const int chosen = DriveIndex >= 0 && DriveIndex < count ? DriveIndex : count - 1;
    // Drives may already hold entries, so the choice is shifted to where this call's begin: with 2
    // old and 3 new drives, chosen 1 gives 5 - 3 + 1 = 3.
    ChosenDrive = static_cast<int>(Drives.size()) - count + chosen;
    ShowChosenDrive();
    TotalBar->setText(1, DiskFreeSpace(DriveRoot()).text);
}

void MainWindow::DriveClick(ui::MenuItem& entry) {
    // The place in the menu serves as the index into Drives, so both must hold the same drives in
    // the same order.
    for (int i = 0; i < DrivesMenu->count(); ++i)
        if (DrivesMenu->item(i) == &entry) ChosenDrive = i;
    ShowChosenDrive();
    TotalBar->setText(1, DiskFreeSpace(DriveRoot()).text);
    // The required space depends on the chosen drive, so ChosenDrive must be set before this.
    RecountTotals();
}

void MainWindow::ShowChosenDrive() {
    // Sets every entry, so the previous choice loses its mark and at most one stays checked.
    for (int i = 0; i < DrivesMenu->count(); ++i) DrivesMenu->item(i)->setChecked(i == ChosenDrive);
    const bool chosen = ChosenDrive >= 0 && static_cast<size_t>(ChosenDrive) < Drives.size();
    DriveButton->setCaption(kDriveButtonCaption + (chosen ? " on " + Drives[static_cast<size_t>(ChosenDrive)] : ""));
}
