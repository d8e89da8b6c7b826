#pragma once
// What the two programs differ in. Each program folder defines one profile;
// the shared subsystems read it and never name a program themselves.

#include <optional>
#include <string>
#include <vector>

#include "decoder/wave_form.h"
#include "queue/file_data.h"
#include "settings/program.h"

class MainWindow;

// The settings of the main window that a command line needs besides the job.
struct EncoderSettings {
    std::string encoderPath;   // text of the encoder path box
    std::string version;       // encoder version caption ("v 0.80", "v ?.??", or empty)
    std::string outputFolder;  // the job's output folder, with final backslash; empty without a target folder
    std::string otherParams;   // free parameters typed by the user
    // Set only where a path has no form in the system's ANSI code page and the
    // encoder reads its command line in that code page: the short (8.3) forms
    // of the source and of the created output file, named instead.
    std::string shortSource;
    std::string shortOutput;
    // For a compressed source, what the encoder reads instead: "-" (the
    // decoder's stream on its standard input) or the WAV file the decoder
    // wrote. Empty: the encoder reads the source itself.
    std::string decodedInput;
    // "ReplayGain" is on: the MP3's loudness is measured after the encoder,
    // so an encoder that measures its own (LAME's radio gain in its info
    // tag, by ReplayGain 1) is told not to: one set of values in the file.
    bool measuresLoudnessAfter = false;
};

// The longest command line the encoder is started with, in characters.
constexpr std::size_t kMaxCommandLine = 10240;

struct ProgramProfile {
    std::string appTitle;           // "Quillet": application and task-bar title
    std::string windowCaption;      // "Quillet 0.99c"
    std::string registrySection;    // below SOFTWARE\Kelvarin
    std::string ddeService;         // the executable's base name
    std::string ddeTopic;           // "lamefiles" / "bladefiles"
    std::string shellVerb;          // "Lame it" / "Blade it"
    std::string jobListSignature;   // "QLFILES" / "FRFILES"
    std::string encoderDefaultPath; // "Lame.exe" / "BladeEnc.exe"
    // Our own encoder ships beside the program, where encoderDefaultPath
    // finds it (quillet's lame.exe): "Check each MP3" is on by default with
    // it (settings::ChecksEachMp3).
    bool shipsEncoder = false;
    std::vector<int> acceptedRates; // sample rates in Hz the encoder takes
    std::vector<std::string> stereoNames;
    std::vector<std::string> priorityNames; // empty where the program has no priority option
    int clientHeight = 0;                   // main window client area height

    // The stored settings and job-list fields the program keeps.
    settings::Program storedSet = settings::Program::Quillet;
    // The option menu beside the bitrate: encoder priority (priorityNames) or variable bitrate.
    bool hasPriorityOption = false;
    bool hasVbrOption = false;
    // The settings page has a box of further encoder parameters.
    bool takesFreeParameters = false;
    // The settings page shows the encoder's version beside its path.
    bool showsEncoderVersion = false;

    // quillet keeps low sample rates at or below 160 kbps and high ones at 32 kbps or more.
    bool limitsBitrateBySampleRate = false;
    // The encoder resamples a decoded source of any rate from 8 to 192 kHz
    // (LAME does); else a decoded source needs one of acceptedRates.
    bool resamplesDecodedSources = false;
    // The WAV and AIFF forms the encoder reads itself, as it reads them
    // right (each program's profile says how that was found). A file of any
    // other form that sourcedec can decode (DecodableWaveForm) is decoded for
    // it, as a compressed source is (job.Wave.Decoded); a form it cannot
    // decode goes to the encoder as it is. Null: the encoder reads them all.
    bool (*encoderReadsWaveForm)(const WaveForm&) = nullptr;
    // The encoder reads 16-bit samples alone (BladeEnc): sourcedec writes the
    // WAV and AIFF files it decodes for it as 16 bits (DecodedFormOf).
    bool decodesWaveToSixteenBits = false;
    // The encoder reads a WAV stream on its standard input (LAME): a
    // decoder's output is piped into it. Else the decoder writes a WAV file
    // beside the output first.
    bool readsStandardInput = false;

    // The whole encoder command line for one job; empty when it would exceed kMaxCommandLine.
    std::optional<std::string> (*buildCommandLine)(const EncoderSettings&, const TFileData&) = nullptr;

    // The engine's differences. encoderName names the encoder in the
    // "... not found. Check its path!" and "... halts!" messages.
    std::string encoderName;                 // "Lame" / "BladeEnc"
    bool exitCodeOneIsHalt = false;          // LAME ends with 1 when it gives up
    bool deletesSourceAfterSuccess = false;  // the front-end deletes the source (BladeEnc does it itself)
    bool launchErrorShowsCode = false;       // the launch failure message names the system error code
    bool readsAnsiCommandLine = false;       // BladeEnc: paths must be written in the system's ANSI code page
    // True when the encoder of this version writes its MP3 beside the source
    // whatever the target folder, so the finished file is moved there
    // afterwards; null when the encoder always writes where it is told.
    bool (*writesBesideSource)(const std::string& version) = nullptr;

    // Caption of the switch button: one letter per option flag, "_" where off.
    std::string (*switchText)(const Mp3Group&) = nullptr;

    // Creates the program's own controls of the main window (settings page encoder group,
    // per-file option buttons). Called once while the window's component tree is built.
    void (*buildProgramControls)(MainWindow&) = nullptr;
};

// Caption names shared by both programs.
inline const std::vector<std::string> EstimateNames = {"current", "batch"};
