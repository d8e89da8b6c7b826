/*
 * Turns the argument list into a ConsoleArguments and builds the text of --help. The parse is one
 * pass from left to right: flags set a field, an option with a value also takes the argument after
 * it, and whatever does not start with a dash is an input. The first error ends the pass and is
 * handed back as a sentence in the result, never thrown. The ProgramProfile decides in both
 * functions whether the free parameters and the VBR option exist, so the parser and its help must
 * change together.
 */
#include "console/arguments.h"

#include <cctype>

#include "engine/parallel_jobs.h"
#include "settings/settings_values.h"
#include "tags/output_names.h"

namespace {

// Lower case without blanks: "J stereo" and "jstereo" name the same mode.
std::string Folded(const std::string& text) {
    std::string folded;
    // The cast keeps tolower defined for bytes above 127, which are negative where char is signed.
    for (char c : text)
        if (c != ' ') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Both bounds belong to the range: for the bitrate "8" and "320" pass, while "321" gives nothing.
// Callers store the result straight into their field and take an empty field as the error, so one
// return value serves both.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    const std::optional<int32_t> number = settings::ParseInteger(text);
    if (!number || text.empty() || *number < low || *number > high) return std::nullopt;
    return *number;
}

}  // namespace

ConsoleArguments ParseConsoleArguments(const std::vector<std::string>& args, const ProgramProfile& profile) {
    ConsoleArguments parsed;
    // Returns a copy of what was parsed so far with the error added. A help flag read before the
    // error therefore survives, and RunConsoleProgram then prints the usage but returns
    // kConsoleNothingDone.
    auto fail = [&](const std::string& error) {
        parsed.error = error;
        return parsed;
    };
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (arg == "--") {
            // The + 1 steps over the "--" itself; when it is the last argument the range is empty.
            // With "-b 192 -- -x.wav" the copy starts at index 3, so "-x.wav" becomes an input,
            // not an unknown option.
            parsed.inputs.insert(parsed.inputs.end(), args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
            break;
        }
        // The empty test must come first, since arg[0] is read next. An empty argument and a lone
        // "-" count as inputs.
        if (arg.empty() || arg[0] != '-' || arg == "-") {
            parsed.inputs.push_back(arg);
            continue;
        }
        if (arg == "-h" || arg == "--help" || arg == "/?") {
            // Parsing goes on, so a mistake further along is still reported in error.
            parsed.help = true;
            continue;
        }
        if (arg == "--overwrite") {
            parsed.overwrite = true;
            continue;
        }
        // The conditional yields the field itself, not a copy, so the assignment sets exactly one
        // of the two.
        if (arg == "--verify" || arg == "--salvage") {
            (arg == "--verify" ? parsed.verify : parsed.salvage) = true;
            continue;
        }
        if (arg == "--replaygain") {
            if (at + 1 >= args.size()) return fail("The option " + arg + " needs a value.");
            // Moving the index on here keeps the loop from reading the value as an argument of its
            // own. The value is taken whatever it looks like, even with a leading dash.
            const std::string& mode = args[++at];
            if (Folded(mode) == "track") parsed.replayGain = 1;
            else if (Folded(mode) == "album") parsed.replayGain = 2;
            else return fail("The ReplayGain mode must be \"track\" or \"album\", not \"" + mode + "\".");
            continue;
        }
        if (arg == "--dry-run" || arg == "--id3v2") {
            (arg == "--dry-run" ? parsed.dryRun : parsed.id3v2) = true;
            continue;
        }
        if (arg == "--no-split") {
            parsed.noSplit = true;
            continue;
        }
        // Each name listed here needs its own branch below, because the final else stores the
        // value as encoder parameters without asking which option it was. Where the profile lacks
        // the feature, -p and -V count as unknown options.
        const bool takesValue = arg == "-b" || arg == "--bitrate" || arg == "-m" || arg == "--mode" || arg == "-o" ||
                                arg == "--target" || arg == "-d" || arg == "--depth" || arg == "-j" ||
                                arg == "--jobs" || ((arg == "-p" || arg == "--params") && profile.takesFreeParameters) ||
                                arg == "-n" || arg == "--names" || (arg == "-V" && profile.hasVbrOption);
        if (!takesValue) return fail("Unknown option " + arg + ".");
        if (at + 1 >= args.size()) return fail("The option " + arg + " needs a value.");
        const std::string& value = args[++at];
        if (arg == "-b" || arg == "--bitrate") {
            parsed.bitrate = WholeNumber(value, 8, 320);
            if (!parsed.bitrate) return fail("The bitrate must be a number of kbps from 8 to 320, not \"" + value + "\".");
        } else if (arg == "-m" || arg == "--mode") {
            // What is stored is the name's index in the profile's list. The loop does not stop at
            // a match, so of two names that fold alike the later would win.
            for (std::size_t index = 0; index < profile.stereoNames.size(); ++index)
                if (Folded(value) == Folded(profile.stereoNames[index])) parsed.stereo = static_cast<int>(index);
            if (!parsed.stereo) {
                std::string names;
                for (const std::string& name : profile.stereoNames) names += (names.empty() ? "" : ", ") + name;
                return fail("Unknown stereo mode \"" + value + "\"; the modes are: " + names + ".");
            }
        } else if (arg == "-o" || arg == "--target") {
            // An empty value is kept as a set option: it overrides a saved target folder, while a
            // missing option leaves that folder in force.
            parsed.target = value;
        } else if (arg == "-d" || arg == "--depth") {
            parsed.depth = WholeNumber(value, 0, 99);
            if (!parsed.depth) return fail("The depth must be a number from 0 to 99, not \"" + value + "\".");
        } else if (arg == "-j" || arg == "--jobs") {
            // A typed 0 is refused, as the range starts at 1; only the word "auto", in any case,
            // gives kAutoParallelJobs.
            parsed.parallelJobs = Folded(value) == "auto" ? std::optional(kAutoParallelJobs)
                                                           : WholeNumber(value, 1, kMaxParallelJobs);
            if (!parsed.parallelJobs)
                return fail("The parallel jobs must be \"auto\" or a number from 1 to " +
                            std::to_string(kMaxParallelJobs) + ", not \"" + value + "\".");
        } else if (arg == "-n" || arg == "--names") {
            // The pattern is stored only once OutputPatternProblem has nothing against it;
            // otherwise its sentence becomes the error as it stands.
            if (const std::optional<std::string> problem = OutputPatternProblem(value)) return fail(*problem);
            parsed.names = value;
        } else if (arg == "-V") {
            // Kept on the user's scale of 0 to 9. ValuesOfRun adds 1, because 0 means "Off" in the
            // settings: -V 0 becomes 1 and -V 9 becomes 10.
            parsed.vbr = WholeNumber(value, 0, 9);
            if (!parsed.vbr) return fail("The VBR quality must be a number from 0 to 9, not \"" + value + "\".");
        } else {
            // Only -p and --params get here; their text is passed on unchecked.
            parsed.params = value;
        }
    }
    // Help needs no input, so --help alone leaves error empty and counts as success.
    if (!parsed.help && parsed.inputs.empty()) return fail("No file or folder given.");
    return parsed;
}

std::string ConsoleUsage(const ProgramProfile& profile, const std::string& programName) {
    std::string modes;
    // The comma goes before each name but the first, which is recognised by the list still being
    // empty.
    for (const std::string& name : profile.stereoNames) modes += (modes.empty() ? "" : ", ") + name;
    std::string text = "Usage: " + programName + " [options] FILE|FOLDER ...\n"
                       "Encodes WAV, AIFF, FLAC, Ogg Vorbis, Opus and MP3 files (folders: every such file in them and below)\n"
                       "to MP3 with " +
                       profile.encoderName + ".\n"
                       "The settings saved by " + profile.appTitle +
                       " are the defaults; these options change them for this run only:\n"
                       "  -b, --bitrate KBPS     bitrate\n"
                       "  -m, --mode MODE        stereo mode: " + modes + "\n"
                       "  -o, --target FOLDER    target folder (\"\": beside each source)\n"
                       "  -d, --depth N          source folder levels copied below the target folder\n"
                       "  -j, --jobs N|auto      encoders at once (1 to " + std::to_string(kMaxParallelJobs) +
                       ", auto: one per processor)\n";
    // This test and the one for -V below mirror those in takesValue, so the help offers no option
    // that the parser would refuse.
    if (profile.takesFreeParameters) text += "  -p, --params TEXT      further " + profile.encoderName + " parameters\n";
    text += "  -n, --names PATTERN    MP3 folders and names from the tags (\"\": the source's name), such as\n"
            "                         \"%artist%\\%album%\\[%disc%-]%track% - %title%\"; the fields: %title% %artist%\n"
            "                         %album% %albumartist% %year% %track% %disc% %genre% %composer% %comment%\n"
            "                         %filename%; a part in [ ] is left out when a field in it has no value\n";
    if (profile.hasVbrOption) text += "  -V N                   VBR quality 0 (best) to 9\n";
    // The exit codes described at the end of this text have to agree with the constants
    // RunConsoleProgram returns.
    text += "      --id3v2            an ID3v2.3 tag too (full texts in any script, track and disc, the cover)\n"
            "      --dry-run          print each file and the MP3 it would be written to; create nothing\n"
            "      --overwrite        replace MP3 files that are there already (else they are kept)\n"
            "      --verify           check each MP3 after its encoder: a damaged or short one fails its job\n"
            "      --replaygain track|album\n"
            "                         measure each MP3 and write its ReplayGain 2.0 values (album: also\n"
            "                         of the files with the same album and album artist)\n"
            "      --salvage          encode a damaged MP3, Ogg Vorbis or Opus source as far as it plays\n"
            "                         (else its job fails; a damaged WAV, AIFF or FLAC always fails)\n"
            "      --no-split         queue a FLAC, WavPack or Monkey's Audio image that holds a cue sheet\n"
            "                         as one file (else as the sheet's tracks)\n"
            "  -h, --help             this text\n"
            "Exit codes: 0 every job completed; 1 a job failed or was stopped; 2 nothing to do,\n"
            "a bad argument, or the encoder not found.\n";
    return text;
}
