/*
 * Turns one job's options into the command line that starts LAME, and into the short letter text
 * for its option button. The delete flag shows in the text but adds no switch; the Quillet profile
 * sets deletesSourceAfterSuccess instead.
 */
#include "programs/quillet/lame_command.h"

#include "utils/utf8.h"

std::optional<std::string> BuildLameCommandLine(const EncoderSettings& settings, const TFileData& job) {
    const Mp3Group& mp3 = job.Mp3;
    std::string switches;
    if (mp3.CRC) switches += "-p ";
    if (mp3.Copy) switches += "-o ";
    if (mp3.Copyright) switches += "-c ";
    if (mp3.Quality) switches += "-h ";
    if (mp3.Psycho) switches += "-f ";
    if (mp3.Block) switches += "-d ";
    if (mp3.Cutoff) switches += "-k ";
    switches += "-b ";
    switches += std::to_string(mp3.Bitrate);
    switches += ' ';
    // The values follow the order of stereoNames in the Quillet profile; a value outside 0 to 3
    // adds no mode switch.
    switch (mp3.Stereo) {
        case 0: switches += "-m s "; break;
        case 1: switches += "-m j "; break;
        case 2: switches += "-m f "; break;
        case 3: switches += "-m m "; break;
        default: break;
    }
    // VBR holds the quality plus one so that 0 can mean off: 1 gives -V 0 and 10 gives -V 9.
    // InfoTag has an effect only inside this branch.
    if (mp3.VBR > 0) {
        switches += "-v -V ";
        switches += std::to_string(mp3.VBR - 1);
        switches += ' ';
        if (mp3.InfoTag) switches += "-t ";
    }
    if (settings.measuresLoudnessAfter) switches += "--noreplaygain ";
    if (!settings.otherParams.empty()) switches += settings.otherParams + " ";
    const std::string& input = settings.decodedInput.empty() ? job.Wave.Path : settings.decodedInput;
    switches += "\"" + input + "\" \"" + mp3.Path + "\"";

    std::string line = "\"" + settings.encoderPath + "\" " + switches;
    if (Widen(line).size() > kMaxCommandLine) return std::nullopt;  // counted as the system counts: in UTF-16 units
    return line;
}

std::string LameSwitchText(const Mp3Group& options) {
    // Quality and CRC alone give " _h__  _p__".
    std::string text = " ";
    text += options.Psycho ? 'f' : '_';
    text += options.Quality ? 'h' : '_';
    text += options.Cutoff ? 'k' : '_';
    text += options.Block ? 'd' : '_';
    text += "  ";
    text += options.Delete ? 's' : '_';
    text += options.CRC ? 'p' : '_';
    text += options.Copyright ? 'c' : '_';
    text += options.Copy ? 'o' : '_';
    return text;
}
