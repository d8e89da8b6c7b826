// tag_tool.exe: writes a job's tags onto an MP3 file the way the programs do,
// for tests that read them back with an independent reader:
//
//   tag_tool.exe FILE TITLE ARTIST ALBUM YEAR COMMENT GENRE [v1]
//
// GENRE is a genre name ("" for none). The ID3v1 tag goes at the end and,
// unless the last argument is "v1", the ID3v2.3 tag at the start. Texts in
// any script (the arguments are read as UTF-16). Exit code 0, or 2 for bad
// arguments.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "utils/utf8.h"
#include "id3/tag_file.h"

int main() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return 2;
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i]));
    LocalFree(wide);
    if (args.size() < 7 || args.size() > 8) return 2;

    TFileData job;
    job.Mp3.Path = args[0];
    job.Tag.Present = true;
    job.Tag.Title = args[1];
    job.Tag.Artist = args[2];
    job.Tag.Album = args[3];
    job.Tag.Year = args[4];
    job.Tag.Comment = args[5];
    const auto& genres = SortedGenreNames();
    const auto genre = std::find(genres.begin(), genres.end(), args[6]);
    job.Tag.Genre = genre == genres.end() ? -1 : static_cast<int32_t>(genre - genres.begin());
    WriteTag(&job, !(args.size() == 8 && args[7] == "v1"));
    return 0;
}
