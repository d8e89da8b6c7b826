/*
 * Finds the encoder program and reads facts out of its bytes. A path text is first resolved to a
 * program, by the current folder and then the running program's. The resulting path can then be
 * checked for the serve mode, an answer kept per path while the file's time and size stay the
 * same, or searched for its version caption.
 */
#include "settings/encoder_location.h"

#include <windows.h>

#include "utils/byte_reader.h"

#include <map>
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
    // The parent is not checked for existence itself, so the search climbs one level at most.
    return parent.empty() ? currentFolder : parent;
}

std::string EncoderProgram(const std::string& pathText, const std::string& programFolder,
                           const std::function<bool(const std::string&)>& fileExists) {
    const bool bareName = !pathText.empty() && pathText.find_first_of("\\/:") == std::string::npos;
    // A bare name is tested as it stands first, so a copy in the current folder wins over the one
    // beside the program. Where neither exists the text comes back unchanged.
    if (!bareName || programFolder.empty() || fileExists(pathText)) return pathText;
    const std::string besideProgram = JoinPath(programFolder, pathText);
    return fileExists(besideProgram) ? besideProgram : pathText;
}

std::string LocateEncoder(const std::string& pathText) {
    return EncoderProgram(pathText, FolderOf(ModuleFileName()), FileExists);
}

namespace {

// The serve mode's switch, as the executable holds it (a C string).
constexpr char kServeSwitchText[] = "--serve";
// No LAME is this large: a larger file is not read.
constexpr DWORD kLargestEncoder = 64 << 20;

bool HoldsServeSwitch(const std::string& executablePath) {
    std::string bytes;
    // An unreadable file counts as one without the serve mode.
    if (!ReadWholeFile(executablePath, bytes)) return false;
    // With its NUL: the switch as a string of its own.
    return bytes.find(std::string_view(kServeSwitchText, sizeof kServeSwitchText)) != std::string::npos;
}

}  // namespace

bool IsShippedServingEncoder(const std::string& encoderPath, const std::string& defaultName) {
    const std::string shipped = JoinPath(FolderOf(ModuleFileName()), defaultName);
    if (UpperCase(encoderPath) != UpperCase(shipped)) return false;
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    // The high half must be zero before the low half means anything: a file of 4 GiB and one byte
    // has a low half of 1.
    if (!GetFileAttributesExW(Widen(encoderPath).c_str(), GetFileExInfoStandard, &facts) ||
        facts.nFileSizeHigh != 0 || facts.nFileSizeLow > kLargestEncoder)
        return false;
    struct Seen {
        FILETIME written;
        DWORD sizeLow;
        DWORD sizeHigh;
        bool serves;
    };
    static std::map<std::string, Seen> seen;  // read on the one thread that claims jobs
    auto known = seen.find(encoderPath);
    // The end test comes first because the others read through the iterator. A replaced executable
    // with another time or size is searched again and its entry overwritten; otherwise the whole
    // file is not read.
    if (known == seen.end() || CompareFileTime(&known->second.written, &facts.ftLastWriteTime) != 0 ||
        known->second.sizeLow != facts.nFileSizeLow || known->second.sizeHigh != facts.nFileSizeHigh)
        known = seen.insert_or_assign(encoderPath, Seen{facts.ftLastWriteTime, facts.nFileSizeLow,
                                                        facts.nFileSizeHigh, HoldsServeSwitch(encoderPath)})
                    .first;
    return known->second.serves;
}

std::optional<std::string> ReadVersionCaption(const std::string& executablePath) {
    const HANDLE file = CreateFileW(Widen(executablePath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    // The reader works on the open handle, so the handle is closed only after the search has
    // finished.
    const std::optional<std::string> caption = VersionCaptionIn(FileByteReader(file));
    CloseHandle(file);
    return caption;
}

}  // namespace encoder_location
