// The DDE channel and second starts: a server conversation receiving macros
// from a client, the start-up's asynchronous hand-over to its own server, and
// a real second start of the program handing its arguments to this process.

#include <gtest/gtest.h>
#include <windows.h>
#include <ddeml.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "window/main_window.h"
#include "utils/seams.h"
#include "app/startup.h"
#include "programs/quillet/quillet_profile.h"
#include "queue/dde.h"
#include "window/single_instance.h"
#include "tests/gui/intake_fixtures.h"

using namespace intake_test;

namespace {

// Runs DDE clients against servers inside this process and compares what arrives, line by line and
// in order. A server that must answer a waiting client gets its own thread and message loop, and
// hands its results back under a mutex. The tests with a main window keep everything on the test's
// thread instead, so macros reach the queue only while that thread pumps messages. The instance
// tests depend on order: the claim comes first, then the window, then the later start that looks
// for it.
class DdeIntakeTest : public ::testing::Test {
protected:
    void SetUp() override { messages.install(); }
    void TearDown() override { ResetSystemSeams(); }

    MessageLog messages;
};

TEST(MacroLines, SplitLikeAMemo) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR LF is one break, but LF CR is two: in "one\n\r" the LF ends "one" and the CR ends an
    // empty line. A break at the very end adds no further line, and a NUL ends the text. The
    // explicit length 7 keeps that NUL inside the string.
    const Case cases[] = {
        {"", {}},
        {"[\"C:\\a.wav\"]", {"[\"C:\\a.wav\"]"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\rtwo\nthree", {"one", "two", "three"}},
        {"one\r\n", {"one"}},
        {"one\n\r", {"one", ""}},
        {"\r\n\r\n", {"", ""}},
        {std::string("one\0two", 7), {"one"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitMacroLines(c.text), c.lines) << c.text;
}

// A server conversation living on a thread of its own, as another program's would.
class ServerThread {
public:
    ServerThread(const std::string& service, const std::string& topic) {
        // Started in the constructor's body because thread_ is declared first: from the
        // initialiser list the thread could use mutex_ and changed_ before they were constructed.
        thread_ = std::thread([this, service, topic] {
            MSG message;
            // Without a queue, the PostThreadMessageA in the destructor would fail and the join
            // would never return.
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue
            // Local to the thread that runs the loop below, since DDEML calls back on the thread
            // that initialised it.
            DdeServer server(
                service, topic,
                [this](const std::vector<std::string>& lines) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.push_back(lines);
                },
                [this] {
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++closes_;
                    changed_.notify_all();
                });
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Stored before ready_ under the same lock, so once the constructor has returned,
                // registered() gives the final answer.
                registered_ = server.registered();
                threadId_ = GetCurrentThreadId();
                ready_ = true;
                changed_.notify_all();
            }
            while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        });
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers a server that was ready, and had notified, before this wait began.
        changed_.wait(lock, [this] { return ready_; });
    }
    ~ServerThread() {
        // WM_QUIT makes GetMessageA return 0. The loop ends and the server is destroyed on its own
        // thread before the join returns.
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    bool registered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return registered_;
    }
    // Returns a copy taken under the lock, so a test can compare it while the server thread goes
    // on.
    std::vector<std::vector<std::string>> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    bool waitForCloses(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Closes counted before the call satisfy it at once; otherwise it gives up after 30
        // seconds and returns false.
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return closes_ >= count; });
    }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool registered_ = false;
    DWORD threadId_ = 0;
    std::vector<std::vector<std::string>> received_;
    int closes_ = 0;
};

TEST(DdeChannel, ServerReceivesEachCommandAsLinesInOrderAndReportsTheClose) {
    ServerThread server("IntakeTestService", "testfiles");
    ASSERT_TRUE(server.registered());

    // The three commands cover no break, CR LF, and a lone LF followed by a lone CR: "x\ny\rz"
    // must arrive as x, y, z.
    const std::vector<std::string> commands = {"[\"C:\\Music\\a.wav\"]", "first\r\nsecond", "x\ny\rz"};
    // The service name compares without regard to letter case.
    ASSERT_TRUE(DdeExecute("intaketestservice", "testfiles", commands, true));
    const std::vector<std::vector<std::string>> expected = {
        {"[\"C:\\Music\\a.wav\"]"}, {"first", "second"}, {"x", "y", "z"}};
    EXPECT_EQ(server.received(), expected) << "each command was accepted before the next was sent";
    EXPECT_TRUE(server.waitForCloses(1));
}

TEST(DdeChannel, NoConversationWithoutAServerForServiceAndTopic) {
    ServerThread server("IntakeTestOther", "testfiles");
    ASSERT_TRUE(server.registered());
    struct Case {
        const char* service;
        const char* topic;
    };
    // The first pair has an unknown service, the second the registered service with an unknown
    // topic: both names must match.
    const Case cases[] = {{"IntakeTestNobody", "testfiles"}, {"IntakeTestOther", "otherfiles"}};
    for (const Case& c : cases)
        EXPECT_FALSE(DdeExecute(c.service, c.topic, {"[\"C:\\x.wav\"]"}, true)) << c.service << " " << c.topic;
    EXPECT_TRUE(server.received().empty());
}

// DDEML wants a callback even from a client. The results are read from the transactions
// themselves, so it has nothing to do.
HDDEDATA CALLBACK IgnoringCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

TEST(DdeChannel, RequestsPokesAndAdviseLoopsAreRefusedAtOnceAndTheConversationGoesOn) {
    ServerThread server("IntakeTestRefusing", "testfiles");
    ASSERT_TRUE(server.registered());
    DWORD instance = 0;
    ASSERT_EQ(DdeInitializeW(&instance, IgnoringCallback, APPCMD_CLIENTONLY, 0), static_cast<UINT>(DMLERR_NO_ERROR));
    HSZ service = DdeCreateStringHandleW(instance, L"IntakeTestRefusing", CP_WINUNICODE);
    HSZ topic = DdeCreateStringHandleW(instance, L"testfiles", CP_WINUNICODE);
    HSZ item = DdeCreateStringHandleW(instance, L"files", CP_WINUNICODE);
    HCONV conversation = DdeConnect(instance, service, topic, nullptr);
    ASSERT_NE(conversation, nullptr);

    char data[] = "data";
    struct Case {
        const char* what;
        UINT type;
        LPBYTE bytes;
        DWORD size;
    };
    const Case cases[] = {{"request", XTYP_REQUEST, nullptr, 0},
                          {"poke", XTYP_POKE, reinterpret_cast<LPBYTE>(data), sizeof data},
                          {"advise loop", XTYP_ADVSTART, nullptr, 0}};
    for (const Case& c : cases) {
        const DWORD start = GetTickCount();
        // Starts with the acknowledge bit set, so a transaction that leaves the status untouched
        // fails the check below.
        DWORD status = DDE_FACK;
        DdeClientTransaction(c.bytes, c.size, conversation, item, CF_TEXT, c.type, 20000, &status);
        EXPECT_EQ(status & DDE_FACK, 0u) << c.what << ": a negative acknowledgement";
        // Half of the 20000 ms timeout tells a refusal from a timeout. The unsigned subtraction
        // stays right when the tick count wraps.
        EXPECT_LT(GetTickCount() - start, 10000u) << c.what << ": answered, not timed out";
    }
    char command[] = "[\"C:\\after.wav\"]";
    // An execute transaction takes no item and no format. The size includes the terminating NUL.
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(command), sizeof command, conversation, nullptr, 0,
                                   XTYP_EXECUTE, 20000, nullptr),
              nullptr);
    // Disconnecting is what the server reports as the close awaited below. The string handles must
    // be freed while the instance still exists.
    DdeDisconnect(conversation);
    for (HSZ name : {service, topic, item}) DdeFreeStringHandle(instance, name);
    DdeUninitialize(instance);
    // Only the execute command may show up here; the poked bytes must not.
    EXPECT_EQ(server.received(), (std::vector<std::vector<std::string>>{{"[\"C:\\after.wav\"]"}}));
    EXPECT_TRUE(server.waitForCloses(1));
}

TEST_F(DdeIntakeTest, StartUpHandOverToItsOwnServerIsQueuedByTheMessageLoop) {
    TempTree tree;
    tree.folder("Folder\\Sub");
    WriteWav(tree.path("first.wav"));
    WriteWav(tree.path("Folder\\Sub\\s.wav"));
    WriteWav(tree.path("Folder\\f.wav"));

    MainWindow window(QuilletProfile(), "quillet");
    window.FormCreate();
    window.show();
    const std::vector<std::string> macros = {ExecuteMacroFor(tree.path("first.wav")),
                                             ExecuteMacroFor(tree.path("Folder"))};
    // The window's server is on this same thread, so the call must not wait for it; the macros are
    // handled once PumpUntil runs.
    ASSERT_TRUE(DdeExecute("quillet", "lamefiles", macros, false));
    EXPECT_TRUE(PumpUntil([&] { return window.Queue->count() >= 3; }, 30000));
    // A folder's subfolders come before its own files, so Sub\s.wav precedes f.wav.
    const std::vector<std::string> expected = {tree.path("first.wav"), tree.path("Folder\\Sub\\s.wav"),
                                               tree.path("Folder\\f.wav")};
    EXPECT_EQ(QueuedPaths(window), expected);
    EXPECT_EQ(messages.count, 0);
}

TEST_F(DdeIntakeTest, AConversationClosingRecountsTheTotals) {
    MainWindow window(QuilletProfile());
    window.FormCreate();
    // Blanked first, so that "000" can only come from the recount of the empty queue.
    window.AllBar1->setText(2, "");
    window.DdeConversationClosed();
    EXPECT_EQ(window.AllBar1->text(2), "000");
}

// ---- single instance -------------------------------------------------------------

TEST_F(DdeIntakeTest, OnlyALaterClaimSeesTheRunningInstanceWindow) {
    const ProgramProfile& profile = QuilletProfile();
    SingleInstance first(profile, 0);
    EXPECT_EQ(first.runningInstanceWindow(), nullptr);
    {
        // The mutex is held but no window exists: after the wait this start counts as the first.
        SingleInstance early(profile, 0);
        EXPECT_EQ(early.runningInstanceWindow(), nullptr);
    }
    MainWindow window(profile);
    window.FormCreate();
    // The first claim is still held and a window now exists, so this one finds it.
    SingleInstance second(profile, 0);
    EXPECT_EQ(second.runningInstanceWindow(), window.handle());
}

// The visible windows, and the program's own form windows, of a process.
struct ChildWindows {
    DWORD processId = 0;
    int visible = 0;
    int forms = 0;
};

// Called for each top-level window, and returns TRUE for foreign ones too, so the enumeration goes
// on. The counts add up over repeated polls: a window present in ten polls counts ten times, and
// only zero has a meaning.
BOOL CALLBACK CountChildWindows(HWND window, LPARAM parameter) {
    auto* seen = reinterpret_cast<ChildWindows*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != seen->processId) return TRUE;
    if (IsWindowVisible(window)) ++seen->visible;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "UiForm") == 0 || lstrcmpA(className, "UiApplication") == 0) ++seen->forms;
    return TRUE;
}

TEST_F(DdeIntakeTest, SecondStartHandsItsArgumentsToThisInstanceAndEndsWithoutAWindow) {
    TempTree tree;
    WriteWav(tree.path("a.wav"));
    WriteWav(tree.path("b.wav"));

    // This process is the running instance.
    SingleInstance instance(QuilletProfile(), 0);
    ASSERT_EQ(instance.runningInstanceWindow(), nullptr) << "no other instance of the program may be running";
    MainWindow window(QuilletProfile(), "quillet");
    window.FormCreate();
    window.show();
    ui::Application& application = ui::Application::instance();
    // Minimized beforehand, so that the restore checked at the end can be seen.
    application.minimize();
    ASSERT_TRUE(window.AppMinimized);

    // The second start runs in the files' folder and names them relatively.
    const std::string program = std::string(TEST_BIN_DIR) + "\\quillet.exe";
    // A std::string of its own because CreateProcessA takes a non-const buffer. The relative names
    // resolve against the child's current folder, tree.root(), yet full paths are expected in the
    // queue.
    std::string commandLine = "\"" + program + "\" a.wav b.wav";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               tree.root().c_str(), &startup, &child))
        << program;
    CloseHandle(child.hThread);

    ChildWindows seen;
    seen.processId = child.dwProcessId;
    const bool done = PumpUntil(
        [&] {
            EnumWindows(CountChildWindows, reinterpret_cast<LPARAM>(&seen));
            // Both conditions are needed, as the child's end and the queueing of its files are
            // separate events. The windows are counted on each poll while the child runs.
            return WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0 && window.Queue->count() >= 2;
        },
        60000, child.hProcess);
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(child.hProcess, &exitCode);
    if (exitCode == STILL_ACTIVE) TerminateProcess(child.hProcess, 1);  // only the child this test started
    CloseHandle(child.hProcess);

    // Asserted only after the child is ended and its handle closed, because a failing ASSERT
    // leaves the test at once.
    ASSERT_TRUE(done) << "the second start ended and both files arrived";
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(seen.visible, 0) << "the second start showed no window";
    EXPECT_EQ(seen.forms, 0) << "the second start created no main window";
    const std::vector<std::string> expected = {tree.path("a.wav"), tree.path("b.wav")};
    EXPECT_EQ(QueuedPaths(window), expected);
    EXPECT_FALSE(application.minimized()) << "the running instance was restored";
    EXPECT_FALSE(window.AppMinimized);
    EXPECT_EQ(messages.count, 0);
}

}  // namespace
