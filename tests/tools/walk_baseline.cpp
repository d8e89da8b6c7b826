// The baseline of the intake benchmark: walks a folder the way the programs
// do (sub-folders first, then *.wav, *.aif, *.aiff, *.m4a) and reads the first 64
// bytes of every file found. Prints the file count and the time taken:
//
//   walk_baseline.exe FOLDER
//   -> files=10000 ms=2800

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

long long files = 0;

void ReadHeaderOf(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char header[64];
    DWORD read = 0;
    if (ReadFile(file, header, sizeof header, &read, nullptr) && read > 0) ++files;
    CloseHandle(file);
}

void Walk(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
                Walk(folder + name + "\\");
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    for (const char* mask : {"*.wav", "*.aif", "*.aiff", "*.m4a"}) {
        search = FindFirstFileA((folder + mask).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            ReadHeaderOf(folder + found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: walk_baseline.exe FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    Walk(folder);
    QueryPerformanceCounter(&end);
    const long long ms = (end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart;
    std::printf("files=%lld ms=%lld\n", files, ms);
    return files > 0 ? 0 : 1;
}
