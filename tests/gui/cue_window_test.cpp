// A cue sheet in the window: dropped, it queues its image's tracks as rows
// "NN - Title", each encoded by the LAME beside quillet into its own MP3; a
// sheet that does not fit its image is refused with a message naming it,
// its line and why, and nothing of it is queued.

#include "tests/support/engine_fixture.h"

#include "programs/quillet/quillet_profile.h"
#include "tests/support/sources.h"

namespace engine_test {
namespace {

TEST_F(EngineTest, ADroppedSheetQueuesItsTracksThatEncodeIntoMp3sOfTheirNames) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("Album.wav"), 6.0, 440));
    sources::WriteBytes(temp.path("Album.cue"),
                        "TITLE \"Disc\"\nPERFORMER \"Band\"\nFILE \"Album.wav\" WAVE\n"
                        "TRACK 01 AUDIO\nTITLE \"Start\"\nINDEX 01 00:00:00\n"
                        "TRACK 02 AUDIO\nTITLE \"Middle\"\nINDEX 00 00:01:00\nINDEX 01 00:02:00\n"
                        "TRACK 03 AUDIO\nINDEX 01 00:04:00\n");
    w.DropFiles({temp.path("Album.cue")});
    ASSERT_TRUE(shown.empty()) << shown.front().text;
    ASSERT_EQ(w.Queue->count(), 3);
    EXPECT_EQ(w.Rows.rowText(0, 0), "01 - Start");
    EXPECT_EQ(w.Rows.rowText(1, 0), "02 - Middle");
    EXPECT_EQ(w.Rows.rowText(2, 0), "03");
    w.DropFiles({temp.path("Album.wav")});
    EXPECT_EQ(w.Queue->count(), 3) << "the image its tracks are cut from is not queued whole";

    w.Encode->click();
    ASSERT_TRUE(RunToIdle());
    ASSERT_TRUE(shown.empty()) << shown.front().text;
    for (int row = 0; row < 3; ++row) EXPECT_EQ(StatusOf(row).rfind("Completed in ", 0), 0u) << StatusOf(row);
    // 2 s, 2 s and 2 s of audio: about 16 KB each at 128 kbps.
    for (const char* name : {"01 - Start.mp3", "02 - Middle.mp3", "03.mp3"}) {
        EXPECT_GT(FileSize(temp.path(name)), 25000) << name;
        EXPECT_LT(FileSize(temp.path(name)), 45000) << name;
    }
    EXPECT_FALSE(Exists(temp.path("Album.mp3")));
    EXPECT_TRUE(Exists(temp.path("Album.wav"))) << "the image stays";
}

TEST_F(EngineTest, ASheetThatDoesNotFitItsImageIsRefusedWithItsLineAndNothingIsQueued) {
    MainWindow& w = Open(QuilletProfile(), kLame);
    ASSERT_TRUE(audio_files::WriteWav(temp.path("Short.wav"), 3.0));
    sources::WriteBytes(temp.path("Short.cue"), "FILE \"Short.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                                "TRACK 02 AUDIO\nINDEX 01 00:05:00\n");
    w.DropFiles({temp.path("Short.cue")});
    EXPECT_EQ(w.Queue->count(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("The cue sheet " + temp.path("Short.cue") + " cannot be used, line 5: ", 0), 0u)
        << shown[0].text;
    EXPECT_NE(shown[0].text.find("Nothing of it was queued."), std::string::npos) << shown[0].text;
}

}  // namespace
}  // namespace engine_test
