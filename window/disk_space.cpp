// The drives menu under the queue, and the recount of the queue's totals
// with the space the MP3 files need on the checked drive.

#include "window/disk_space.h"

#include <cctype>

#include "window/main_window.h"
#include "utils/numbers.h"

namespace {

const std::string kDriveEntryPrefix = "on disk ";
const std::string kDriveButtonCaption = "Req. and free";

}  // namespace

// Gives a usable root even before a drive is chosen: an index outside Drives yields "C:\", and an
// entry "D:" yields "D:\".
std::string MainWindow::DriveRoot() const {
    if (ChosenDrive < 0 || static_cast<size_t>(ChosenDrive) >= Drives.size()) return "C:\\";
    return Drives[static_cast<size_t>(ChosenDrive)] + "\\";
}

// For changes that recovery must hear of too; ShowTotals alone only refreshes the display.
void MainWindow::RecountTotals() {
    ShowTotals();
    RecoveryQueueChanged();
}

void MainWindow::ShowTotals() {
    AllBar1->setText(2, PadThree(Batch.count()));
    const long double required = Batch.requiredBytesOn(DriveRoot(), OutputFolder->text());
    // The division is in long double, so RoundEven still sees the fraction.
    TotalBar->setText(0, std::to_string(RoundEven(required / kMegabyte)) + "mb");
}

// Removes A: and B: from the caller's own list, which the folder form relies on when it fills its
// drive box afterwards.
void MainWindow::BuildDrivesMenu(std::vector<std::string>& drives) {
    std::erase_if(drives, [](const std::string& drive) {
        const char letter = drive.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
        return letter == 'A' || letter == 'B';
    });
    // Without drives the menu, ChosenDrive and the free-space text stay as they are.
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
    // Counts from where this call's entries begin in Drives. With C:, D:, E: and a saved index of
    // 7, chosen is 2 and ChosenDrive is 3 - 3 + 2 = 2, so E:.
    ChosenDrive = static_cast<int>(Drives.size()) - count + chosen;
    ShowChosenDrive();
    TotalBar->setText(1, DiskFreeSpace(DriveRoot()).text);
}

void MainWindow::DriveClick(ui::MenuItem& entry) {
    // The entry's place in the menu serves as the index into Drives, so both must keep the same
    // order and the menu must hold nothing before the drives.
    for (int i = 0; i < DrivesMenu->count(); ++i)
        if (DrivesMenu->item(i) == &entry) ChosenDrive = i;
    ShowChosenDrive();
    // DriveRoot reads ChosenDrive, so the loop above has to come first.
    TotalBar->setText(1, DiskFreeSpace(DriveRoot()).text);
    RecountTotals();
}

void MainWindow::ShowChosenDrive() {
    // An index outside the list leaves every entry unchecked, and the button's caption then names
    // no drive.
    for (int i = 0; i < DrivesMenu->count(); ++i) DrivesMenu->item(i)->setChecked(i == ChosenDrive);
    const bool chosen = ChosenDrive >= 0 && static_cast<size_t>(ChosenDrive) < Drives.size();
    DriveButton->setCaption(kDriveButtonCaption + (chosen ? " on " + Drives[static_cast<size_t>(ChosenDrive)] : ""));
}
