// Intake at size: a folder of a few hundred files keeps the walk order, the
// duplicate refusal holds through removals, and the list's window shows every
// row of the model, with selection and sorting carried over. A second start's
// hand-over waits for a server that is busy with such a walk.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "window/main_window.h"
#include "app/startup.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/dde.h"
#include "queue/editing.h"
#include "tests/gui/intake_fixtures.h"
#include "tests/support/jobs.h"

using namespace intake_test;

namespace {

std::string Numbered(const char* stem, int number, const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%03d%s", stem, number, extension);
    return name;
}

// A tree of 4 sub-folders, each with a nested folder of its own, and files
// at every level; the names sort the way they are listed.
struct BigTree {
    TempTree tree;
    std::vector<std::string> walkOrder;  // the queue's rows after the folder's macro

    BigTree() {
        tree.folder("Big");
        for (int s = 0; s < 4; ++s) {
            const std::string sub = "Big\\S" + std::to_string(s);
            tree.folder(sub);
            tree.folder(sub + "\\Inner");
            for (int i = 0; i < 20; ++i) Add(sub + "\\Inner\\" + Numbered("in", i, ".wav"));
            for (int i = 0; i < 60; ++i) Add(sub + "\\" + Numbered("take", i, ".wav"));
        }
        for (int i = 0; i < 80; ++i) Add("Big\\" + Numbered("top", i, ".wav"));
        for (int i = 0; i < 5; ++i) Add("Big\\" + Numbered("aif", i, ".aif"));
        for (int i = 0; i < 5; ++i) Add("Big\\" + Numbered("zaiff", i, ".aiff"));
    }
    void Add(const std::string& relative) {
        const std::string path = tree.path(relative);
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0)
            WriteWav(path, 64);
        else
            WriteAiff(path, 16);
        walkOrder.push_back(path);
    }
    std::string folder() const { return tree.path("Big"); }
};

class IntakeScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages.install();
        window.FormCreate();
        window.show();
    }
    void TearDown() override { ResetSystemSeams(); }

    void Walk(const std::string& folder) { window.ExecuteMacro({ExecuteMacroFor(folder)}); }
    int ControlRows() const {
        return static_cast<int>(SendMessageA(window.Queue->handle(), LVM_GETITEMCOUNT, 0, 0));
    }
    std::string ControlText(int row) const {
        char text[MAX_PATH] = {};
        LVITEMA item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(window.Queue->handle(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return text;
    }
    bool ControlSelected(int row) const {
        return SendMessageA(window.Queue->handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
    }
    void SetControlSelection(bool selected) const {
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED;
        state.state = selected ? LVIS_SELECTED : 0;
        SendMessageA(window.Queue->handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    }

    MessageLog messages;
    MainWindow window{QuilletProfile()};
};

TEST_F(IntakeScaleTest, AFolderOfHundredsOfFilesIsQueuedInWalkOrderAndShownWhole) {
    const BigTree big;
    Walk(big.folder());

    ASSERT_EQ(QueuedPaths(window), big.walkOrder);
    EXPECT_EQ(messages.count, 0);
    EXPECT_TRUE(ListShowsBatchOrder(window));
    EXPECT_EQ(window.AllBar1->text(2), std::to_string(big.walkOrder.size()));
    ASSERT_EQ(ControlRows(), window.Queue->count());
    for (const int row : {0, 1, 199, window.Queue->count() - 1})
        EXPECT_EQ(ControlText(row), window.Batch.job(row).Wave.Name) << row;
}

TEST_F(IntakeScaleTest, DuplicatesAreRefusedAtSizeAndRemovedFilesCanComeBack) {
    const BigTree big;
    Walk(big.folder());
    const int all = static_cast<int>(big.walkOrder.size());
    ASSERT_EQ(window.Queue->count(), all);

    // Everything again: nothing new, no message.
    Walk(big.folder());
    window.ExecuteMacro({ExecuteMacroFor(big.walkOrder[123])});
    EXPECT_EQ(window.Queue->count(), all);
    EXPECT_EQ(messages.count, 0);

    // Every third row removed: the walk brings back exactly those, in walk order, behind the others.
    std::vector<std::string> kept, removed;
    for (int i = 0; i < all; ++i) (i % 3 == 0 ? removed : kept).push_back(big.walkOrder[static_cast<size_t>(i)]);
    std::vector<int> everyThird;
    for (int i = 0; i < all; i += 3) everyThird.push_back(i);
    SelectOnly(window, everyThird);
    ASSERT_TRUE(window.Batch.removeSelected());
    window.RecountTotals();
    ASSERT_EQ(QueuedPaths(window), kept);
    EXPECT_EQ(ControlRows(), static_cast<int>(kept.size()));

    Walk(big.folder());
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), removed.begin(), removed.end());
    EXPECT_EQ(QueuedPaths(window), expected);
    EXPECT_TRUE(ListShowsBatchOrder(window));
    EXPECT_EQ(ControlRows(), all);

    // After the list was emptied, one file and then the whole folder come back once each.
    window.Batch.clear();
    window.ExecuteMacro({ExecuteMacroFor(big.walkOrder[5])});
    Walk(big.folder());
    const std::vector<std::string> paths = QueuedPaths(window);
    EXPECT_EQ(paths.size(), big.walkOrder.size());
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), paths.size()) << "no path twice";
    EXPECT_EQ(paths.front(), big.walkOrder[5]);
    EXPECT_EQ(messages.count, 0);

    // A row given its record without the probe (as a restored job list may) is a duplicate all the same.
    window.Batch.clear();
    auto job = std::make_unique<TFileData>();
    job->Wave.Path = big.walkOrder[7];
    window.Batch.append(std::move(job));
    window.ExecuteMacro({ExecuteMacroFor(big.walkOrder[7])});
    EXPECT_EQ(window.Queue->count(), 1);
}

TEST_F(IntakeScaleTest, SelectionAndStateImagesFollowTheRowsThroughASortAndABatch) {
    const BigTree big;
    Walk(big.folder());
    ui::ListView& queue = *window.Queue;
    const int all = queue.count();
    window.Batch.setSelected(3, true);
    window.Batch.job(3).Tag.Present = true;  // state image 5: the tag marker
    window.Batch.tagChanged(3);
    const std::string selectedPath = window.Batch.job(3).Wave.Path;

    // The sort keys reversed: the selected row moves to the mirrored place, its selection with it.
    for (int row = 0; row < all; ++row) window.Batch.job(row).Mp3.Size = all - row;
    window.Batch.sort(kSortBySpace);
    const int moved = all - 1 - 3;
    ASSERT_EQ(window.Batch.job(moved).Wave.Path, selectedPath);
    EXPECT_TRUE(ControlSelected(moved));
    EXPECT_FALSE(ControlSelected(3));
    const UINT stateImage =
        static_cast<UINT>(SendMessageA(queue.handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(moved), LVIS_STATEIMAGEMASK));
    EXPECT_EQ(stateImage, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(6)));
    window.RecountTotals();

    // Within a batch the control waits; a row removed meanwhile and the new ones are right at its end.
    {
        const ui::ListView::Update batch(queue);
        window.Batch.job(0).State = JobState::Completed;
        window.Batch.removeCompleted();
        for (const char* name : {"new1", "new2"}) {
            auto job = std::make_unique<TFileData>();
            job->Wave.Name = name;
            job->Wave.Path = big.tree.path(std::string(name) + ".wav");
            window.Batch.append(std::move(job));
        }
        EXPECT_EQ(ControlRows(), all - 1);
    }
    EXPECT_EQ(ControlRows(), all + 1);
    EXPECT_TRUE(ControlSelected(moved - 1));
    window.Batch.job(all).State = JobState::Completed;
    window.Batch.job(all - 1).State = JobState::Completed;
    window.Batch.removeCompleted();

    // Select all and select none from the control reach the model, told once each.
    struct CountingRows : ui::ListModel {
        QueueRows& rows;
        int& changes;
        CountingRows(QueueRows& r, int& c) : rows(r), changes(c) {}
        int rowCount() const override { return rows.rowCount(); }
        std::string rowText(int row, int column) const override { return rows.rowText(row, column); }
        int rowImage(int row) const override { return rows.rowImage(row); }
        int rowStateImage(int row) const override { return rows.rowStateImage(row); }
        bool rowCut(int row) const override { return rows.rowCut(row); }
        bool rowSelected(int row) const override { return rows.rowSelected(row); }
        int selectedRowCount() const override { return rows.selectedRowCount(); }
        int focusedRow() const override { return rows.focusedRow(); }
        void userSelected(int first, int last, bool selected) override {
            ++changes;
            rows.userSelected(first, last, selected);
        }
        void userFocused(int row) override { rows.userFocused(row); }
    };
    struct Counted {
        ui::ListView& list;
        QueueRows& rows;
        ~Counted() { list.setModel(&rows); }
    };
    int changes = 0;
    CountingRows counting(window.Rows, changes);
    const Counted counted{queue, window.Rows};
    queue.setModel(&counting);
    SetControlSelection(true);
    EXPECT_EQ(window.Batch.selectedCount(), queue.count());
    EXPECT_EQ(window.WaveBar->text(2), std::to_string(queue.count()));
    SetControlSelection(false);
    EXPECT_EQ(window.Batch.selectedCount(), 0);
    EXPECT_FALSE(ControlSelected(moved - 1));
    EXPECT_EQ(changes, 2);
    SetControlSelection(true);
    EXPECT_EQ(window.Batch.selectedCount(), queue.count());
    EXPECT_TRUE(ControlSelected(0));
    EXPECT_TRUE(ControlSelected(queue.count() - 1));
    EXPECT_EQ(changes, 3);
    // The model's own select none and select all reach the control.
    window.Batch.selectNone();
    EXPECT_FALSE(ControlSelected(moved - 1));
    window.Batch.selectAll();
    EXPECT_TRUE(ControlSelected(0));
    EXPECT_TRUE(ControlSelected(queue.count() - 1));

    // A click on one row and a shift-click on another select the range between them.
    const auto clickRow = [&](int row, WPARAM keys) {
        RECT bounds{};
        bounds.left = LVIR_LABEL;
        SendMessageA(queue.handle(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
        const LPARAM at = MAKELPARAM(bounds.left + 4, (bounds.top + bounds.bottom) / 2);
        // The button comes up at once, so the control's drag detection ends there.
        PostMessageA(queue.handle(), WM_LBUTTONUP, keys, at);
        SendMessageA(queue.handle(), WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        ui::Application::instance().processMessages();
    };
    clickRow(2, 0);
    clickRow(5, MK_SHIFT);
    EXPECT_EQ(SelectedRows(window), (std::vector<int>{2, 3, 4, 5}));

    // Typing a letter moves to the next row whose name begins with it.
    SendMessageA(queue.handle(), WM_CHAR, 'z', 1);  // lParam: a repeat count of 1
    ui::Application::instance().processMessages();
    ASSERT_EQ(window.Batch.selectedCount(), 1);
    EXPECT_EQ(queue.text(window.Batch.firstSelected(), 0).substr(0, 5), "zaiff");
}

// A DDE server on a thread of its own whose first command keeps it busy
// until the test lets it go, as a running instance walking a large folder.
class BusyServer {
public:
    BusyServer() {
        thread_ = std::thread([this] {
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
            DdeServer server(
                "ScaleTestService", "scalefiles",
                [this](const std::vector<std::string>& lines) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    busy_ = received_.empty();
                    changed_.notify_all();
                    changed_.wait(lock, [this] { return !busy_; });
                    received_.push_back(lines.empty() ? std::string() : lines.front());
                    changed_.notify_all();
                },
                nullptr);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                registered_ = server.registered();
                threadId_ = GetCurrentThreadId();
                ready_ = true;
                changed_.notify_all();
            }
            while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        });
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ready_; });
    }
    ~BusyServer() {
        release();
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    bool registered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return registered_;
    }
    bool busy() {
        std::lock_guard<std::mutex> lock(mutex_);
        return busy_;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
        changed_.notify_all();
    }
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool registered_ = false;
    bool busy_ = false;
    DWORD threadId_ = 0;
    std::vector<std::string> received_;
};

// Stands for the running instance's main window.
class ServerWindow {
public:
    ServerWindow() : handle_(CreateWindowExA(0, "STATIC", "server", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) {}
    ~ServerWindow() { close(); }
    HWND handle() const { return handle_; }
    void close() {
        if (handle_) DestroyWindow(handle_);
        handle_ = nullptr;
    }

private:
    HWND handle_;
};

// The client runs on a thread of its own; this thread dispatches its
// messages meanwhile, as any window's thread does.
class ClientThread {
public:
    ClientThread(const std::vector<std::string>& commands, HWND serverWindow)
        : thread_([this, commands, serverWindow] {
              connected_ = DdeExecute("ScaleTestService", "scalefiles", commands, true, serverWindow);
              finished_ = true;
          }) {}
    ~ClientThread() { thread_.join(); }
    bool finished() const { return finished_; }
    bool connected() const { return connected_; }

private:
    std::atomic<bool> finished_{false};
    std::atomic<bool> connected_{false};
    std::thread thread_;
};

TEST(PatientHandOver, EveryArgumentArrivesInOrderWhenTheServerComesLateAndIsBusy) {
    ServerWindow window;
    const std::vector<std::string> commands = {"[\"first\"]", "[\"second\"]", "[\"third\"]"};
    ClientThread client(commands, window.handle());
    // No server yet, as while the running instance cannot answer: the client keeps trying.
    PumpUntil([] { return false; }, 1000);
    EXPECT_FALSE(client.finished());
    {
        BusyServer server;
        ASSERT_TRUE(server.registered());
        EXPECT_TRUE(PumpUntil([&] { return server.busy(); }, 30000));
        EXPECT_TRUE(server.received().empty()) << "nothing gets past the busy server";
        server.release();
        EXPECT_TRUE(PumpUntil([&] { return client.finished(); }, 30000));
        EXPECT_TRUE(client.connected());
        EXPECT_EQ(server.received(), commands);
    }
    window.close();  // lets a client that still waits give up, so the test ends
}

TEST(PatientHandOver, TheClientStopsTryingWhenTheServerWindowIsGone) {
    ServerWindow window;
    ClientThread client({"[\"first\"]"}, window.handle());
    PumpUntil([] { return false; }, 500);
    window.close();
    EXPECT_TRUE(PumpUntil([&] { return client.finished(); }, 30000)) << "the client tried on";
    EXPECT_FALSE(client.connected());
}

}  // namespace
