// The two encoder profiles' command lines and switch texts.

#include <gtest/gtest.h>

#include "programs/fendrel/bladeenc_command.h"
#include "programs/quillet/lame_command.h"

namespace {

// The job of the BladeEnc example: 2 channels, checksums and Mono, 128 kbps,
// priority index 2.
struct BladeJob {
    // The tests change single fields of this job. Flags not set here rely on their defaults being
    // off, as the example line shows no -DELETE or -COPY.
    BladeJob() {
        job.Wave.Path = "C:\\music\\album\\song.wav";
        job.Wave.Channels = 2;
        job.Mp3.CRC = true;
        job.Mp3.Stereo = 2;
        job.Mp3.Bitrate = 128;
        job.Mp3.Priority = 2;
        settings.encoderPath = "C:\\enc\\BladeEnc.exe";
        settings.version = "v 0.80";
        settings.outputFolder = "D:\\out\\album\\";
    }
    std::string build() const { return BuildBladeEncCommandLine(settings, job).value_or("<none>"); }
    TFileData job;
    EncoderSettings settings;
};

// The job of the LAME example: quality and checksums, 160 kbps, J stereo,
// VBR setting 5 with the info tag.
struct LameJob {
    // Unlike the BladeEnc job this one carries the full output path in Mp3.Path, which becomes the
    // last argument; no output folder is set.
    LameJob() {
        job.Wave.Path = "C:\\music\\song.wav";
        job.Mp3.Path = "D:\\out\\song.mp3";
        job.Mp3.Quality = true;
        job.Mp3.CRC = true;
        job.Mp3.Bitrate = 160;
        job.Mp3.Stereo = 1;
        job.Mp3.VBR = 5;
        job.Mp3.InfoTag = true;
        settings.encoderPath = "C:\\enc\\Lame.exe";
    }
    std::string build() const { return BuildLameCommandLine(settings, job).value_or("<none>"); }
    TFileData job;
    EncoderSettings settings;
};

}  // namespace

TEST(BladeEncCommandLine, ExampleByteForByte) {
    BladeJob blade;
    // Traced from the job: CRC gives -CRC, Stereo 2 with two channels gives -MONO, the bitrate is
    // a switch of its own, and priority 2 gives Lower. The folder loses its final backslash.
    EXPECT_EQ(blade.build(),
              "\"C:\\enc\\BladeEnc.exe\" -QUIT -CRC -MONO -128 -PRIO=Lower -OUTDIR=\"D:\\out\\album\" "
              "\"C:\\music\\album\\song.wav\"");
}

TEST(BladeEncCommandLine, AllFlagsInTheirOrder) {
    BladeJob blade;
    // Together with the example above this fixes the order of the switches. Stereo 0 adds no
    // channel switch, and the emptied folder takes -OUTDIR out altogether.
    blade.job.Mp3.Delete = blade.job.Mp3.Private = blade.job.Mp3.Copy = blade.job.Mp3.Copyright = true;
    blade.job.Mp3.Stereo = 0;
    blade.job.Mp3.Bitrate = 320;
    blade.job.Mp3.Priority = 0;
    blade.settings.outputFolder.clear();
    EXPECT_EQ(blade.build(),
              "\"C:\\enc\\BladeEnc.exe\" -QUIT -CRC -DELETE -PRIVATE -COPY -COPYRIGHT -320 -PRIO=Idle "
              "\"C:\\music\\album\\song.wav\"");
}

TEST(BladeEncCommandLine, NoFlagsAndEmptyEncoderPath) {
    BladeJob blade;
    blade.job.Mp3.CRC = false;
    blade.job.Mp3.Stereo = 0;
    blade.settings.encoderPath.clear();
    blade.settings.outputFolder.clear();
    // An empty encoder path still yields a quoted pair, so the first switch does not slide into
    // the place of the program name. -QUIT, the bitrate and the priority are there even with all
    // options off.
    EXPECT_EQ(blade.build(), "\"\" -QUIT -128 -PRIO=Lower \"C:\\music\\album\\song.wav\"");
}

struct VersionCase {
    const char* version;
    bool atLeast076;
    bool atLeast080;
};

class BladeEncVersion : public testing::TestWithParam<VersionCase> {};

// Versions are compared as texts, character by character, not as numbers. Both limits are checked
// for each caption, as a version from 0.76 up to 0.80 meets only the first.
TEST_P(BladeEncVersion, OrdinalComparisonOfWholeCaption) {
    EXPECT_EQ(AtLeastV076(GetParam().version), GetParam().atLeast076);
    EXPECT_EQ(AtLeastV080(GetParam().version), GetParam().atLeast080);
}

INSTANTIATE_TEST_SUITE_P(Captions, BladeEncVersion,
                         testing::Values(VersionCase{"", false, false}, VersionCase{"v 0.75", false, false},
                                         VersionCase{"v 0.76", true, false}, VersionCase{"v 0.79", true, false},
                                         VersionCase{"v 0.80", true, true}, VersionCase{"v 0.82", true, true},
                                         VersionCase{"v 1.00", true, true}, VersionCase{"v ?.??", true, true},
                                         VersionCase{"v 0.7", false, false},   // proper prefix is smaller
                                         VersionCase{"v 0.760", true, false},  // longer is greater
                                         VersionCase{"v \xE9", true, true},    // by unsigned code
                                         VersionCase{"V 0.80", false, false}));

struct ChannelCase {
    const char* version;
    int channels;
    int stereo;
    // Carries its own trailing space, as the test joins it directly to "-128"; an empty text then
    // leaves no double space.
    const char* channelSwitch;  // the piece between -CRC and the bitrate
    bool outdir;
};

class BladeEncChannels : public testing::TestWithParam<ChannelCase> {};

TEST_P(BladeEncChannels, ChannelSwitchAndOutputFolderByVersion) {
    const ChannelCase& c = GetParam();
    BladeJob blade;
    blade.settings.version = c.version;
    blade.job.Wave.Channels = c.channels;
    blade.job.Mp3.Stereo = c.stereo;
    // Only the channel switch and the -OUTDIR piece vary. The whole line is compared, so a switch
    // in the wrong place fails as well as a missing one.
    const std::string expected = std::string("\"C:\\enc\\BladeEnc.exe\" -QUIT -CRC ") + c.channelSwitch +
                                 "-128 -PRIO=Lower" + (c.outdir ? " -OUTDIR=\"D:\\out\\album\"" : "") +
                                 " \"C:\\music\\album\\song.wav\"";
    EXPECT_EQ(blade.build(), expected);
}

// Three stages show in the rows. Below 0.76 only -MONO is written and the output folder is left
// out; from 0.76 -OUTDIR is added; from 0.80 -SWAP, -LEFTMONO and -RIGHTMONO follow. A source
// without exactly two channels and a Stereo value of 5 get no channel switch.
INSTANTIATE_TEST_SUITE_P(
    Versions, BladeEncChannels,
    testing::Values(ChannelCase{"v 0.80", 2, 0, "", true}, ChannelCase{"v 0.80", 2, 1, "-SWAP ", true},
                    ChannelCase{"v 0.80", 2, 2, "-MONO ", true}, ChannelCase{"v 0.80", 2, 3, "-LEFTMONO ", true},
                    ChannelCase{"v 0.80", 2, 4, "-RIGHTMONO ", true}, ChannelCase{"v 0.80", 2, 5, "", true},
                    ChannelCase{"v 0.80", 1, 2, "", true},    // mono source: no -MONO
                    ChannelCase{"v 0.80", 3, 1, "", true},    // not exactly 2 channels
                    ChannelCase{"v 0.76", 2, 1, "", true}, ChannelCase{"v 0.76", 2, 2, "-MONO ", true},
                    ChannelCase{"v 0.76", 2, 3, "", true}, ChannelCase{"v 0.76", 2, 4, "", true},
                    ChannelCase{"v 0.75", 2, 2, "-MONO ", false}, ChannelCase{"v 0.75", 2, 4, "", false},
                    ChannelCase{"", 2, 1, "", false}, ChannelCase{"", 2, 2, "-MONO ", false},
                    ChannelCase{"", 2, 3, "", false}, ChannelCase{"v ?.??", 2, 1, "-SWAP ", true},
                    ChannelCase{"v ?.??", 2, 3, "-LEFTMONO ", true}, ChannelCase{"v ?.??", 2, 4, "-RIGHTMONO ", true}));

TEST(BladeEncCommandLine, OutputFolderLosesOnlyItsFinalBackslash) {
    BladeJob blade;
    blade.settings.outputFolder = "D:\\out\\";
    EXPECT_NE(blade.build().find(" -OUTDIR=\"D:\\out\" \"C:"), std::string::npos) << blade.build();
    blade.settings.outputFolder = "D:\\out";
    EXPECT_NE(blade.build().find(" -OUTDIR=\"D:\\out\" \"C:"), std::string::npos) << blade.build();
    blade.settings.outputFolder.clear();
    EXPECT_EQ(blade.build().find("-OUTDIR"), std::string::npos);
}

TEST(BladeEncCommandLine, PriorityNamesAndOutOfRangeIndex) {
    const std::vector<std::string> names = {"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest"};
    BladeJob blade;
    for (int i = 0; i < 6; ++i) {
        blade.job.Mp3.Priority = i;
        // The search includes the start of the next switch, so the name has to match to its end.
        EXPECT_NE(blade.build().find(" -PRIO=" + names[i] + " -OUTDIR="), std::string::npos) << blade.build();
    }
    // One below the range, the first one past it and a far value: each refuses the whole line
    // instead of falling back to some priority.
    for (int bad : {-1, 6, 1000}) {
        blade.job.Mp3.Priority = bad;
        EXPECT_FALSE(BuildBladeEncCommandLine(blade.settings, blade.job).has_value()) << bad;
    }
}

TEST(BladeEncCommandLine, LongestLineIsAcceptedOneMoreIsRefused) {
    BladeJob blade;
    blade.job.Wave.Path.clear();
    // The length with an empty path, quotes included. Each x adds one character, so
    // kMaxCommandLine - base of them reach the limit exactly.
    const std::size_t base = blade.build().size();
    blade.job.Wave.Path = std::string(kMaxCommandLine - base, 'x');
    const auto longest = BuildBladeEncCommandLine(blade.settings, blade.job);
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->size(), kMaxCommandLine);
    // The closing quote shows that the line is complete and was not cut to fit.
    EXPECT_EQ(longest->back(), '"');
    blade.job.Wave.Path += 'x';
    EXPECT_FALSE(BuildBladeEncCommandLine(blade.settings, blade.job).has_value());
}

TEST(LameCommandLine, ExampleByteForByte) {
    LameJob lame;
    // Traced from the job: CRC gives -p, Quality gives -h, Stereo 1 gives -m j. VBR 5 becomes -V
    // 4, as the setting is one higher than the switch, and the info tag adds -t.
    EXPECT_EQ(lame.build(),
              "\"C:\\enc\\Lame.exe\" -p -h -b 160 -m j -v -V 4 -t \"C:\\music\\song.wav\" \"D:\\out\\song.mp3\"");
}

TEST(LameCommandLine, AllFlagsInTheirOrder) {
    LameJob lame;
    Mp3Group& mp3 = lame.job.Mp3;
    mp3.Copy = mp3.Copyright = mp3.Psycho = mp3.Block = mp3.Cutoff = true;
    mp3.Delete = true;  // the monitor deletes the source; no switch
    // InfoTag is still on from the constructor, yet no -t is expected: it is written only together
    // with the VBR switches.
    mp3.VBR = 0;
    EXPECT_EQ(lame.build(), "\"C:\\enc\\Lame.exe\" -p -o -c -h -f -d -k -b 160 -m j "
                            "\"C:\\music\\song.wav\" \"D:\\out\\song.mp3\"");
}

struct LameOptionCase {
    int stereo;
    int vbr;
    bool infoTag;
    const char* otherParams;
    // Ends with a space unless empty, because the test appends the quoted source path directly to
    // it.
    const char* middle;  // the pieces after "-b 160 "
};

class LameOptions : public testing::TestWithParam<LameOptionCase> {};

TEST_P(LameOptions, ChannelModeVbrInfoTagAndFreeParameters) {
    const LameOptionCase& c = GetParam();
    LameJob lame;
    // Turned off so that "-b 160" follows the program at once and the rows need to describe only
    // what comes after it.
    lame.job.Mp3.CRC = lame.job.Mp3.Quality = false;
    lame.job.Mp3.Stereo = c.stereo;
    lame.job.Mp3.VBR = c.vbr;
    lame.job.Mp3.InfoTag = c.infoTag;
    lame.settings.otherParams = c.otherParams;
    EXPECT_EQ(lame.build(), std::string("\"C:\\enc\\Lame.exe\" -b 160 ") + c.middle +
                                "\"C:\\music\\song.wav\" \"D:\\out\\song.mp3\"");
}

// VBR counts from 1: 1 gives -V 0 and 10 gives -V 9, while 0 and -2 switch it off. Stereo 0 to 3
// give the modes s, j, f and m; 4 and -1 write none. Free parameters come last before the files
// and are passed on as they are.
INSTANTIATE_TEST_SUITE_P(
    Options, LameOptions,
    testing::Values(LameOptionCase{0, 0, false, "", "-m s "}, LameOptionCase{1, 0, false, "", "-m j "},
                    LameOptionCase{2, 0, false, "", "-m f "}, LameOptionCase{3, 0, false, "", "-m m "},
                    LameOptionCase{4, 0, false, "", ""}, LameOptionCase{-1, 0, false, "", ""},
                    LameOptionCase{0, 0, true, "", "-m s "},               // VBR off: no -v, no -t
                    LameOptionCase{0, 1, false, "", "-m s -v -V 0 "},
                    LameOptionCase{0, 1, true, "", "-m s -v -V 0 -t "},
                    LameOptionCase{0, 10, true, "", "-m s -v -V 9 -t "},
                    LameOptionCase{0, -2, true, "", "-m s "},
                    LameOptionCase{1, 0, false, "--resample 44.1 -a", "-m j --resample 44.1 -a "},
                    LameOptionCase{1, 3, true, "-x", "-m j -v -V 2 -t -x "}));

TEST(LameCommandLine, LongestLineIsAcceptedOneMoreIsRefused) {
    LameJob lame;
    // Starts with a text because a non-empty one brings a separating space with it. Measured with
    // an empty text, the base would lack that space and the longest line would come out one
    // character too long.
    lame.settings.otherParams = "-x";
    const std::size_t base = lame.build().size();
    lame.settings.otherParams += std::string(kMaxCommandLine - base, 'x');
    const auto longest = BuildLameCommandLine(lame.settings, lame.job);
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->size(), kMaxCommandLine);
    EXPECT_EQ(longest->back(), '"');
    lame.settings.otherParams += 'x';
    EXPECT_FALSE(BuildLameCommandLine(lame.settings, lame.job).has_value());
}

struct SwitchTextCase {
    // Read by position, and each test gives the positions its own meaning: the BladeEnc test reads
    // the first five, the LAME test the first eight. Places a row leaves out are false.
    bool flags[9];
    const char* text;
};

class BladeEncSwitches : public testing::TestWithParam<SwitchTextCase> {};

TEST_P(BladeEncSwitches, LettersOrUnderscores) {
    const bool* f = GetParam().flags;
    Mp3Group options;
    // The positions follow the letters of the text: d, s, p, r, c. Here "s" stands for CRC and "p"
    // for Private, while in the LAME text "s" is Delete and "p" is CRC.
    options.Delete = f[0];
    options.CRC = f[1];
    options.Private = f[2];
    options.Copyright = f[3];
    options.Copy = f[4];
    options.Psycho = options.Quality = options.Cutoff = options.Block = true;  // not shown by BladeEnc
    EXPECT_EQ(BladeEncSwitchText(options), GetParam().text);
}

// An option that is off keeps its place as an underscore, so the text has the same width for any
// setting. The two mixed rows set opposite flags, which would show two letters that had changed
// places.
INSTANTIATE_TEST_SUITE_P(Flags, BladeEncSwitches,
                         testing::Values(SwitchTextCase{{true, true, true, true, true}, " ds  prc"},
                                         SwitchTextCase{{false, false, false, false, false}, " __  ___"},
                                         SwitchTextCase{{true, false, false, true, false}, " d_  _r_"},
                                         SwitchTextCase{{false, true, true, false, true}, " _s  p_c"}));

class LameSwitches : public testing::TestWithParam<SwitchTextCase> {};

TEST_P(LameSwitches, LettersOrUnderscores) {
    const bool* f = GetParam().flags;
    Mp3Group options;
    options.Psycho = f[0];
    options.Quality = f[1];
    options.Cutoff = f[2];
    options.Block = f[3];
    options.Delete = f[4];
    options.CRC = f[5];
    options.Copyright = f[6];
    options.Copy = f[7];
    options.Private = true;  // not shown by LAME
    EXPECT_EQ(LameSwitchText(options), GetParam().text);
}

// The two alternating rows complement each other, so every letter is seen both on and off next to
// neighbours in the other state.
INSTANTIATE_TEST_SUITE_P(
    Flags, LameSwitches,
    testing::Values(SwitchTextCase{{true, true, true, true, true, true, true, true}, " fhkd  spco"},
                    SwitchTextCase{{false, false, false, false, false, false, false, false}, " ____  ____"},
                    SwitchTextCase{{true, false, true, false, true, false, true, false}, " f_k_  s_c_"},
                    SwitchTextCase{{false, true, false, true, false, true, false, true}, " _h_d  _p_o"}));
