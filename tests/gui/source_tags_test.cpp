// Tags that come with the sources, in the window: a tagged WAV queued with
// its tags and the tag marker, an untagged one as ever, tags from names and
// the folder's cover; the "Tags" dialog with its preview, its settings kept
// across starts and restored to their defaults; the tags' details kept by the
// job-list file.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "utils/seams.h"
#include "id3/tag_file.h"
#include "window/tag_sources_form.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/job_status.h"
#include "settings/registry.h"
#include "tags/tag_files.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/clean_registry.h"

using namespace intake_test;

namespace {

// Overwrites four bytes in place, lowest byte first, as RIFF sizes are stored: 17640 (0x44E8)
// becomes E8 44 00 00. The text must already be at least four bytes long from `at`, since nothing
// is added.
void PutLittle32(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A WAV file with a LIST/INFO chunk of the given fields (UTF-8) after its sound.
void WriteTaggedWav(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
    // The file starts as 44 header bytes and 17640 zero bytes of silence, without tags; the list
    // is added behind the sound.
    std::vector<uint8_t> wav = CdWavHeader(17640);
    wav.resize(44 + 17640, 0);
    std::string bytes(wav.begin(), wav.end());
    std::string info = "INFO";
    for (const auto& [id, text] : fields) {
        // The four spaces hold the place of the size, which covers the text and its closing zero
        // but not the padding. "Jazz" gives a size of 5 and a chunk of 4 + 4 + 5 = 13 bytes,
        // padded to 14 because RIFF chunks start at even positions. Sizes count UTF-8 bytes, not
        // letters.
        std::string chunk = id + "    " + text + '\0';
        PutLittle32(chunk, 4, static_cast<uint32_t>(text.size() + 1));
        if (chunk.size() % 2) chunk += '\0';
        info += chunk;
    }
    std::string list = "LIST    " + info;
    // This size includes the word INFO and the padded fields, but not the eight bytes of LIST and
    // the size itself.
    PutLittle32(list, 4, static_cast<uint32_t>(info.size()));
    bytes += list;
    // The size at the front covers the whole file except its first eight bytes, so it has to be
    // set after the list is added; before that it would end at the sound.
    PutLittle32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
    WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Chosen to strain the conversion: a title longer than the short tag field, texts in three
// scripts, a full date where only a year is kept, and a track given together with its total.
const std::vector<std::pair<std::string, std::string>> kFields = {
    {"INAM", "Café Olé, a title longer than thirty characters"}, {"IART", "Ансамбль"}, {"IPRD", "雨の日"},
    {"ICRD", "2004-03-01"}, {"IGNR", "Jazz"}, {"ITRK", "5/9"}};

class SourceTagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages.install();
        WriteTaggedWav(tree.path("tagged.wav"), kFields);
        WriteWav(tree.path("plain.wav"));
    }
    void TearDown() override { ResetSystemSeams(); }

    // The job-list path and the "Savelist" value are set before FormCreate, which loads the
    // settings and the list. The path lies in the test's own folder, so two starts within one test
    // share the list file and no other list is read.
    std::unique_ptr<MainWindow> Start(bool saveList = false) {
        registry::WriteString(QuilletProfile().registrySection, "Savelist", saveList ? "1" : "0");
        auto window = std::make_unique<MainWindow>(QuilletProfile());
        window->JobListFile = tree.path("program.dat");
        window->FormCreate();
        return window;
    }

    TempTree tree{"source_tags"};
    MessageLog messages;
};

TEST_F(SourceTagsTest, ATaggedSourceIsQueuedWithItsTagsAndAnUntaggedOneAsEver) {
    auto window = Start();
    ASSERT_TRUE(window->IntakeTags.fromSources) << "\"Source tags\" is on by default";
    EXPECT_FALSE(window->IntakeTags.fromNames);
    window->DropFiles({tree.path("tagged.wav"), tree.path("plain.wav")});
    ASSERT_EQ(window->Queue->count(), 2);

    const TFileData& tagged = window->Batch.job(0);
    EXPECT_TRUE(tagged.Tag.Present);
    EXPECT_EQ(window->Queue->stateImage(0), kTagMarkerImage);
    // The short field keeps 30 characters, counted as letters and not as bytes: the cut falls
    // after the space behind "than", although the two accented letters take two bytes each. The
    // details keep the whole title.
    EXPECT_EQ(tagged.Tag.Title.str(), "Café Olé, a title longer than ");
    EXPECT_EQ(tagged.Tag.Details->Title, kFields[0].second);
    EXPECT_EQ(tagged.Tag.Artist.str(), "Ансамбль");
    EXPECT_EQ(tagged.Tag.Album.str(), "雨の日");
    // The year is taken from the front of the date 2004-03-01.
    EXPECT_EQ(tagged.Tag.Year.str(), "2004");
    EXPECT_EQ(GenreByte(tagged.Tag.Genre), 8);  // Jazz
    EXPECT_EQ(tagged.Tag.Details->Track, 5);
    EXPECT_EQ(tagged.Tag.Details->TrackTotal, 9);
    EXPECT_EQ(tagged.Tag.Details->CoverPath, "") << "no picture and none in the folder";

    const TFileData& plain = window->Batch.job(1);
    EXPECT_EQ(window->Queue->stateImage(1), kNoStateImage);
    EXPECT_FALSE(plain.Tag.Present);
    EXPECT_EQ(plain.Tag.Title.str(), "");
    EXPECT_EQ(plain.Tag.Genre, 0);
    // A job without tags still has a details object, equal to a new one, so it can be read without
    // asking first.
    EXPECT_TRUE(*plain.Tag.Details == TagDetails{});
    EXPECT_EQ(messages.count, 0);

    // With "Source tags" off a tagged source comes without its tags.
    window->IntakeTags.fromSources = false;
    // The setting is consulted when files are dropped, so changing it now affects this new file
    // and not the jobs already queued.
    WriteTaggedWav(tree.path("tagged2.wav"), kFields);
    window->DropFiles({tree.path("tagged2.wav")});
    ASSERT_EQ(window->Queue->count(), 3);
    EXPECT_FALSE(window->Batch.job(2).Tag.Present);
}

TEST_F(SourceTagsTest, NamesGiveTagsWhereTheSourceHasNoneAndTheFolderItsCover) {
    auto window = Start();
    window->IntakeTags.fromNames = true;
    // The backslashes in the pattern match folders: from the end of the path, the file name gives
    // track and title, the folder above it the album, and the one above that the artist.
    window->IntakeTags.namePattern = "%artist%\\%album%\\%track% - %title%";
    tree.folder("Кино\\Группа крови");
    WriteWav(tree.path("Кино\\Группа крови\\02 - Звезда.wav"));
    WriteTaggedWav(tree.path("Кино\\Группа крови\\03 - Tagged.wav"), kFields);
    WriteWav(tree.path("Кино\\Группа крови\\no match.wav"));
    const std::string cover = tree.path("Кино\\Группа крови\\Front.PNG");
    // Twelve bytes are enough, since the type and the size are checked and the picture is not
    // drawn. The extension in capitals shows that the cover's name is found in either case.
    WriteBytes(cover, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0});
    window->DropFiles({tree.path("Кино\\Группа крови\\02 - Звезда.wav"), tree.path("Кино\\Группа крови\\03 - Tagged.wav"),
                       tree.path("Кино\\Группа крови\\no match.wav")});
    ASSERT_EQ(window->Queue->count(), 3);

    const TFileData& named = window->Batch.job(0);
    EXPECT_TRUE(named.Tag.Present);
    EXPECT_EQ(named.Tag.Artist.str(), "Кино");
    EXPECT_EQ(named.Tag.Album.str(), "Группа крови");
    EXPECT_EQ(named.Tag.Title.str(), "Звезда");
    EXPECT_EQ(named.Tag.Details->Track, 2);
    EXPECT_EQ(named.Tag.Details->CoverPath, cover);
    // The details hold the path of the cover, not its bytes; those are read here.
    const std::optional<SourcePicture> picture = CoverOf(*named.Tag.Details, named.Wave.Path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->mimeType, "image/png");
    EXPECT_EQ(picture->bytes.size(), 12u);

    // The name "03 - Tagged.wav" matches the pattern too and would give "Кино" as the artist.
    EXPECT_EQ(window->Batch.job(1).Tag.Artist.str(), "Ансамбль") << "the source's own tags win";
    // The name has no track number and no " - ", so the whole pattern fails; the folders alone do
    // not yield a partial tag.
    EXPECT_FALSE(window->Batch.job(2).Tag.Present) << "a name the pattern does not match gets no tag";
}

TEST_F(SourceTagsTest, TheTagsDialogSetsTheRulesShowsThePreviewAndItsSettingsLast) {
    const std::string section = QuilletProfile().registrySection;
    {
        auto window = Start();
        TTagSourcesForm form(*window);
        EXPECT_TRUE(form.SourceTagsCheck->down());
        EXPECT_TRUE(form.SplitCueCheck->down());
        EXPECT_FALSE(form.NameTagsCheck->down());
        EXPECT_EQ(form.NamePattern->text(), "%artist%\\%album%\\%track% - %title%");
        // No job queued: the pattern's own example.
        EXPECT_EQ(form.ExamplePath->caption(), "Name: C:\\Music\\Artist\\Album\\01 - Title.wav");
        // The example is parsed with the pattern like a real name, which is why "01" comes out as
        // track 1.
        EXPECT_EQ(form.Preview->caption(), "Tag: Artist: Artist, Album: Album, Track: 1, Title: Title");

        form.SourceTagsCheck->click();
        form.SplitCueCheck->click();
        form.NameTagsCheck->click();
        form.NamePattern->setText("%artist% - %title%");
        // Changed carries the dialog's controls into the window's rules and renews the preview.
        // The test calls it after setting the text so that the new pattern is taken over.
        form.Changed();
        EXPECT_FALSE(window->IntakeTags.fromSources);
        EXPECT_FALSE(window->IntakeTags.splitsImages);
        EXPECT_TRUE(window->IntakeTags.fromNames);
        EXPECT_EQ(window->IntakeTags.namePattern, "%artist% - %title%");

        // A queued job: the preview shows its own path.
        WriteWav(tree.path("Nina Simone - Sinnerman.wav"));
        window->DropFiles({tree.path("Nina Simone - Sinnerman.wav")});
        // Called again because the queue has changed; the preview now takes the queued job's path
        // in place of the example.
        form.Changed();
        EXPECT_EQ(form.ExamplePath->caption(), "Name: " + tree.path("Nina Simone - Sinnerman.wav"));
        EXPECT_EQ(form.Preview->caption(), "Tag: Artist: Nina Simone, Title: Sinnerman");
        form.NamePattern->setText("%track% - %title%");
        // "Nina Simone" stands where the pattern wants a track number, so nothing matches. The
        // pattern is taken over all the same and is the one saved on the close below.
        form.Changed();
        EXPECT_EQ(form.Preview->caption(), "Tag: none, the pattern does not match this name");
        window->FormClose();
    }
    EXPECT_EQ(registry::ReadString(section, "SourceTags").value_or("<none>"), "0");
    EXPECT_EQ(registry::ReadString(section, "SplitCue").value_or("<none>"), "0");
    EXPECT_EQ(registry::ReadString(section, "NameTags").value_or("<none>"), "1");
    EXPECT_EQ(registry::ReadString(section, "NamePattern").value_or("<none>"), "%track% - %title%");

    auto next = Start();
    EXPECT_FALSE(next->IntakeTags.fromSources);
    EXPECT_FALSE(next->IntakeTags.splitsImages);
    EXPECT_TRUE(next->IntakeTags.fromNames);
    EXPECT_EQ(next->IntakeTags.namePattern, "%track% - %title%");
    // Restoring the defaults has to undo four values that were just loaded from the registry, and
    // the close after it must also remove them there. Leaving the old texts behind would bring the
    // old rules back at the next start.
    next->ResetButtonClick();
    EXPECT_TRUE(next->IntakeTags.fromSources);
    EXPECT_TRUE(next->IntakeTags.splitsImages);
    EXPECT_FALSE(next->IntakeTags.fromNames);
    EXPECT_EQ(next->IntakeTags.namePattern, kDefaultNamePattern);
    next->FormClose();
    for (const char* name : {"SourceTags", "SplitCue", "NameTags", "NamePattern"})
        EXPECT_FALSE(registry::ReadString(section, name)) << name << ": at its default, not stored";
}

TEST_F(SourceTagsTest, TheJobListKeepsTheTagsDetailsAndATagRemovedStaysRemoved) {
    WriteTaggedWav(tree.path("removed.wav"), kFields);
    {
        // Both starts run with the list setting on: the first for the list to be written at the
        // close, the second for it to be read.
        auto window = Start(true);
        window->DropFiles({tree.path("tagged.wav"), tree.path("removed.wav")});
        ASSERT_EQ(window->Queue->count(), 2);
        TFileData& removed = window->Batch.job(1);
        removed.Tag = TagGroup{};  // as the tag editor's Remove leaves it: no tag
        // The genre is set apart because -1 marks "none", while 0 is a genre number of its own.
        removed.Tag.Genre = -1;
        window->FormClose();
    }
    auto next = Start(true);
    ASSERT_EQ(next->Queue->count(), 2);
    const TFileData& tagged = next->Batch.job(0);
    EXPECT_TRUE(tagged.Tag.Present);
    // The title is longer than the 30 characters of the short field, so it can come back whole
    // only if the list file stores the details too.
    EXPECT_EQ(tagged.Tag.Details->Title, kFields[0].second);
    EXPECT_EQ(tagged.Tag.Details->Track, 5);
    EXPECT_EQ(tagged.Tag.Details->TrackTotal, 9);
    EXPECT_EQ(tagged.Tag.Details->Genre, "Jazz");
    EXPECT_EQ(next->Queue->stateImage(0), kTagMarkerImage);
    // The file still has its tags and reading them from sources is on by default. The list
    // therefore has to record that the job has no tag, or the removed one would return.
    EXPECT_FALSE(next->Batch.job(1).Tag.Present) << "not read from its source again";
    EXPECT_EQ(next->Queue->stateImage(1), kNoStateImage);
}

}  // namespace
