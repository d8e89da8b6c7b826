/*
 * Keeps one list of compressed extensions, from which the file masks, the open dialog's filter and
 * the path test are all derived, so a new entry reaches all three.
 */
#include "queue/source_formats.h"

#include "utils/paths.h"
#include "utils/wide_calls.h"

namespace {

// Entries need the dot and lower case, because the path's extension is lowered before it is
// compared with them.
const std::vector<std::string> kCompressedExtensions = {".flac", ".ogg", ".oga", ".opus", ".mp3",
                                                        // Read through FFmpeg's libraries.
                                                        ".m4a", ".m4b", ".wma", ".wv", ".ape", ".tta", ".mpc"};

}  // namespace

const std::vector<std::string>& SourceMasks() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> masks = [] {
        std::vector<std::string> list = {"*.wav", "*.aif", "*.aiff"};
        for (const std::string& extension : kCompressedExtensions) list.push_back("*" + extension);
        return list;
    }();
    return masks;
}

std::string OpenDialogFilter() {
    std::string filter = "Applicable audio|*.wav;*.aiff;*.aif";
    for (const std::string& extension : kCompressedExtensions) filter += ";*" + extension;
    // The loop leaves no trailing separator, so the end reads "*.mpc;*.cue".
    filter += ';';
    filter += kCueSheetMask;
    return filter;
}

bool IsCueSheetPath(const std::string& path) { return LowerCase(ExtensionOf(path)) == ".cue"; }

bool IsCompressedSourcePath(const std::string& path) {
    const std::string extension = LowerCase(ExtensionOf(path));
    for (const std::string& known : kCompressedExtensions)
        if (extension == known) return true;
    return false;
}
