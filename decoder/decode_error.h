// The ways a decode ends, as sourcedec's exit codes (listed with their
// meanings at the top of decode_main.cpp), and the error that carries one out
// of a decoder with its one-line reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

enum class Exit : int {
    Done = 0,
    BadArguments = 1,
    Unsupported = 2,   // the source cannot be opened, or is no supported stream (header)
    Corrupt = 3,       // CRC, MD5, decoder error, lost sync
    Truncated = 4,     // the stream ends before its end
    OutputFailed = 5,  // the output cannot be written
    // The answers of a check request (decode_main.cpp): the MP3 fails it.
    Damaged = 6,       // a broken frame chain, a decoding error, a wrong length or CRC
    TooShort = 7,      // it decodes to fewer samples than its source has
    // A damaged lossy source decoded as far as it plays (the salvage option):
    // its message is where the stream broke (PlayingTimeText).
    Salvaged = 8,
};

// Thrown by the decoders and the WAV writer; decode_main.cpp prints it as
// "sourcedec: NAME: what" and exits with its code. Never thrown through a
// library's callback: the callbacks keep the error and stop the library.
class DecodeError : public std::runtime_error {
public:
    DecodeError(Exit code, const std::string& what) : std::runtime_error(what), code_(code) {}
    Exit code() const { return code_; }

private:
    Exit code_;
};

// A playing time as a player shows it: "1:59", "1:02:03" (whole seconds, cut down).
inline std::string PlayingTimeText(uint64_t sample, uint32_t rate)
{
    const uint64_t seconds = rate ? sample / rate : 0, minutes = seconds / 60, hours = minutes / 60;
    char text[48];
    if (hours)
        snprintf(text, sizeof text, "%llu:%02llu:%02llu", (unsigned long long)hours, (unsigned long long)(minutes % 60),
                 (unsigned long long)(seconds % 60));
    else
        snprintf(text, sizeof text, "%llu:%02llu", (unsigned long long)minutes, (unsigned long long)(seconds % 60));
    return text;
}

// Where a stream broke, for messages: "1:23.450 (sample 3681500)", the
// sample counted per channel from the start of the audio.
inline std::string PositionText(uint64_t sample, uint32_t rate)
{
    uint64_t millis = rate ? sample * 1000 / rate : 0;
    uint64_t seconds = millis / 1000, minutes = seconds / 60, hours = minutes / 60;
    char text[96];
    if (hours)
        snprintf(text, sizeof text, "%llu:%02llu:%02llu.%03llu (sample %llu)", (unsigned long long)hours,
                 (unsigned long long)(minutes % 60), (unsigned long long)(seconds % 60),
                 (unsigned long long)(millis % 1000), (unsigned long long)sample);
    else
        snprintf(text, sizeof text, "%llu:%02llu.%03llu (sample %llu)", (unsigned long long)minutes,
                 (unsigned long long)(seconds % 60), (unsigned long long)(millis % 1000),
                 (unsigned long long)sample);
    return text;
}
