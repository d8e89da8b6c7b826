#include "settings/encoder_location.h"

#include <windows.h>

#include "app/byte_reader.h"

#include <vector>

#include "app/files.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "app/seams.h"
#include "app/wide_calls.h"
#include "settings/registry.h"
#include "settings/settings_values.h"

namespace encoder_location {

std::string FolderPart(const std::string& path) { return FolderWithoutBackslash(path); }

std::string DialogFolder(const std::string& encoderPath, const std::string& currentFolder,
                         const std::function<bool(const std::string&)>& folderExists) {
    std::string folder = FolderPart(encoderPath);
    if (folder.empty()) return currentFolder;
    if (folderExists(folder)) return folder;
    const std::string parent = ParentFolder(folder);
    return parent.empty() ? currentFolder : parent;
}

std::string EncoderProgram(const std::string& pathText, const std::string& programFolder,
                           const std::function<bool(const std::string&)>& fileExists) {
    const bool bareName = !pathText.empty() && pathText.find_first_of("\\/:") == std::string::npos;
    if (!bareName || programFolder.empty() || fileExists(pathText)) return pathText;
    const std::string besideProgram = JoinPath(programFolder, pathText);
    return fileExists(besideProgram) ? besideProgram : pathText;
}

std::string LocateEncoder(const std::string& pathText) {
    return EncoderProgram(pathText, FolderOf(ModuleFileName()), FileExists);
}

std::optional<std::string> ReadVersionCaption(const std::string& executablePath) {
    const HANDLE file = CreateFileW(Widen(executablePath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    const std::optional<std::string> caption = VersionCaptionIn(FileByteReader(file));
    CloseHandle(file);
    return caption;
}

}  // namespace encoder_location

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
    if (const std::optional<std::string> caption = encoder_location::ReadVersionCaption(encoder_location::LocateEncoder(EncoderPath->text())))
        BEVersion->setCaption(*caption);
}
