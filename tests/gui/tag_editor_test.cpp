// The tag dialog: showing a job's tag, Assign and Remove (in the MP3 file at
// once for a finished job), walking with Page Up and Page Down with locked
// fields, and when the dialog opens.

#include <gtest/gtest.h>

#include "window/main_window.h"
#include "window/tag_editor.h"
#include "id3/tag_file.h"
#include "queue/job_status.h"
#include "programs/fendrel/fendrel_profile.h"
#include "tests/support/jobs.h"
#include "tests/support/temp_folder.h"

namespace {

// Returns -1 for a file that is missing or can't be queried, so a test can't mistake it for an
// empty file of size 0. The high half is widened to 64 bits before the shift, as shifting a 32-bit
// value by 32 would be undefined.
int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string MakeFile(const std::string& path, size_t size) {
    // CREATE_ALWAYS empties a file left under the same name, so the length is exactly the size
    // asked for. The handle is closed before the path goes back, because its share mode of 0 would
    // keep the dialog from opening the file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string bytes(size, 'x');
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

// The last 128 bytes of a file.
std::string TailOf(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string tail(128, '\0');
    DWORD read = 0;
    // Needs a file of at least 128 bytes: in one of 1128 bytes the read starts at offset 1000. In
    // a shorter file the seek fails and the read would start at the beginning.
    SetFilePointer(file, -128, nullptr, FILE_END);
    ReadFile(file, tail.data(), 128, &read, nullptr);
    CloseHandle(file);
    return tail;
}

class TagEditorTest : public testing::Test {
protected:
    void SetUp() override {
        window.FormCreate();
        for (const char* name : {"one", "two", "three"}) AddJob(window, name);
        // The tests count on this start: jobs "one", "two" and "three" in rows 0, 1 and 2, with
        // row 0 alone selected.
        SelectOnly(window, {0});
    }

    // True when a message posted to the dialog is still waiting: the dialog never ran its loop.
    bool PostedEscapeStillWaiting() {
        MSG message;
        // The filter takes key presses for the dialog's own window only. PM_REMOVE takes the key
        // out of the queue, so an Escape left over from one check can't close the dialog in the
        // next.
        const bool waiting = PeekMessageA(&message, form.handle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != 0;
        return waiting;
    }

    // Declared before the form, which is built on it; members are destroyed in reverse order, so
    // the form goes first.
    MainWindow window{FendrelProfile()};
    TIDForm form{window, SortedGenreNames()};
    TempFolder folder{"tag_editor"};
};

}  // namespace

TEST_F(TagEditorTest, ANewJobShowsItsFileNameAsTitleAndEmptyFields) {
    form.FormActivate();
    EXPECT_EQ(form.IDTitle->text(), "one");
    EXPECT_EQ(form.IDArtist->text(), "");
    EXPECT_EQ(form.IDAlbum->text(), "");
    EXPECT_EQ(form.IDYear->text(), "");
    EXPECT_EQ(form.IDComment->text(), "");
    EXPECT_EQ(form.IDGenre->items(), SortedGenreNames());
}

TEST_F(TagEditorTest, TheBoxesTakeNoMoreThanTheTagHolds) {
    form.FormActivate();
    SetFocus(form.IDTitle->handle());
    const std::string forty(40, 'a');
    // Selects the whole text, so the forty letters replace the "one" shown there and are not added
    // to it.
    SendMessageA(form.IDTitle->handle(), EM_SETSEL, 0, -1);
    SendMessageA(form.IDTitle->handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(forty.c_str()));
    EXPECT_EQ(form.IDTitle->text().size(), 30u);
    form.IDYear->setText("199999");  // set by the program past the box's limit: the record still holds 4
    form.IDAssignClick(form.IDAssign);
    EXPECT_EQ(window.Batch.job(0).Tag.Title.length(), 30u);
    // Of the six digits "199999" the record keeps the first four.
    EXPECT_EQ(window.Batch.job(0).Tag.Year.str(), "1999");
}

TEST_F(TagEditorTest, AssignOnAQueuedJobMarksTheRowAndTouchesNoFile) {
    TFileData* job = &window.Batch.job(0);
    // The file exists, but Encoded stays unset: the unchanged size of 1000 at the end shows that
    // Assign left it alone, not that there was nothing to write to.
    job->Mp3.Path = MakeFile(folder.path("one.mp3"), 1000);
    form.FormActivate();
    form.IDArtist->setText("Band");
    form.IDGenre->setItemIndex(3);
    form.IDAssignClick(form.IDAssign);
    EXPECT_TRUE(job->Tag.Present);
    // Nobody typed a title: Assign stores the file name that the box showed in its place.
    EXPECT_EQ(job->Tag.Title.str(), "one");
    EXPECT_EQ(job->Tag.Artist.str(), "Band");
    EXPECT_EQ(job->Tag.Genre, 3);
    EXPECT_EQ(window.Queue->stateImage(0), kTagMarkerImage);
    EXPECT_EQ(FileSize(job->Mp3.Path), 1000);
}

TEST_F(TagEditorTest, AssignOnAFinishedJobWritesTheTagAtOnceAndRemoveCutsIt) {
    TFileData* job = &window.Batch.job(0);
    // This flag makes the difference from the queued job above: with it, Assign and Remove also
    // change the MP3 file.
    job->Encoded = true;
    job->Mp3.Path = MakeFile(folder.path("one.mp3"), 1000);
    form.FormActivate();
    form.IDTitle->setText("A long title of the song");
    form.IDAssignClick(form.IDAssign);
    // 1000 bytes of sound plus a tag of 128.
    EXPECT_EQ(FileSize(job->Mp3.Path), 1128);
    EXPECT_EQ(TailOf(job->Mp3.Path).substr(0, 3 + 24), "TAGA long title of the song");
    form.IDTitle->setText("Short");
    form.IDAssignClick(form.IDAssign);
    // The second Assign replaces the tag at the end; adding another would give 1256 bytes.
    EXPECT_EQ(FileSize(job->Mp3.Path), 1128);
    // The title field is the 30 bytes after "TAG". "Short" fills 5 and the other 25 must be zero,
    // so nothing of the longer title remains.
    EXPECT_EQ(TailOf(job->Mp3.Path).substr(3, 30), std::string("Short") + std::string(25, '\0'));

    // Typed but not assigned, so the empty artist box at the end shows that Remove also clears
    // text that never reached the tag.
    form.IDArtist->setText("Band");
    form.IDAssignClick(form.IDRemove);
    EXPECT_EQ(FileSize(job->Mp3.Path), 1000);
    EXPECT_FALSE(job->Tag.Present);
    EXPECT_EQ(job->Tag.Genre, -1);
    EXPECT_EQ(job->Tag.Title.str(), std::string(30, '\0'));
    EXPECT_EQ(window.Queue->stateImage(0), kNoStateImage);
    // The boxes follow: all empty, the title too (it no longer falls back to the file name).
    EXPECT_EQ(form.IDTitle->text(), "");
    EXPECT_EQ(form.IDArtist->text(), "");
}

TEST_F(TagEditorTest, WalkingWithALockedArtistGivesEveryRowTheSameArtist) {
    form.FormActivate();
    form.LockedArtist->click();
    EXPECT_TRUE(form.LockedArtist->down());
    // Typed once, before the walk: rows 1 and 2 can get "Band" only through the lock, while the
    // unlocked title has to change with each row.
    form.IDArtist->setText("Band");
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(form.IDTitle->text(), window.Queue->text(row, 0));
        form.IDAssignClick(form.IDAssign);
        bool handled = false;
        // The third pass presses Page Down on the last row, where there is nowhere to go; the key
        // still counts as handled.
        form.FormKeyDown(VK_NEXT, handled);
        EXPECT_TRUE(handled);
    }
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(window.Batch.job(row).Tag.Artist.str(), "Band");
        EXPECT_EQ(window.Batch.job(row).Tag.Title.str(), window.Queue->text(row, 0));
    }
    // Page Down on the last row keeps it selected; Page Up walks back.
    EXPECT_TRUE(window.Batch.entry(2).selected);
    EXPECT_EQ(window.Batch.selectedCount(), 1);
    bool handled = false;
    form.FormKeyDown(VK_PRIOR, handled);
    EXPECT_TRUE(window.Batch.entry(1).selected);
    EXPECT_EQ(window.Batch.selectedCount(), 1);
}

TEST_F(TagEditorTest, WalkingKeepsTheTypedTextsAsADraftWithoutAssigning) {
    form.FormActivate();
    form.IDAlbum->setText("Draft");
    bool handled = false;
    // Leaving the row stores the boxes in its job's tag before the next row's values replace them.
    // Present stays false, which is what separates this draft from an assigned tag.
    form.FormKeyDown(VK_NEXT, handled);
    EXPECT_EQ(form.IDAlbum->text(), "");
    TFileData* first = &window.Batch.job(0);
    EXPECT_EQ(first->Tag.Album.str(), "Draft");
    EXPECT_FALSE(first->Tag.Present);
    EXPECT_EQ(window.Queue->stateImage(0), kNoStateImage);
    form.FormKeyDown(VK_PRIOR, handled);
    EXPECT_EQ(form.IDAlbum->text(), "Draft");
}

TEST_F(TagEditorTest, TheGenreFollowsTheRowUnlessItIsLocked) {
    window.Batch.job(1).Tag.Genre = 5;
    // Differs from row 1's genre, so the 5 still shown on this row at the end comes from the lock
    // and not from the job.
    window.Batch.job(2).Tag.Genre = -1;
    form.FormActivate();
    EXPECT_EQ(form.IDGenre->itemIndex(), 0);
    bool handled = false;
    form.FormKeyDown(VK_NEXT, handled);
    EXPECT_EQ(form.IDGenre->itemIndex(), 5);
    form.LockedGenre->click();
    form.FormKeyDown(VK_NEXT, handled);
    EXPECT_EQ(form.IDGenre->itemIndex(), 5);
}

TEST_F(TagEditorTest, OpensUnderItsRowOnlyForExactlyOneSelectedRow) {
    SelectOnly(window, {0, 1});
    // Posted before the call, because an open dialog would hold the test in its own message loop.
    // If it opens, that loop takes the Escape and closes it; if not, the key stays in the queue.
    PostMessageA(form.handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    window.IDButtonClick();
    EXPECT_TRUE(PostedEscapeStillWaiting());  // never opened

    SelectOnly(window, {1});
    PostMessageA(form.handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    window.QueueKeyPress('\r');  // opens, and Escape closes it
    EXPECT_FALSE(PostedEscapeStillWaiting());
    const POINT row = window.Queue->rowScreenPosition(1);
    EXPECT_EQ(form.left(), row.x);
    EXPECT_EQ(form.top(), row.y + 16);
    EXPECT_FALSE(form.isModal());
    // This test never calls FormActivate itself, so opening the dialog must have filled the boxes
    // from the selected row.
    EXPECT_EQ(form.IDTitle->text(), "two");
}
