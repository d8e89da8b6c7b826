#include "utils/paths.h"

namespace {

// Where the file name starts: after the last "\" or ":".
std::size_t NameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Where the extension starts; the path's size without one.
std::size_t ExtensionStart(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < NameStart(path) ? path.size() : dot;
}

}  // namespace

std::string FileNameOf(const std::string& path) { return path.substr(NameStart(path)); }

std::string FolderOf(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string FolderWithoutBackslash(const std::string& path) {
    std::string folder = FolderOf(path);
    const std::size_t size = folder.size();
    if (size > 1 && folder[size - 1] == '\\' && folder[size - 2] != ':' && folder[size - 2] != '\\') folder.pop_back();
    return folder;
}

std::string ParentFolder(const std::string& folder) {
    const std::size_t backslash = folder.rfind('\\');
    return backslash == std::string::npos ? std::string() : folder.substr(0, backslash + 1);
}

std::string ExtensionOf(const std::string& path) { return path.substr(ExtensionStart(path)); }

std::string WithoutExtension(const std::string& path) { return path.substr(0, ExtensionStart(path)); }

std::string ReplaceExtension(const std::string& path, const std::string& ext) { return WithoutExtension(path) + ext; }

std::string WithTrailingBackslash(const std::string& folder) {
    return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : WithTrailingBackslash(folder) + name;
}
