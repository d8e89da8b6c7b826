// sourcedec: decodes one FLAC, Ogg Vorbis, Opus or MP3 source to a WAV file,
// for the programs, which never decode in their own process:
//
//   sourcedec.exe SOURCE [OUTPUT]
//
// SOURCE's kind is told by its content, not its name. The WAV goes to OUTPUT,
// or to standard output when OUTPUT is absent or "-". FLAC keeps its bits per
// sample (8, 16, 24 or 32 in the file); Vorbis, Opus and MP3 give 16 bits;
// Opus is at 48000 Hz. One or two channels are plain PCM, more are
// WAVE_FORMAT_EXTENSIBLE with their speaker positions. The header's sizes are
// exact when the stream tells its length in advance, else 0xFFFFFFFF on a pipe
// (read to the end) and the real sizes in a file (see wav_writer.h).
//
// Exit codes (the programs act on them; keep them exactly so):
//   0  done
//   1  bad arguments
//   2  the source cannot be opened, or is no supported stream (its header)
//   3  the stream is corrupt: a CRC or the MD5 signature does not match, the
//      decoder failed, sync was lost
//   4  the stream ends early (a truncated file)
//   5  the output cannot be written (a closed pipe, a full disk)
// Any error prints one line on standard error, naming the source and where
// the stream broke:
//   sourcedec: song.flac: frame CRC mismatch at 1:23.450 (sample 3681500)
// A failed decode into a file deletes that file. It never reads standard
// input and never asks anything.
#include "decoder/decoders.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// One line on standard error: as wide text on a console, UTF-8 into a pipe or a file.
void PrintError(const std::string& line)
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == INVALID_HANDLE_VALUE || error == nullptr)
        return;
    std::string text = line + "\r\n";
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(error, &mode)) {
        int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0);
        std::wstring wide(size_t(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), wide.data(), size);
        WriteConsoleW(error, wide.c_str(), DWORD(wide.size()), &written, nullptr);
    } else {
        WriteFile(error, text.c_str(), DWORD(text.size()), &written, nullptr);
    }
}

// Whether two paths name one existing file (the same volume and file index).
bool SameFile(const std::wstring& a, const std::wstring& b)
{
    auto identify = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        bool known = GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION first = {}, second = {};
    return identify(a, first) && identify(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

void Decode(const std::wstring& source_path, const std::wstring& output_path)
{
    SourceFile source(source_path);
    const SourceKind kind = SniffSource(source);
    WavWriter output(output_path, output_path == L"-" ? "standard output" : Utf8(output_path));
    output.Open();
    switch (kind) {
    case SourceKind::Flac: DecodeFlac(source, output); break;
    case SourceKind::Vorbis: DecodeVorbis(source, output); break;
    case SourceKind::Opus: DecodeOpus(source, output); break;
    case SourceKind::Mp3: DecodeMp3(source, output); break;
    }
    output.Finish();
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || argc > 3 || argv[1][0] == L'\0' || (argc == 3 && argv[2][0] == L'\0')) {
        PrintError("usage: sourcedec SOURCE [OUTPUT]   (a FLAC, Ogg Vorbis, Opus or MP3 file to WAV; "
                   "without OUTPUT or with \"-\", to standard output)");
        return int(Exit::BadArguments);
    }
    const std::wstring source = argv[1];
    const std::wstring output = argc == 3 ? argv[2] : L"-";
    if (output != L"-" && SameFile(source, output)) {
        PrintError("sourcedec: " + Utf8(source) + ": the output would overwrite the source");
        return int(Exit::BadArguments);
    }
    try {
        Decode(source, output);
    } catch (const DecodeError& error) {
        PrintError("sourcedec: " + Utf8(source) + ": " + error.what());
        return int(error.code());
    } catch (const std::bad_alloc&) {
        PrintError("sourcedec: " + Utf8(source) + ": out of memory");
        return int(Exit::Corrupt);
    }
    return int(Exit::Done);
}
