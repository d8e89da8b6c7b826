#pragma once
// The kinds of sound file the programs take: WAV and AIFF, which the encoder
// reads itself, and the compressed sources (FLAC, Ogg Vorbis, Opus, MP3,
// and M4A, WMA, WavPack, Monkey's Audio, TTA and Musepack) that the decoder
// turns into a WAV stream first. One list for every way in:
// the open dialog, the folder walk, the shell verb, the console programs.

#include <string>
#include <vector>

// The file masks of every source, the PCM ones first: "*.wav", "*.aif",
// "*.aiff", "*.flac", "*.ogg", "*.oga", "*.opus", "*.mp3", "*.m4a", "*.m4b",
// "*.wma", "*.wv", "*.ape", "*.tta", "*.mpc".
const std::vector<std::string>& SourceMasks();

// The open dialog's filter: one entry that lists every mask and the cue sheets'.
std::string OpenDialogFilter();

// The cue sheet's mask, "*.cue": a sheet queues its disc image's tracks
// (queue/cue_intake.h). The folder walk takes sheets before sound files, so
// that an image a sheet names is left out as a whole.
inline constexpr const char* kCueSheetMask = "*.cue";
bool IsCueSheetPath(const std::string& path);

// The path names a compressed source (by its extension, in any case): its
// header is read by the source probes and it is decoded for the encoder.
bool IsCompressedSourcePath(const std::string& path);
