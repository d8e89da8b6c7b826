#include "engine/job_paths.h"

#include <algorithm>
#include <cctype>

std::string TreeLevels(const std::string& sourcePath, int depth) {
    if (depth <= 0) return {};
    std::string folder = FolderOf(sourcePath);
    folder.erase(0, 3);  // the drive, "C:\"
    int backslashes = 0;
    std::size_t start = folder.size();
    while (start > 0) {
        if (folder[start - 1] == '\\' && ++backslashes > depth) break;
        --start;
    }
    return folder.substr(start);
}

std::vector<std::string> SplitLevels(const std::string& levels) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < levels.size()) {
        std::size_t end = levels.find('\\', at);
        end = end == std::string::npos ? levels.size() : end + 1;
        names.push_back(levels.substr(at, end - at));
        at = end;
    }
    return names;
}

namespace {

// Windows paths name one file whatever the case of their letters (ASCII
// letters are enough here: the names compared differ only in their folder).
bool SamePath(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

JobOutput ComputeJobOutput(const std::string& sourcePath, const std::string& target, int depth) {
    JobOutput out;
    out.besideSource = ReplaceExtension(sourcePath, ".mp3");
    // An MP3 source is never written over: its MP3 beside it gets another name.
    if (SamePath(out.besideSource, sourcePath)) out.besideSource = WithoutExtension(sourcePath) + kOwnMp3Suffix;
    if (target.empty()) {
        out.outputPath = out.besideSource;
        return out;
    }
    out.levels = TreeLevels(sourcePath, depth);
    out.outputFolder = WithTrailingBackslash(target + out.levels);
    out.outputPath = out.outputFolder + FileNameOf(ReplaceExtension(sourcePath, ".mp3"));
    if (SamePath(out.outputPath, sourcePath)) out.outputPath = out.outputFolder + FileNameOf(out.besideSource);
    return out;
}

JobOutput DecidedJobOutput(const std::string& mp3Path, const std::string& foldersBase) {
    JobOutput out;
    out.besideSource = mp3Path;
    out.outputPath = mp3Path;
    out.outputFolder = FolderOf(mp3Path);
    if (out.outputFolder.size() > foldersBase.size() && SamePath(out.outputFolder.substr(0, foldersBase.size()), foldersBase))
        out.levels = out.outputFolder.substr(foldersBase.size());
    return out;
}

bool IsShortOfSpace(long double freeBytes, int64_t mp3Size) {
    // free <= size x 1.2, in whole numbers so that the edge case is exact.
    return freeBytes > 0 && freeBytes * 5 <= static_cast<long double>(mp3Size) * 6;
}

std::string DecodedWavFor(const std::string& mp3Path) { return WithoutExtension(mp3Path) + ".decoding.wav"; }
