#include "settings/encoder_location.h"

#include <windows.h>

#include <vector>

#include "app/files.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "app/seams.h"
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

bool IsNumberText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    };
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

std::string VersionCaption(std::string_view fourBytes) {
    if (fourBytes.size() < 4 || !IsNumberText(fourBytes)) return "v ?.??";
    const std::string_view text = fourBytes.substr(0, fourBytes.find('\0'));
    return "v " + std::string(text);
}

namespace {

// Reads up to `count` bytes at `offset`; fewer when the file ends.
std::string ReadAt(HANDLE file, uint64_t offset, std::size_t count) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return {};
    std::string bytes(count, '\0');
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(count), &read, nullptr)) return {};
    bytes.resize(read);
    return bytes;
}

}  // namespace

std::optional<std::string> ReadVersionCaption(const std::string& executablePath) {
    const HANDLE file = CreateFileA(executablePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::optional<std::string> caption;
    // A marker spanning two blocks is not found: each block is searched alone.
    for (uint64_t blockStart = 0;; blockStart += kVersionBlockSize) {
        const std::string block = ReadAt(file, blockStart, kVersionBlockSize);
        if (block.empty()) break;
        const std::size_t found = block.find(kVersionMarker);
        if (found != std::string::npos) {
            const uint64_t marker = blockStart + found;
            std::string version = ReadAt(file, marker + kVersionOffset, 4);
            if (!version.empty() && version[0] == '=') version = ReadAt(file, marker + kVersionOffsetAfterLine, 4);
            caption = VersionCaption(version);
            break;
        }
        if (block.size() < kVersionBlockSize) break;
    }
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
    if (const std::optional<std::string> caption = encoder_location::ReadVersionCaption(EncoderPath->text()))
        BEVersion->setCaption(*caption);
}
