// "Use encoder" on the settings page and the encoder version label beside the path.

#include <windows.h>

#include "utils/files.h"
#include "window/main_window.h"
#include "utils/paths.h"
#include "utils/seams.h"
#include "settings/encoder_location.h"
#include "settings/registry.h"
#include "settings/settings_values.h"

void MainWindow::PathButtonClick() {
    const settings::Program program = settings::ProgramOf(profile_);
    OpenDialogRequest request;
    request.title = "Open";
    request.filter = program == settings::Program::Fendrel ? encoder_location::kBladeEncFilter
                                                            : encoder_location::kLameFilter;
    request.multiSelect = true;
    request.initialFolder = encoder_location::DialogFolder(EncoderPath->text(), CurrentFolder(), FolderExists);
    OpenDialogResult result;
    // The button shows pressed while its dialog is open.
    if (PathButton->handle()) SendMessageA(PathButton->handle(), BM_SETSTATE, TRUE, 0);
    const bool chosen = SystemSeams().openDialog(handle(), request, result);
    if (PathButton->handle()) SendMessageA(PathButton->handle(), BM_SETSTATE, FALSE, 0);
    if (chosen && !result.fileName.empty()) {
        // Stored at once: the save at close does not write the encoder path.
        if (!registry::WriteString(profile_.registrySection, settings::EncoderPathValueName(program), result.fileName))
            ShowMessage("Failed to set data for '" + settings::EncoderPathValueName(program) + "'.", "Error",
                        MB_OK | MB_ICONERROR);
        EncoderPath->setText(result.fileName);
    }
    ReadEncoderVersion();
}

void MainWindow::ReadEncoderVersion() {
    if (!BEVersion) return;
    // An encoder whose version cannot be read leaves the version shown before.
    if (const std::optional<std::string> version = encoder_location::ReadVersionCaption(encoder_location::LocateEncoder(EncoderPath->text())))
        EncoderVersion = *version;
    BEVersion->setCaption(EncoderVersion);
}
