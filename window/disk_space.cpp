// The drives menu under the queue, and the recount of the queue's totals
// with the space the MP3 files need on the checked drive.

#include "window/disk_space.h"

#include <cctype>

#include "window/main_window.h"
#include "utils/numbers.h"

namespace {

const std::string kDriveEntryPrefix = "on disk ";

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
    if (!checked || checked->caption().size() < kDriveEntryPrefix.size() + 2) return "C:\\";
    return EntryDrive(*checked) + "\\";
}

void MainWindow::RecountTotals() {
    ShowTotals();
    RecoveryQueueChanged();
}

void MainWindow::ShowTotals() {
    AllBar1->setText(2, PadThree(Batch.count()));
    const long double required = Batch.requiredBytesOn(CheckedDriveRoot(*DrivesMenu), OutputFolder->text());
    TotalBar->setText(0, std::to_string(RoundEven(required / kMegabyte)) + "mb");
}

void MainWindow::BuildDrivesMenu(std::vector<std::string>& drives) {
    std::erase_if(drives, [](const std::string& drive) {
        const char letter = drive.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
        return letter == 'A' || letter == 'B';
    });

    bool anyChecked = false;
    for (size_t i = 1; i <= drives.size(); ++i) {
        const std::string drive = drives[i - 1].substr(0, 2);
        ui::MenuItem* entry = DrivesMenu->add("", kDriveEntryPrefix + drive);
        entry->setRadioItem(true);
        entry->OnClick = [this](ui::MenuItem& clicked) { DriveClick(clicked); };
        const bool check = static_cast<long long>(i) == static_cast<long long>(DriveIndex) + 1 ||
                           (!anyChecked && i == drives.size());
        if (!check) continue;
        entry->setChecked(true);
        anyChecked = true;
        TotalBar->setText(1, DiskFreeSpace(drive + "\\").text);
        DriveButton->setCaption(DriveButton->caption() + " on " + drive);
    }
}

void MainWindow::DriveClick(ui::MenuItem& entry) {
    entry.setChecked(true);
    const std::string root = EntryDrive(entry) + "\\";
    const std::string& caption = DriveButton->caption();
    DriveButton->setCaption(caption.substr(0, caption.find(" on")) + " on " + root.substr(0, 2));
    TotalBar->setText(1, DiskFreeSpace(root).text);
    RecountTotals();
}
