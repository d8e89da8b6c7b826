/*
 * Gives a new job its tag from the source's bytes or, failing that, its file name, and handles
 * cover pictures as files. A cover travels as a path: the source's own path stands for the picture
 * inside the source, another path for an image file. CoverOf and CopyFolderCover tell the two
 * apart by comparing that path with the source's.
 */
#include "tags/tag_files.h"

#include <windows.h>

#include "utils/paths.h"
#include "utils/utf8.h"
#include "utils/owned_handle.h"
#include "utils/files.h"
#include "utils/wide_calls.h"

namespace {

OwnedHandle OpenForReading(const std::string& path) {
    return OwnedHandle(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A failure gives -1, which CoverOf turns away together with empty files.
int64_t SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

std::optional<SourceTags> SourceTagsOf(const ByteReader& read, int64_t size) {
    return ReadAnySourceTags(read, size, SystemAnsiCodePage(), FromCodePage);
}

// Bytes shorter than magic compare unequal, so no length check is needed first.
bool StartsWith(const std::string& bytes, std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; }

}  // namespace

void TakeIntakeTags(TFileData& job, const ByteReader& read, int64_t size, const TagRules& rules) {
    std::optional<SourceTags> tags;
    bool ownCover = false;
    if (rules.fromSources) {
        tags = SourceTagsOf(read, size);
        ownCover = tags && tags->cover;
    }
    // The name is tried only when the source gave no tags at all; it does not fill single missing
    // fields. With neither, the job's tag stays as it was.
    if (!tags && rules.fromNames) tags = TagsFromName(rules.namePattern, job.Wave.Path);
    if (!tags) return;
    // A picture in the source wins, and the folder is then not searched.
    job.Tag = TagGroupOf(*tags, job.Wave.Name,
                         ownCover ? job.Wave.Path : FolderCoverOf(FolderWithoutBackslash(job.Wave.Path)));
}

std::string FolderCoverOf(const std::string& folder) {
    // The last folder asked, with the time it last changed: a folder's files
    // come one after another, and a cover put there since changes that time.
    static std::string lastFolder, lastCover;
    static FILETIME lastChanged{};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Widen(folder).c_str(), GetFileExInfoStandard, &data)) return {};
    // An empty lastCover counts as an answer too, so a folder without a cover is not searched
    // again for each of its files.
    if (folder == lastFolder && CompareFileTime(&data.ftLastWriteTime, &lastChanged) == 0) return lastCover;
    lastFolder = folder;
    lastChanged = data.ftLastWriteTime;
    lastCover.clear();
    // The name outranks the extension: "cover.png" is taken before "folder.jpg".
    for (const char* name : {"cover", "folder", "front"}) {
        for (const char* extension : {".jpg", ".jpeg", ".png"}) {
            // Found with its name as it is written there ("Folder.JPG").
            WIN32_FIND_DATAW found{};
            const HANDLE search = FindFirstFileW(Widen(JoinPath(folder, std::string(name) + extension)).c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) continue;
            FindClose(search);
            // A directory may bear such a name as well.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            lastCover = JoinPath(folder, Narrow(found.cFileName));
            return lastCover;
        }
    }
    return lastCover;
}

std::optional<SourcePicture> CoverOf(const TagDetails& details, const std::string& sourcePath) {
    if (details.CoverPath.empty()) return std::nullopt;
    const OwnedHandle file = OpenForReading(details.CoverPath);
    if (!file) return std::nullopt;
    const int64_t size = SizeOf(file.get());
    if (size <= 0) return std::nullopt;
    const ByteReader read = FileByteReader(file.get());
    // The picture lies inside the source, so its tags are read again to fetch it.
    if (details.CoverPath == sourcePath) {
        std::optional<SourceTags> tags = SourceTagsOf(read, size);
        if (!tags || !tags->cover) return std::nullopt;
        return std::move(tags->cover);
    }
    // Checked before the resize, so an oversized file costs no memory.
    if (static_cast<uint64_t>(size) > kLargestPicture) return std::nullopt;
    SourcePicture picture;
    picture.pictureType = 3;  // the front cover
    picture.bytes.resize(static_cast<std::size_t>(size));
    const std::optional<std::size_t> got = read(0, reinterpret_cast<uint8_t*>(picture.bytes.data()), picture.bytes.size());
    if (!got || *got != picture.bytes.size()) return std::nullopt;
    // The first bytes decide the type, whatever the extension says; an image that is neither JPEG
    // nor PNG gives no cover.
    if (StartsWith(picture.bytes, "\xFF\xD8\xFF")) picture.mimeType = "image/jpeg";
    else if (StartsWith(picture.bytes, "\x89PNG\r\n\x1A\n")) picture.mimeType = "image/png";
    else return std::nullopt;
    return picture;
}

// True means that nothing is left to do, also when there is no cover file to copy; false means
// that the copy failed and no file of that name is there.
bool CopyFolderCover(const TagDetails& details, const std::string& sourcePath, const std::string& folder) {
    const std::string& cover = details.CoverPath;
    if (cover.empty() || cover == sourcePath) return true;
    const std::string copy = JoinPath(folder, FileNameOf(cover));
    // Compared without regard to case, as Windows treats paths, so a cover already in this folder
    // is not copied onto itself. Another file of that name is kept.
    if (UpperCase(copy) == UpperCase(cover) || FileExists(copy)) return true;
    // TRUE makes CopyFileW fail rather than overwrite; if the file appeared since the check above,
    // the second FileExists counts that as done.
    return CopyFileW(Widen(cover).c_str(), Widen(copy).c_str(), TRUE) != 0 || FileExists(copy);
}
