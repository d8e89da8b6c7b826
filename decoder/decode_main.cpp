// sourcedec: decodes one FLAC (native or in Ogg), Ogg Vorbis, Opus or MP3
// source, an M4A (AAC, ALAC), WMA (1, 2, Pro, Lossless), WavPack, Monkey's
// Audio, TTA or Musepack source (through FFmpeg's libraries:
// ffmpeg_decoder.cpp), or a WAV or AIFF file of a form the encoders do not
// read (float, A-law, µ-law, RF64, more than two channels; any PCM one for a
// range: wav_decoder.cpp),
// to a WAV file, for the programs, which never decode in their own process:
//
//   sourcedec.exe [--stereo] [--salvage] [--range FIRST:END]
//                 [--piece FIRST:END:PATH ...] SOURCE [OUTPUT]
//
// SOURCE's kind is told by its content, not its name. The WAV goes to OUTPUT,
// or to standard output when OUTPUT is absent or "-". FLAC keeps its bits per
// sample (8, 16, 24 or 32 in the file); Vorbis, Opus and MP3 give 16 bits;
// Opus is at 48000 Hz; the formats FFmpeg reads give their decoder's samples
// at their own rate (lossless integers at their bits, WavPack's floats as
// 32-bit integers, the lossy formats as 16 bits: ffmpeg_decoder.cpp); WAV
// and AIFF files give the plain PCM of DecodedFormOf
// (decoder/wave_form.h), stereo. One or two channels are plain PCM, more are
// WAVE_FORMAT_EXTENSIBLE with their speaker positions; with --stereo, the
// streams of more than two channels are mixed down to stereo
// (decoder/downmix.h), as the encoders need. The header's sizes are
// exact when the stream tells its length in advance, else 0xFFFFFFFF on a pipe
// (read to the end) and the real sizes in a file (see wav_writer.h).
//
// --range FIRST:END writes only the sample frames FIRST to END (END
// excluded; "FIRST:" to the stream's end) of the decode: the very bytes the
// whole decode has at those frames. Frames count per channel from the start
// of the decode, at the rate it is written in (Opus's 48000 Hz; MP3's
// gapless frames). The decoder seeks to FIRST where that is exact: WAV and
// AIFF by the byte offset, FLAC through libFLAC's seek (its seek table, or a
// search of the file; no MD5 check then), Vorbis by ov_pcm_seek, MP3 by
// mpg123's seek once its scan has counted the frames, WavPack, TTA and ALAC
// by FFmpeg's seek and the packets' timestamps. Opus (whose decoder, warmed
// up after a seek, gives other samples for a while), an MP3 without a
// usable count and the other formats FFmpeg reads are decoded from their
// start and the frames before FIRST dropped. The decode stops at
// END. The header promises END - FIRST frames when END is given (else the
// stream's length less FIRST, when it tells one). Each --piece FIRST:END:PATH
// (END may be empty) appends those frames of another source, in order: a CD
// track that goes on into the next file of its image. Every piece must have
// the rate, channels and bits of the first (else 2, naming the piece); the
// header promises their sum when each has an end. A range past its stream's
// end fails with 4, as a stream that ends early; FIRST not before END is a
// bad argument (1). --stereo, "16" and --salvage work on ranges as on
// whole streams (a salvaged stream's break is told as a time in the WAV).
//
// Exit codes (the programs act on them; keep them exactly so):
//   0  done
//   1  bad arguments
//   2  the source cannot be opened, or is no supported stream (its header)
//   3  the stream is corrupt: a CRC or the MD5 signature does not match, the
//      decoder failed, sync was lost
//   4  the stream ends early (a truncated file)
//   5  the output cannot be written (a closed pipe, a full disk)
//   8  with --salvage (a job's "salvage" field): an MP3, Ogg Vorbis, Opus,
//      AAC, WMA (lossy) or Musepack stream that ends early or has damaged frames, decoded as far as its
//      library plays it (holes stepped over); the WAV holds that, and the
//      message (the serve mode's) is where the stream broke, "1:59". A
//      damaged WAV, AIFF or FLAC stream, or one that breaks before its
//      first sample, still ends with 3 or 4.
// Any error prints one line on standard error, naming the source and where
// the stream broke:
//   sourcedec: song.flac: frame CRC mismatch at 1:23.450 (sample 3681500)
// A failed decode into a file deletes that file. It never asks anything.
//
//   sourcedec.exe --serve
//
// decodes job after job for a program that keeps it for a whole batch (one
// start instead of one per source). Each line of standard input is one job,
// UTF-8 with a tab between the fields:
//   SOURCE <tab> OUTPUT [<tab> OPTION ...]
// OUTPUT is a file path, or "*" and the decimal value of a handle that the
// program has put into this process (the write end of a pipe to its
// encoder): the WAV goes into it and it is closed at the job's end, done or
// failed, so that its reader sees the stream's end. The options, in any
// order: "stereo" as --stereo above; "16", a WAV or AIFF source, or one
// that FFmpeg's libraries read, written as 16 bits, for an encoder that
// reads no other (BladeEnc; FLAC, Vorbis, Opus and MP3 decode as they do);
// "salvage" as --salvage above; "range=FIRST:END" as --range above;
// "piece=FIRST:END:PATH" as --piece above (the path last: it may hold
// colons), any number of them, appended in their order. Each job is answered
// with one line on standard output, when it has ended:
//   CODE <tab> MESSAGE
// with the exit code above and the error line (empty when done).
//
// A line that begins with "?check" (a name no path can have) asks for the
// check of an MP3 that an encoder has written, and for its loudness:
//   ?check <tab> MP3 <tab> SOURCE <tab> FRAMES <tab> RATE <tab> MEASURE
// FRAMES and RATE are the source's sample frames and rate, or both "-" for
// a source that this program decodes: the length of its latest decode of
// SOURCE (a ranged one's: its range, with its pieces), else of a whole
// decode of it now (into nothing). MEASURE is 0
// (the check alone), 1 (its loudness too) or 2 (and its gating blocks, for
// an album's loudness). The frames are walked and the stream decoded
// (mp3_verify.cpp says how); the answer's code is 0 when it passes, with
// the measurement as its message ("LOUDNESS PEAK BIN:COUNT ...", or
// "silent PEAK"); else
//   6  the MP3 is damaged
//   7  the MP3 is too short
// (1 and 2 as above), with the reason as its message.
//
// A line that begins with "?follow" tells of an MP3 that an encoder is
// about to write, for the check that will be asked for it:
//   ?follow <tab> MP3 <tab> MEASURE
// It is not answered: the MP3 is read, decoded and measured as it grows
// (beside the jobs that follow it), and the next check of that MP3 with that
// MEASURE, asked once the encoder has ended, has only the rest to do. Its
// answer is the one the check gives without the follow: where the follow
// is not sure of its figures, the whole file is checked after all. A second
// follow gives up the first.
//
// One program may serve the follows and checks of several jobs at once (the
// slots whose sources need no decoding share it): a line that begins with
// "?" and a job's number, then a tab, carries that job's request:
//   ?ID <tab> REQUEST
// and its answer comes as "?ID <tab> CODE <tab> MESSAGE". Each number has a
// follow of its own. "?ID <tab> ?forget" gives up that job's follow, without
// an answer. The end of
// standard input ends the program (exit code 0). Nothing else is read or
// written; a job that crashes the program ends it, and the program that
// keeps it sees that job fail.
#include "decoder/decoders.h"
#include "decoder/mp3_check.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

std::wstring Wide(const std::string& text)
{
    int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), wide.data(), size);
    return wide;
}

// A further source, whose frames follow the earlier ones' in the WAV.
struct Piece {
    std::wstring path;
    FrameRange range;
};

// What a decode is asked for besides its source and output: a request's
// option fields, or the one-shot mode's switches.
struct DecodeRequest {
    bool stereo = false;        // "stereo", --stereo: more than two channels mixed down
    bool sixteen_bits = false;  // "16": a WAV or AIFF source, or one FFmpeg reads, written as 16 bits
    bool salvage = false;       // "salvage", --salvage: a damaged lossy stream decoded as far as it plays
    FrameRange range;           // "range=FIRST:END", --range: the source's frames written
    std::vector<Piece> pieces;  // "piece=FIRST:END:PATH", --piece: further sources' frames, in order
    bool Take(const std::string& word)
    {
        if (word.rfind("range=", 0) == 0) {
            const std::optional<FrameRange> range = ParseFrameRange(word.substr(6));
            if (range)
                this->range = *range;
            return range.has_value();
        }
        if (word.rfind("piece=", 0) == 0) {
            const std::optional<PieceField> piece = ParsePieceField(word.substr(6));
            if (piece)
                pieces.push_back({Wide(piece->path), piece->range});
            return piece.has_value();
        }
        bool* flag = word == "stereo" ? &stereo : word == "16" ? &sixteen_bits : word == "salvage" ? &salvage : nullptr;
        if (flag)
            *flag = true;
        return flag != nullptr;
    }
};

// One piece's decode into the output, which the piece's range has been set
// for; the first opens the output (once its source has opened).
void DecodePiece(const std::wstring& source_path, WavWriter& output, const DecodeRequest& request, Salvage& salvage,
                 bool first)
{
    SourceFile source(source_path);
    const SourceKind kind = SniffSource(source);
    if (first)
        output.Open();
    try {
        switch (kind) {
        case SourceKind::Flac: DecodeFlac(source, output); break;
        case SourceKind::OggFlac: DecodeOggFlac(source, output); break;
        case SourceKind::Vorbis: DecodeVorbis(source, output, salvage); break;
        case SourceKind::Opus: DecodeOpus(source, output, salvage); break;
        case SourceKind::Mp3: DecodeMp3(source, output, salvage); break;
        case SourceKind::Wave: DecodeWave(source, output, request.sixteen_bits); break;
        default: DecodeWithFfmpeg(source, kind, output, request.sixteen_bits, salvage); break;
        }
        // A range the stream does not reach.
        if (output.PieceShort())
            throw DecodeError(Exit::Truncated,
                              "the stream ends early at " + PositionText(output.position(), output.rate()));
    } catch (const DecodeError& error) {
        // What a lossy stream gave before a break its library cannot step
        // over is kept; a lossless one's damage is certain, and nothing of a
        // stream that broke before its first sample plays.
        const bool lossy = kind == SourceKind::Vorbis || kind == SourceKind::Opus || kind == SourceKind::Mp3;
        const bool broken = error.code() == Exit::Truncated || error.code() == Exit::Corrupt;
        if (!salvage.on || !lossy || !broken || output.frames_written() == 0)
            throw;
        salvage.broke(output.frames_written());
    }
}

// The decode of the source and of the request's pieces after it; where a
// salvaged stream broke, when it did. decoding: the path of the piece at
// work, for the message of its failure.
std::optional<uint64_t> Decode(const std::wstring& source_path, WavWriter& output, const DecodeRequest& request,
                               std::wstring& decoding)
{
    std::vector<Piece> pieces{{source_path, request.range}};
    pieces.insert(pieces.end(), request.pieces.begin(), request.pieces.end());
    if (pieces.size() > 1) {
        std::optional<uint64_t> sum = 0;
        for (const Piece& piece : pieces)
            sum = sum && piece.range.end ? std::optional<uint64_t>(*sum + *piece.range.end - piece.range.first)
                                         : std::nullopt;
        output.Promise(sum);
    }
    Salvage salvage;
    salvage.on = request.salvage;
    for (const Piece& piece : pieces) {
        decoding = piece.path;
        output.BeginPiece(piece.range);
        DecodePiece(piece.path, output, request, salvage, &piece == &pieces.front());
    }
    output.Finish();
    return salvage.brokeAt;
}

// The files a decode reads: the source and its pieces'.
std::vector<std::wstring> SourcesOf(const std::wstring& source, const DecodeRequest& request)
{
    std::vector<std::wstring> paths{source};
    for (const Piece& piece : request.pieces)
        paths.push_back(piece.path);
    return paths;
}

// One decode: the exit code, with the error line in message (where the
// stream broke, "1:59", for a salvaged one).
Exit DecodeOne(const std::wstring& source, WavWriter& output, std::string& message, const DecodeRequest& request = {})
{
    std::wstring decoding = source;
    try {
        if (const std::optional<uint64_t> broke = Decode(source, output, request, decoding)) {
            message = PlayingTimeText(*broke, output.rate());
            return Exit::Salvaged;
        }
        return Exit::Done;
    } catch (const DecodeError& error) {
        message = "sourcedec: " + Utf8(decoding) + ": " + error.what();
        return error.code();
    } catch (const std::bad_alloc&) {
        message = "sourcedec: " + Utf8(decoding) + ": out of memory";
        return Exit::Corrupt;
    }
}

// The lines of standard input, one at a time; false at its end.
class RequestReader {
public:
    bool Next(std::string& line)
    {
        for (;;) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            char bytes[4096];
            DWORD read = 0;
            if (!ReadFile(input_, bytes, sizeof bytes, &read, nullptr) || read == 0)
                return false;
            pending_.append(bytes, read);
        }
    }

private:
    HANDLE input_ = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending_;
};

// tag: the job's "?ID\t" for a shared program's request, else empty.
void Answer(const std::string& tag, Exit code, const std::string& message)
{
    std::string line = tag + std::to_string(int(code)) + "\t" + message + "\n";
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    WriteFile(output, line.data(), DWORD(line.size()), &written, nullptr);
}

// The latest decode that was done: its source and length, for the check of its MP3.
struct DoneDecode {
    std::wstring source;
    uint64_t frames = 0;
    uint32_t rate = 0;
};
DoneDecode latest_decode;

void Remember(const std::wstring& source, const WavWriter& output)
{
    latest_decode = {source, output.frames_written(), output.rate()};
}

// The tab-separated fields of a line.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool ParseCount(const std::string& text, unsigned long long& value)
{
    char* end = nullptr;
    value = strtoull(text.c_str(), &end, 10);
    return !text.empty() && text[0] != '-' && *end == '\0';
}

// The MP3 followed as its encoder writes it, if any: one for the untagged
// requests, one for each job's number of a shared program.
using Following = std::unique_ptr<Mp3Follow>;
Following untagged_following;
std::map<std::string, Following> tagged_following;

// A follow request (see the top of this file); one that cannot be read follows nothing.
void ServeFollow(const std::string& request, Following& following)
{
    const std::vector<std::string> fields = Fields(request);
    unsigned long long measure = 0;
    following.reset();
    if (fields.size() == 3 && !fields[1].empty() && ParseCount(fields[2], measure) && measure <= 2)
        following = std::make_unique<Mp3Follow>(Wide(fields[1]), int(measure));
}

// A check request (see the top of this file).
Exit ServeCheck(const std::string& request, Following& following, std::string& message)
{
    const std::vector<std::string> fields = Fields(request);
    unsigned long long frames = 0, rate = 0, measure = 0;
    const bool decoded = fields.size() == 6 && fields[3] == "-" && fields[4] == "-";
    if (fields.size() != 6 || fields[1].empty() || fields[2].empty() ||
        (!decoded && (!ParseCount(fields[3], frames) || !ParseCount(fields[4], rate) || rate > 0xFFFFFFFFull)) ||
        !ParseCount(fields[5], measure) || measure > 2) {
        message = "sourcedec: a check is ?check <tab> MP3 <tab> SOURCE <tab> FRAMES <tab> RATE <tab> MEASURE";
        return Exit::BadArguments;
    }
    const std::wstring mp3 = Wide(fields[1]);
    const std::wstring source = Wide(fields[2]);
    if (decoded && latest_decode.source != source) {
        // Not decoded by this program yet (it was started anew): decoded now into nothing, to count;
        // as far as it plays, since a source that failed its decode has no MP3 to check.
        WavWriter nothing(L"NUL", "nothing");
        DecodeRequest counting;
        counting.salvage = true;
        if (const Exit counted = DecodeOne(source, nothing, message, counting);
            counted != Exit::Done && counted != Exit::Salvaged) {
            message = "sourcedec: " + fields[2] + ": its length is unknown: " + message;
            return Exit::Unsupported;
        }
        Remember(source, nothing);
    }
    Mp3Expectation expected;
    expected.sourceFrames = decoded ? latest_decode.frames : frames;
    expected.sourceRate = decoded ? latest_decode.rate : uint32_t(rate);
    if (following && following->path() == mp3 && following->measure() == int(measure)) {
        const std::optional<Mp3Follow::Result> followed = following->Finish();
        following.reset();
        // A sound MP3 is answered at once; any other verdict comes from the whole check, with its reason.
        if (followed && JudgeMp3(followed->walk, followed->decodedFrames, {}, expected).verdict == Mp3Verdict::Sound) {
            message = followed->measurement;
            return Exit::Done;
        }
    }
    following.reset();
    try {
        std::string said;
        const Exit code = CheckMp3(mp3, expected, int(measure), said);
        message = code == Exit::Done ? said : "sourcedec: " + fields[1] + ": " + said;
        return code;
    } catch (const DecodeError& error) {
        message = "sourcedec: " + fields[1] + ": " + error.what();
        return error.code();
    } catch (const std::bad_alloc&) {
        message = "sourcedec: " + fields[1] + ": out of memory";
        return Exit::Damaged;
    }
}

// One job of the serve mode; the answer's code, with its error line in message.
Exit ServeOne(const std::string& request, Following& following, std::string& message)
{
    if (request.rfind("?check\t", 0) == 0)
        return ServeCheck(request, following, message);
    size_t tab = request.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == request.size()) {
        message = "sourcedec: a request is SOURCE <tab> OUTPUT";
        return Exit::BadArguments;
    }
    const std::wstring source = Wide(request.substr(0, tab));
    std::string output = request.substr(tab + 1);
    // Its option fields, each a word (DecodeOptions in engine/source_decoder.h).
    DecodeRequest options;
    for (size_t option = output.rfind('\t'); option != std::string::npos; option = output.rfind('\t')) {
        const std::string field = output.substr(option + 1);
        if (!options.Take(field) || option == 0) {
            const bool ranged = field.rfind("range=", 0) == 0 || field.rfind("piece=", 0) == 0;
            message = ranged ? "sourcedec: \"" + field + "\" is no range=FIRST:END or piece=FIRST:END:PATH (END "
                                                          "after FIRST, or empty: to the stream's end)"
                             : "sourcedec: a request is SOURCE <tab> OUTPUT [<tab> stereo | 16 | salvage ...]";
            return Exit::BadArguments;
        }
        output.erase(option);
    }
    // Read from the end: the pieces come in reverse.
    std::reverse(options.pieces.begin(), options.pieces.end());
    if (output[0] != '*') {
        const std::wstring path = Wide(output);
        for (const std::wstring& read : SourcesOf(source, options)) {
            if (SameFile(read, path)) {
                message = "sourcedec: " + Utf8(read) + ": the output would overwrite the source";
                return Exit::BadArguments;
            }
        }
        WavWriter file(path, output);
        if (options.stereo)
            file.MixToStereo();
        const Exit code = DecodeOne(source, file, message, options);
        if (code == Exit::Done || code == Exit::Salvaged)
            Remember(source, file);
        return code;
    }
    char* end = nullptr;
    const unsigned long long value = strtoull(output.c_str() + 1, &end, 10);
    if (end == output.c_str() + 1 || *end != '\0') {
        message = "sourcedec: no handle in \"" + output + "\"";
        return Exit::BadArguments;
    }
    // The stream is this job's alone: closed whatever the outcome, so that the encoder sees its end.
    HANDLE stream = reinterpret_cast<HANDLE>(uintptr_t(value));
    Exit code;
    {
        WavWriter pipe(stream, "the encoder's pipe");
        if (options.stereo)
            pipe.MixToStereo();
        code = DecodeOne(source, pipe, message, options);
        if (code == Exit::Done || code == Exit::Salvaged)
            Remember(source, pipe);
    }
    CloseHandle(stream);
    return code;
}

int Serve()
{
    RequestReader requests;
    std::string request;
    while (requests.Next(request)) {
        std::string tag;
        Following* following = &untagged_following;
        const size_t digits = request.find_first_not_of("0123456789", 1);
        if (request.size() > 2 && request[0] == '?' && digits > 1 && digits != std::string::npos &&
            request[digits] == '\t') {
            tag = request.substr(0, digits + 1);
            request.erase(0, digits + 1);
            if (request == "?forget") {
                tagged_following.erase(tag);
                continue;
            }
            following = &tagged_following[tag];
        }
        // A follow has no answer.
        if (request.rfind("?follow\t", 0) == 0) {
            ServeFollow(request, *following);
            continue;
        }
        std::string message;
        const Exit code = ServeOne(request, *following, message);
        if (!tag.empty() && !*following)
            tagged_following.erase(tag);
        Answer(tag, code, message);
    }
    return int(Exit::Done);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wstring(argv[1]) == L"--serve")
        return Serve();
    DecodeRequest request;
    bool switches_read = true;
    for (; argc > 1 && argv[1][0] == L'-' && argv[1][1] == L'-'; argv++, argc--) {
        const std::wstring option = argv[1];
        if (option == L"--stereo" || option == L"--salvage") {
            request.Take(option == L"--stereo" ? "stereo" : "salvage");
        } else if ((option == L"--range" || option == L"--piece") && argc > 2) {
            switches_read = request.Take((option == L"--range" ? "range=" : "piece=") + Utf8(argv[2]));
            argv++, argc--;
        } else {
            switches_read = false;
        }
        if (!switches_read)
            break;
    }
    if (!switches_read || argc < 2 || argc > 3 || argv[1][0] == L'\0' || (argc == 3 && argv[2][0] == L'\0')) {
        PrintError("usage: sourcedec SOURCE [OUTPUT]   (a FLAC, Ogg Vorbis, Opus, MP3, WAV or AIFF file to WAV; "
                   "without OUTPUT or with \"-\", to standard output; first --stereo: more than two channels "
                   "mixed down to stereo, --salvage: a damaged MP3, Ogg Vorbis or Opus stream decoded as far as "
                   "it plays, exit code 8; --range FIRST:END: the source's sample frames FIRST to END (END "
                   "after FIRST, or empty: to the end), --piece FIRST:END:PATH (repeated): another source's "
                   "frames after them)");
        return int(Exit::BadArguments);
    }
    const std::wstring source = argv[1];
    const std::wstring output = argc == 3 ? argv[2] : L"-";
    for (const std::wstring& read : SourcesOf(source, request)) {
        if (output != L"-" && SameFile(read, output)) {
            PrintError("sourcedec: " + Utf8(read) + ": the output would overwrite the source");
            return int(Exit::BadArguments);
        }
    }
    WavWriter writer(output, output == L"-" ? "standard output" : Utf8(output));
    if (request.stereo)
        writer.MixToStereo();
    std::string message;
    const Exit code = DecodeOne(source, writer, message, request);
    if (code == Exit::Salvaged)
        PrintError("sourcedec: " + Utf8(source) + ": damaged; decoded as far as it plays, to " + message);
    else if (code != Exit::Done)
        PrintError(message);
    return int(code);
}
