#include "programs/fendrel/bladeenc_command.h"

#include "utils/utf8.h"
#include "programs/fendrel/priority_names.h"

namespace {

// Ordinal comparison by unsigned character code, a proper prefix counting as
// smaller: std::string's comparison does exactly this for char.
bool AtLeast(const std::string& version, const std::string& least) { return version.compare(least) >= 0; }

}  // namespace

bool AtLeastV076(const std::string& version) { return AtLeast(version, "v 0.76"); }

bool AtLeastV080(const std::string& version) { return AtLeast(version, "v 0.80"); }

std::optional<std::string> BuildBladeEncCommandLine(const EncoderSettings& settings, const TFileData& job) {
    const Mp3Group& mp3 = job.Mp3;
    if (mp3.Priority < 0 || mp3.Priority >= static_cast<int32_t>(kBladeEncPriorities.size())) return std::nullopt;

    std::string switches = "-QUIT ";
    if (mp3.CRC) switches += "-CRC ";
    if (job.Wave.Channels == 2) {
        const bool v080 = AtLeastV080(settings.version);
        switch (mp3.Stereo) {
            case 1: if (v080) switches += "-SWAP "; break;
            case 2: switches += "-MONO "; break;
            case 3: if (v080) switches += "-LEFTMONO "; break;
            case 4: if (v080) switches += "-RIGHTMONO "; break;
            default: break;
        }
    }
    if (mp3.Delete) switches += "-DELETE ";
    if (mp3.Private) switches += "-PRIVATE ";
    if (mp3.Copy) switches += "-COPY ";
    if (mp3.Copyright) switches += "-COPYRIGHT ";
    switches += '-';
    switches += std::to_string(mp3.Bitrate);
    switches += ' ';
    switches += "-PRIO=";
    switches += kBladeEncPriorities[static_cast<std::size_t>(mp3.Priority)];
    if (!settings.shortSource.empty()) {
        // The source and the output file by their short names, which the ANSI command line can carry.
        switches += " \"" + settings.shortSource + "\" \"" + settings.shortOutput + "\"";
    } else if (!settings.decodedInput.empty()) {
        // The decoder's WAV file, named after nothing the MP3 should be: the output by its name.
        switches += " \"" + settings.decodedInput + "\" \"" + job.Mp3.Path + "\"";
    } else {
        if (AtLeastV076(settings.version) && !settings.outputFolder.empty()) {
            std::string folder = settings.outputFolder;
            if (folder.back() == '\\') folder.pop_back();
            switches += " -OUTDIR=\"" + folder + "\"";
        }
        switches += " \"" + job.Wave.Path + "\"";
    }

    std::string line = "\"" + settings.encoderPath + "\" " + switches;
    if (Widen(line).size() > kMaxCommandLine) return std::nullopt;  // counted as the system counts: in UTF-16 units
    return line;
}

std::string BladeEncSwitchText(const Mp3Group& options) {
    std::string text = " ";
    text += options.Delete ? 'd' : '_';
    text += options.CRC ? 's' : '_';
    text += "  ";
    text += options.Private ? 'p' : '_';
    text += options.Copyright ? 'r' : '_';
    text += options.Copy ? 'c' : '_';
    return text;
}
