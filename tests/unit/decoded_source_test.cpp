// Compressed sources (FLAC, Ogg Vorbis, Opus, MP3): what the probe makes of
// their headers, where their MP3 goes, how a decoder's end decides a job's,
// and whole batches through the decoder and the real lame.exe, a broken
// source failing only its own job.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/job_rules.h"
#include "engine/job_paths.h"
#include "engine/waiting_watcher.h"
#include "queue/job_status.h"
#include "queue/probe_bytes.h"
#include "programs/fendrel/fendrel_profile.h"
#include "programs/quillet/quillet_profile.h"
#include "tests/support/audio_files.h"
#include "tests/support/sources.h"
#include "tests/support/temp_folder.h"

namespace {

// Frames are sample frames, one for all channels together: a minute at 44100 Hz is 44100 * 60 of
// them whether mono or stereo. Zero stands for a length the header does not give.
SourceFacts Facts(SourceFormat format, int32_t rate, int32_t channels, int32_t bits, uint64_t frames) {
    SourceFacts facts;
    facts.format = format;
    facts.rate = rate;
    facts.channels = channels;
    facts.bits = bits;
    facts.frames = frames;
    return facts;
}

// Each row goes through ProbeSourceFigures and, if it is taken, through DecodedSize as well. The
// decoded size is the WAV header plus frames times channels times bytes per sample, so it depends
// on the compressed file's own size only where the frame count is missing.
TEST(DecodedSourceProbe, FiguresAreThoseOfTheWavStreamTheDecoderYields) {
    // 96000 is in neither list, yet the quillet rules take such a source and the fendrel rules
    // refuse it. The same FLAC facts appear in two rows below to show that the rules alone make
    // the difference.
    const int quilletRates[] = {16000, 22050, 32000, 44100, 48000};
    const int fendrelRates[] = {32000, 44100, 48000};
    const ProbeRules quillet{128, true, quilletRates, true};
    const ProbeRules fendrel{128, false, fendrelRates, false};
    // 44 bytes of WAV header and 4 bytes for each 16-bit stereo frame: 44 + 10,584,000 =
    // 10,584,044.
    const int64_t cdMinute = 44 + 44100LL * 60 * 4;
    const struct {
        const char* name;
        SourceFacts facts;
        int64_t fileSize;
        ProbeRules rules;
        bool taken;
        // For 24-bit stereo a frame takes 6 bytes, so ten seconds at 96 kHz come to 5,760,044. The
        // estimate for a FLAC of unknown length is plainly twice the file, with no header added.
        // Ten hours of CD audio come to 6,350,400,044, which needs more than 32 bits. Refused rows
        // carry 0, which is not compared.
        int64_t decodedSize;
        // The expected lengths are multiples of 8, the one nearest to the playing time, and not
        // exact seconds: 10 s gives 8, 30 s gives 32, and 60 s, midway between 56 and 64, gives
        // 64. Ten hours are a multiple already and stay 36000.
        int32_t seconds;
    } cases[] = {
        {"a CD minute of FLAC", Facts(SourceFormat::Flac, 44100, 2, 16, 44100 * 60), 20'000'000, quillet, true,
         cdMinute, 64},
        {"24-bit 96 kHz FLAC: LAME resamples", Facts(SourceFormat::Flac, 96000, 2, 24, 96000 * 10), 5'000'000, quillet,
         true, 44 + 96000LL * 10 * 6, 8},
        {"24-bit 96 kHz FLAC: BladeEnc does not", Facts(SourceFormat::Flac, 96000, 2, 24, 96000 * 10), 5'000'000,
         fendrel, false, 0, 0},
        {"Opus decodes at 48 kHz", Facts(SourceFormat::Opus, 48000, 1, 16, 48000 * 30), 100'000, fendrel, true,
         44 + 48000LL * 30 * 2, 32},
        {"a FLAC that does not know its length: twice its size", Facts(SourceFormat::Flac, 44100, 2, 16, 0), 1'000'000,
         quillet, true, 2'000'000, 8},
        {"an Ogg without samples", Facts(SourceFormat::Vorbis, 44100, 2, 16, 0), 5000, quillet, false, 0, 0},
        {"more than two channels", Facts(SourceFormat::Flac, 48000, 6, 16, 48000), 100'000, quillet, false, 0, 0},
        {"a rate below 8 kHz", Facts(SourceFormat::Mp3, 4000, 1, 16, 4000), 1000, quillet, false, 0, 0},
        {"ten hours of CD audio, beyond a RIFF header", Facts(SourceFormat::Flac, 44100, 2, 16, 44100ULL * 36000),
         3'000'000'000, quillet, true, 44 + 44100LL * 36000 * 4, 36000},
    };
    // A wrong verdict on one row ends the whole test, since the figures of a job that is not there
    // cannot be read. Wrong figures are only noted, and the remaining rows still run.
    for (const auto& c : cases) {
        const std::optional<ProbedJob> job = ProbeSourceFigures(c.facts, c.fileSize, c.rules);
        ASSERT_EQ(job.has_value(), c.taken) << c.name;
        if (!job) continue;
        EXPECT_EQ(DecodedSize(c.facts, c.fileSize), c.decodedSize) << c.name;
        EXPECT_EQ(job->seconds, c.seconds) << c.name;
        // The same estimate as a WAV file of the decoded stream's size.
        WaveGroup wave;
        // The size comes from the table and not from DecodedSize, so that the MP3 estimate is
        // checked against an independent figure.
        wave.Size = c.decodedSize;
        wave.Channels = c.facts.channels;
        // Rounds the sample up to whole bytes, as samples are stored in a WAV: 16 and 24 stay as
        // they are, while 20 would become 24.
        wave.Bits = (c.facts.bits + 7) / 8 * 8;
        wave.Rate = c.facts.rate;
        // The bitrate is the one the probe chose. This line checks that the size agrees with that
        // choice, not that the choice is right.
        EXPECT_EQ(job->mp3Size, EstimatedMp3Size(wave, job->bitrate)) << c.name;
    }
}

// The number is added only where the plain name would be the source itself. Folder and extension
// are compared without regard to letter case, as Windows does with file names, but the output
// keeps the letters of the source's name and of the target folder as given. A target folder
// elsewhere needs no number, even for an MP3 source.
TEST(DecodedSourceOutput, AnMp3SourceIsNeverItsOwnOutput) {
    const struct {
        const char* source;
        const char* target;
        const char* output;
    } cases[] = {
        {"C:\\music\\song.flac", "", "C:\\music\\song.mp3"},
        {"C:\\music\\song.mp3", "", "C:\\music\\song (2).mp3"},
        {"C:\\music\\Song.MP3", "", "C:\\music\\Song (2).mp3"},
        {"C:\\music\\song.mp3", "D:\\out\\", "D:\\out\\song.mp3"},
        {"C:\\music\\song.mp3", "c:\\MUSIC\\", "c:\\MUSIC\\song (2).mp3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComputeJobOutput(c.source, c.target, 0).outputPath, c.output) << c.source;
}

// Two exit results become one. A halt or a stop of the encoder stands whatever the decoder says.
// Otherwise a decoder code that blames the source outweighs even an encoder that completed,
// because an encoder fed from a pipe sees a stream cut short as an ordinary end.
TEST(DecodedSourceEnd, ADecoderThatFailedOnItsSourceFailsTheJobAlone) {
    using Outcome = EncoderOutcome;
    const struct {
        Outcome encoder;
        // Zero is a clean end. Code 5 is the exception among the failures: the decoder could not
        // hand on its output, so the encoder's own result is kept. A crash arrives as a Windows
        // exception code, which is negative once held in an int32_t.
        int32_t decoder;
        Outcome pair;
    } cases[] = {
        {Outcome::Completed, 0, Outcome::Completed},
        {Outcome::Completed, 3, Outcome::SourceFailed},  // LAME ends well on a stream cut short
        {Outcome::Completed, 4, Outcome::SourceFailed},
        {Outcome::Failed, 2, Outcome::SourceFailed},
        {Outcome::Failed, 5, Outcome::Failed},  // the encoder stopped reading: its own failure
        {Outcome::Halted, 0, Outcome::Halted},
        {Outcome::Stopped, 3, Outcome::Stopped},
        {Outcome::Completed, static_cast<int32_t>(0xC0000005), Outcome::SourceFailed},  // a decoder that crashed
    };
    // The enum is cast to int so that a failing row prints as a number beside the decoder's code.
    for (const auto& c : cases)
        EXPECT_EQ(OutcomeOfPair(c.encoder, c.decoder), c.pair)
            << static_cast<int>(c.encoder) << " with decoder code " << c.decoder;

    // The second half follows the outcome on to the plan for the job's end: the partial MP3 goes,
    // no tag is written, and the user is not asked anything.
    batch::EndFacts facts;
    facts.outcome = Outcome::SourceFailed;
    // Set so that the writeTag check shows the effect of the failure and not just that of a job
    // without a tag.
    facts.tagged = true;
    const batch::EndPlan plan = batch::PlanJobEnd(facts);
    EXPECT_EQ(plan.state, JobState::Failed);
    EXPECT_TRUE(plan.deletePartial);
    EXPECT_FALSE(plan.writeTag);
    EXPECT_EQ(plan.report, batch::EndPlan::Report::None) << "the batch goes on without a question";
    EXPECT_EQ(StatusText(JobState::Failed, SourceFailureText(3)), "Failed: source damaged");
}

// ---- whole batches through the decoder -------------------------------------------

const std::string kLame = TEST_BIN_DIR "\\lame.exe";
// TEST_BIN_DIR must be a string literal, since it is joined to the file name at compile time. Both
// programs are expected in that one folder.
const std::string kTestEncoder = TEST_BIN_DIR "\\test_encoder.exe";

// Turns what the batch reports into lines of text, in the order of the calls, so that a test can
// look for a whole event such as "completed one". The name comes from the job's Wave.Name and has
// no extension.
class Events : public batch::BatchObserver {
public:
    // Yes to every question, so that no batch here waits for an answer or drops a job for lack of
    // one.
    bool confirm(batch::ClaimQuestion, const TFileData&, const std::string&) override { return true; }
    void passedOver(const TFileData& job) override { ended.push_back("passed over " + job.Wave.Name); }
    void gaveUp(const TFileData& job, batch::ClaimProblem, const std::string&) override {
        ended.push_back("gave up " + job.Wave.Name);
    }
    void launchFailed(const TFileData& job, unsigned long) override { ended.push_back("not started " + job.Wave.Name); }
    // A source failure is written with its status text, a success as "completed" and all other
    // outcomes with the bare code. Code 3 on a job named two therefore reads "Failed: source
    // damaged two".
    void jobEnded(const TFileData& job, EncoderOutcome outcome, int32_t code, uint32_t, const batch::EndEffects&) override {
        ended.push_back((outcome == EncoderOutcome::SourceFailed ? SourceFailureText(code)
                         : outcome == EncoderOutcome::Completed  ? std::string("completed")
                                                                 : "ended " + std::to_string(code)) +
                        " " + job.Wave.Name);
    }
    void hung(const std::vector<std::string>& sources) override {
        for (const std::string& source : sources) ended.push_back("hung " + source);
    }
    // Grows across all batches of a test that share this observer. Tests that make their sources
    // with a first batch clear it before the second.
    std::vector<std::string> ended;
};

// Gives -1 for a file that cannot be found, which sets it apart from an empty file with 0. The
// tests below use -1 to mean that a file is gone.
int64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &info)) return -1;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return (int64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

// The batches are locals of the test bodies, so they are destroyed before the watcher and the
// observer they were given. The folder is declared first and so is destroyed after the other
// members. GoogleTest builds a new fixture for each test, so tests do not see each other's files
// or events.
class DecodedBatch : public ::testing::Test {
protected:
    static Mp3Group At128() {
        Mp3Group options;
        options.Bitrate = 128;
        return options;
    }
    // The slot count decides how many jobs run side by side. The space check is off, so that the
    // room left on the machine's drive has no part in the result.
    batch::BatchSettings Settings(const std::string& encoder, int slots) {
        batch::BatchSettings settings;
        settings.run.encoderPath = encoder;
        settings.run.exitCodeOneIsHalt = true;
        settings.run.slots = slots;
        settings.checksSpace = false;
        return settings;
    }
    // The loop does nothing to the model but read its phase, so the batch moves on only while the
    // watcher waits. The 60 seconds bound a single wait, not the whole run. Any wake other than a
    // watched one, a timeout among them, gives false and fails the caller's assertion.
    bool RunToEnd(batch::Batch& model) {
        while (model.phase() != batch::RunPhase::Finished)
            if (watcher.wait(60000) != WaitingWatcher::Woken::Watched) return false;
        return true;
    }

    TempFolder temp{"decoded"};
    WaitingWatcher watcher;
    Events events;
    // The clock handed to each batch. No test here changes it, so any two readings are equal.
    uint32_t tick = 5000;
};

// The broken source is queued between two good ones and run on two slots, so a failure that spread
// to a neighbour or ended the batch would show in the jobs around it.
TEST_F(DecodedBatch, Mp3SourcesGoThroughThePipeAndABrokenSourceFailsAlone) {
    // MP3 sources made by lame.exe itself from WAV files.
    {
        // The block ends this batch before the next one is built on the same watcher and observer.
        batch::Batch first(QuilletEncoderProfile(), watcher, [this] { return tick; }, events);
        for (const char* name : {"one", "three"}) {
            ASSERT_TRUE(audio_files::WriteWav(temp.path(std::string(name) + ".wav"), 2.0, 440));
            ASSERT_EQ(first.add(temp.path(std::string(name) + ".wav"), At128()), batch::Batch::Added::Queued);
        }
        ASSERT_EQ(first.start(Settings(kLame, 1)), EncoderPool::StartResult::Started);
        ASSERT_TRUE(RunToEnd(first));
        ASSERT_EQ(first.end(), BatchEnd::Completed);
    }
    sources::WriteBytes(temp.path("two.flac"), sources::BrokenFlac());
    for (const char* name : {"one.wav", "three.wav"}) DeleteFileW(Widen(temp.path(name)).c_str());
    // The first batch has already logged "completed one" and "completed three". Left in, they
    // would make the counts of exactly 1 below come to 2.
    events.ended.clear();

    batch::Batch model(QuilletEncoderProfile(), watcher, [this] { return tick; }, events);
    Mp3Group options;
    options.Bitrate = 64;
    for (const char* name : {"one.mp3", "two.flac", "three.mp3"})
        ASSERT_EQ(model.add(temp.path(name), options), batch::Batch::Added::Queued) << name;
    // The probe has described the job by its decoded stream before anything is started: an MP3 has
    // no sample width of its own, yet 16 bits are set.
    EXPECT_TRUE(model.job(0).Wave.Decoded);
    EXPECT_EQ(model.job(0).Wave.Rate, 44100);
    EXPECT_EQ(model.job(0).Wave.Bits, 16);
    ASSERT_EQ(model.start(Settings(kLame, 2)), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunToEnd(model));

    EXPECT_EQ(model.end(), BatchEnd::Completed) << "the batch went on";
    EXPECT_EQ(model.job(0).State, JobState::Completed);
    EXPECT_EQ(model.job(1).State, JobState::Failed);
    EXPECT_EQ(model.job(2).State, JobState::Completed);
    EXPECT_EQ(std::count(events.ended.begin(), events.ended.end(), "completed one"), 1);
    EXPECT_EQ(std::count(events.ended.begin(), events.ended.end(), "completed three"), 1);
    // Only the beginning and the end of the line are fixed, which leaves open which of the source
    // failures the decoder reports.
    EXPECT_EQ(std::count_if(events.ended.begin(), events.ended.end(),
                            [](const std::string& e) { return e.rfind("Failed: source", 0) == 0 && e.ends_with(" two"); }),
              1);
    EXPECT_EQ(SizeOf(temp.path("two.mp3")), -1) << "the failed job's partial MP3 is removed";
    // The sources stay; their MP3s are new files beside them, at 64 kbps
    // about half the size of the 128 kbps sources.
    for (const char* name : {"one", "three"}) {
        // Two seconds at 128 kbps are about 32,000 bytes and at 64 kbps about 16,000. The bounds
        // of a third and two thirds, about 10,700 and 21,300, leave room for headers and padding
        // but would catch a copy of the source or a stream cut short.
        const int64_t source = SizeOf(temp.path(std::string(name) + ".mp3"));
        const int64_t output = SizeOf(temp.path(std::string(name) + " (2).mp3"));
        EXPECT_GT(source, 20000) << name;
        EXPECT_GT(output, source / 3) << name;
        EXPECT_LT(output, source * 2 / 3) << name;
    }
}

// The names clash through the queue and not through one job's own source: the WAV is not an MP3,
// but its natural output is the file that another job reads.
TEST_F(DecodedBatch, NoJobsMp3OverwritesAnMp3SourceOfTheQueue) {
    // song.wav's MP3 beside it would be song.mp3, itself a queued source.
    ASSERT_TRUE(audio_files::WriteWav(temp.path("other.wav"), 1.0, 440));
    // Runs lame.exe directly, outside any batch. The paths are quoted because the temporary folder
    // may contain spaces.
    ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + temp.path("other.wav") + "\" \"" +
                                  temp.path("song.mp3") + "\""),
              0);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("song.wav"), 1.0, 660));
    const std::string source = sources::ReadAll(temp.path("song.mp3"));
    // One second at lame's usual 128 kbps is about 16,000 bytes. The check makes sure there is a
    // real MP3 to protect before its bytes are compared.
    ASSERT_GT(source.size(), 10000u);

    batch::Batch model(QuilletEncoderProfile(), watcher, [this] { return tick; }, events);
    ASSERT_EQ(model.add(temp.path("song.mp3"), At128()), batch::Batch::Added::Queued);
    ASSERT_EQ(model.add(temp.path("song.wav"), At128()), batch::Batch::Added::Queued);
    batch::BatchSettings settings = Settings(kLame, 1);
    settings.asksOverwrite = false;  // an MP3 that is there is overwritten without a question
    ASSERT_EQ(model.start(settings), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunToEnd(model));
    EXPECT_EQ(model.job(0).State, JobState::Completed);
    EXPECT_EQ(model.job(1).State, JobState::Completed);
    EXPECT_EQ(model.job(1).Mp3.Path, temp.path("song (2).mp3"));
    // EXPECT_TRUE on the comparison keeps a failure from printing two whole MP3s, as EXPECT_EQ
    // would.
    EXPECT_TRUE(sources::ReadAll(temp.path("song.mp3")) == source) << "the MP3 source is untouched";
}

TEST_F(DecodedBatch, AnEncoderThatReadsFilesGetsTheDecodedWavWhichGoesAtTheEnd) {
    // fendrel's encoder reads files: the decoder writes a WAV beside the MP3
    // first. The test encoder stands in for BladeEnc and logs its command line.
    ASSERT_TRUE(audio_files::WriteWav(temp.path("a.wav"), 1.0, 440));
    {
        batch::Batch maker(QuilletEncoderProfile(), watcher, [this] { return tick; }, events);
        maker.add(temp.path("a.wav"), At128());
        ASSERT_EQ(maker.start(Settings(kLame, 1)), EncoderPool::StartResult::Started);
        ASSERT_TRUE(RunToEnd(maker));
    }
    // The new name decides the others: beside source.mp3 the output is source (2).mp3, and the
    // decoded WAV is named after that output, not after the source.
    ASSERT_TRUE(MoveFileW(Widen(temp.path("a.mp3")).c_str(), Widen(temp.path("source.mp3")).c_str()));
    sources::WriteBytes(temp.path("broken.flac"), sources::BrokenFlac());
    events.ended.clear();
    // Must come before the start, because a process takes its copy of the environment when it is
    // created. The variable belongs to the whole test program, so it is cleared again after the
    // run.
    SetEnvironmentVariableA("TEST_ENCODER_LOG", temp.path("log.txt").c_str());

    batch::Batch model(FendrelEncoderProfile(), watcher, [this] { return tick; }, events);
    Mp3Group options;
    options.Bitrate = 128;
    options.Delete = true;  // the source goes after success: the program deletes it, not the encoder
    // With a single slot the broken source runs first, so the good job also proves that the slot
    // is usable after the failure.
    ASSERT_EQ(model.add(temp.path("broken.flac"), options), batch::Batch::Added::Queued);
    ASSERT_EQ(model.add(temp.path("source.mp3"), options), batch::Batch::Added::Queued);
    ASSERT_EQ(model.start(Settings(kTestEncoder, 1)), EncoderPool::StartResult::Started);
    ASSERT_TRUE(RunToEnd(model));
    SetEnvironmentVariableA("TEST_ENCODER_LOG", nullptr);

    EXPECT_EQ(model.job(0).State, JobState::Failed);
    EXPECT_EQ(model.job(1).State, JobState::Completed);
    EXPECT_EQ(model.end(), BatchEnd::Completed);
    for (const char* name : {"broken.decoding.wav", "source (2).decoding.wav", "broken.mp3"})
        EXPECT_EQ(SizeOf(temp.path(name)), -1) << name << " is gone";
    EXPECT_GT(SizeOf(temp.path("source (2).mp3")), 0);
    EXPECT_EQ(SizeOf(temp.path("source.mp3")), -1) << "the completed job's source is deleted";
    EXPECT_GT(SizeOf(temp.path("broken.flac")), 0) << "the failed job's source stays";
    // The log holds the encoder's command lines. It shows that the decoded WAV was the input and
    // the numbered MP3 the output, and that nothing was started for the broken source.
    const std::string log = sources::ReadAll(temp.path("log.txt"));
    EXPECT_NE(log.find("source (2).decoding.wav\" \"" + temp.path("source (2).mp3") + "\""), std::string::npos) << log;
    EXPECT_EQ(log.find("broken"), std::string::npos) << "no encoder for the broken source";
}

}  // namespace

// ---- one decoder per slot for the whole batch ---------------------------------------

// Processes started in the encoder job so far: encoders and decoders.
DWORD ChildProcessesStarted() {
    // TotalProcesses also counts processes that have ended, and the job object outlives a single
    // batch. The figure is therefore only useful as the difference between two readings.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    QueryInformationJobObject(EncoderProcess::EncoderJob(), JobObjectBasicAccountingInformation, &info, sizeof info,
                              nullptr);
    return info.TotalProcesses;
}

class StayingDecoder : public DecodedBatch {
protected:
    // A copy of the shipped LAME outside the program's folder: started for
    // each job, so that the processes counted are one encoder per job.
    std::string OneShotLame() {
        const std::string copy = temp.path("one-shot\\lame.exe");
        // A test may call this more than once. The folder may then exist already, so the result is
        // not looked at, and FALSE lets the copy replace the earlier one.
        CreateDirectoryW(Widen(temp.path("one-shot")).c_str(), nullptr);
        EXPECT_TRUE(CopyFileW(Widen(kLame).c_str(), Widen(copy).c_str(), FALSE));
        return copy;
    }
    // MP3 sources of the given seconds, made by lame.exe from WAV files.
    void MakeMp3Sources(const std::vector<std::string>& names, double seconds) {
        for (const std::string& name : names) {
            const std::string wav = temp.path(name + ".wav");
            ASSERT_TRUE(audio_files::WriteWav(wav, seconds, 440));
            const std::string mp3 = temp.path(name + ".mp3");
            ASSERT_EQ(sources::RunAndWait("\"" + kLame + "\" --quiet \"" + wav + "\" \"" + mp3 + "\""), 0);
            DeleteFileW(Widen(wav).c_str());
        }
    }
    // Handles on the decoders that the slots now have (closed by the caller).
    std::vector<HANDLE> DecodersOf(batch::Batch& model, int slots) {
        // A duplicate stays valid after the slot closes its own handle, so a test can still wait
        // for the decoder once the batch is over. SYNCHRONIZE is all that waiting needs. Slots
        // without a running decoder are passed over, so the count tells how many had one.
        std::vector<HANDLE> decoders;
        for (int index = 0; index < slots; ++index) {
            HANDLE kept = nullptr;
            if (model.pool().slot(index).Decoder.started() &&
                DuplicateHandle(GetCurrentProcess(), model.pool().slot(index).Decoder.process(), GetCurrentProcess(),
                                &kept, SYNCHRONIZE, FALSE, 0))
                decoders.push_back(kept);
        }
        return decoders;
    }
};

TEST_F(StayingDecoder, ABrokenSourceFailsItsJobAloneOnEitherSlotAndOnlyItsSlotGetsAFreshDecoder) {
    MakeMp3Sources({"a", "b", "c", "d"}, 2.0);
    sources::WriteBytes(temp.path("broken.flac"), sources::BrokenFlac());
    const struct {
        const char* what;
        bool intoFile;  // fendrel: the decoder writes a WAV file for the encoder; quillet: a pipe
        int brokenAt;   // the first two jobs start on slots 0 and 1
    } cases[] = {
        {"quillet, broken on slot 0", false, 0},
        {"quillet, broken on slot 1", false, 1},
        {"fendrel, broken on slot 0", true, 0},
        {"fendrel, broken on slot 1", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names = {"a.mp3", "b.mp3", "c.mp3", "d.mp3"};
        // With brokenAt 1 the order becomes a, broken, b, c, d. Either way three or four good jobs
        // follow the broken one, enough for its slot to need a decoder again.
        names.insert(names.begin() + c.brokenAt, "broken.flac");
        batch::Batch model(c.intoFile ? FendrelEncoderProfile() : QuilletEncoderProfile(), watcher,
                           [this] { return tick; }, events);
        for (const std::string& name : names)
            ASSERT_EQ(model.add(temp.path(name), At128()), batch::Batch::Added::Queued);
        // Read after the sources are made and just before the start, so that the difference covers
        // this batch alone.
        const DWORD before = ChildProcessesStarted();
        ASSERT_EQ(model.start(Settings(c.intoFile ? kTestEncoder : OneShotLame(), 2)), EncoderPool::StartResult::Started);
        // Taken at once after the start, while the slots still hold the decoders of their first
        // jobs. The one that meets the broken source is replaced later, but its handle here can
        // still be waited on.
        const std::vector<HANDLE> decoders = DecodersOf(model, 2);
        EXPECT_EQ(decoders.size(), 2u) << "each slot's first job starts its decoder";
        ASSERT_TRUE(RunToEnd(model));

        EXPECT_EQ(model.end(), BatchEnd::Completed) << "the batch went on";
        for (size_t job = 0; job < names.size(); ++job)
            EXPECT_EQ(model.job(static_cast<int>(job)).State, names[job] == "broken.flac" ? JobState::Failed : JobState::Completed)
                << names[job];
        // Two decoders for five sources, and one more for the slot whose source broke
        // its decoder's job: its next job starts a fresh one. Each job has an encoder,
        // but for a broken source decoded into a file, whose encoder never starts.
        const DWORD encoders = c.intoFile ? 4 : 5;
        // Through the pipe that is 5 + 3 = 8 processes, through a file 4 + 3 = 7. A decoder
        // started for each job would give a higher count.
        EXPECT_EQ(ChildProcessesStarted() - before, encoders + 3);
        for (HANDLE decoder : decoders) {
            EXPECT_EQ(WaitForSingleObject(decoder, 10000), static_cast<DWORD>(WAIT_OBJECT_0)) << "ended with the batch";
            CloseHandle(decoder);
        }
        for (int index = 0; index < 2; ++index) EXPECT_FALSE(model.pool().slot(index).Decoder.started());
        for (const std::string& name : names) {
            const bool broken = name == "broken.flac";
            // The broken source is a FLAC, so its output would be the plain broken.mp3, while the
            // MP3 sources get a number.
            const std::string mp3 = temp.path(name.substr(0, name.find('.')) + (broken ? ".mp3" : " (2).mp3"));
            EXPECT_EQ(SizeOf(mp3) > 0, !broken) << mp3;
            EXPECT_EQ(SizeOf(WithoutExtension(mp3) + ".decoding.wav"), -1) << "no decoded WAV left";
            // The cases share one folder. An output left behind could pass the size check of the
            // next case without having been made by it.
            DeleteFileW(Widen(mp3).c_str());
        }
    }
}

TEST_F(StayingDecoder, ADecoderEndedByForceMidJobFailsThatJobAloneAndTheNextJobGetsAFreshOne) {
    // 30 s decode to 5 MB, more than the pipe holds: the decoder is still at
    // work while the encoder reads.
    MakeMp3Sources({"long"}, 30.0);
    MakeMp3Sources({"next", "last"}, 1.0);
    batch::Batch model(QuilletEncoderProfile(), watcher, [this] { return tick; }, events);
    for (const char* name : {"long.mp3", "next.mp3", "last.mp3"})
        ASSERT_EQ(model.add(temp.path(name), At128()), batch::Batch::Added::Queued);
    // The copy is made before the count is read, so the preparation stays apart from the run.
    const std::string lame = OneShotLame();
    const DWORD before = ChildProcessesStarted();
    ASSERT_EQ(model.start(Settings(lame, 1)), EncoderPool::StartResult::Started);
    ASSERT_TRUE(model.pool().slot(0).Decoder.started());
    // The 1 becomes the decoder's exit code and turns up again in the text "decoder error 1"
    // below.
    TerminateProcess(model.pool().slot(0).Decoder.process(), 1);
    ASSERT_TRUE(RunToEnd(model));

    EXPECT_EQ(model.end(), BatchEnd::Completed) << "the batch went on";
    EXPECT_EQ(model.job(0).State, JobState::Failed);
    EXPECT_EQ(model.job(1).State, JobState::Completed);
    EXPECT_EQ(model.job(2).State, JobState::Completed);
    EXPECT_NE(std::find(events.ended.begin(), events.ended.end(), "Failed: decoder error 1 long"), events.ended.end())
        << ::testing::PrintToString(events.ended);
    EXPECT_EQ(SizeOf(temp.path("long (2).mp3")), -1) << "the failed job's partial MP3 is removed";
    EXPECT_EQ(ChildProcessesStarted() - before, 3u + 2u) << "three encoders; the second decoder did both later jobs";
}
