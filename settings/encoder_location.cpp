#include "settings/encoder_location.h"

#include <windows.h>

#include "utils/byte_reader.h"

#include <vector>

#include "utils/files.h"
#include "utils/paths.h"
#include "utils/wide_calls.h"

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
