// Encoders never outlive their program: quillet, running two encoders, is
// ended by force and both encoders end with it. This test starts the real
// program, so it runs in a test process of its own (see tests/CMakeLists.txt).

#include <windows.h>
#include <tlhelp32.h>

#include "programs/quillet/quillet_profile.h"
#include "settings/registry.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/started_program.h"

namespace engine_test {
namespace {

// Starts quillet.exe on a folder of two WAV files and polls until both MP3 files hold data and two
// child processes could be opened. The program is then killed, and each child's handle must become
// signalled within ten seconds. The settings and the environment variable are in place before the
// start, because a new process gets its environment when it is created. Both are removed again at
// the end.
class ForcedEndTest : public EngineTest {};

// The ids of the running processes started by the given one.
std::vector<DWORD> ChildrenOf(DWORD parent) {
    std::vector<DWORD> children;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32 entry{};
    // Process32First fails unless dwSize holds the size of the structure.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent) children.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return children;
}

TEST_F(ForcedEndTest, EncodersEndWithTheProgramWhenItIsEndedByForce) {
    const std::string section = QuilletProfile().registrySection;
    registry::WriteString(section, "LamePath", kTestEncoder);
    registry::WriteString(section, "Autostart", "1");
    registry::WriteString(section, "Parallel", "2");
    const std::string folder = temp.folder("forced");
    audio_files::WriteWav(folder + "\\one.wav", 1);
    audio_files::WriteWav(folder + "\\two.wav", 1);
    SetEnvironmentVariableA("TEST_ENCODER_HANG", "1");
    started_program::StartedProgram program("quillet.exe", "\"" + folder + "\"");
    ASSERT_TRUE(program.started());

    // An open handle keeps its process object alive, so the wait after the kill cannot hit another
    // process that got the same id.
    std::vector<HANDLE> encoders;
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    while (encoders.size() < 2 && GetTickCount64() < giveUp) {
        // Each round starts from nothing, so no child is counted twice and one that has ended
        // drops out.
        for (HANDLE open : encoders) CloseHandle(open);
        encoders.clear();
        // Data in both files shows that the encoders are at work, not merely created.
        if (FileSize(folder + "\\one.mp3") > 0 && FileSize(folder + "\\two.mp3") > 0)
            for (DWORD child : ChildrenOf(program.id()))
                if (HANDLE open = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child)) encoders.push_back(open);
        if (encoders.size() < 2) Sleep(50);
    }
    // The process list is taken before the assertion, so a failure can show it as name:id<parent.
    std::string seen;
    if (const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0); snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
            seen += std::string(entry.szExeFile) + ":" + std::to_string(entry.th32ProcessID) + "<" +
                    std::to_string(entry.th32ParentProcessID) + " ";
        CloseHandle(snapshot);
    }
    ASSERT_EQ(encoders.size(), 2u) << "both encoders run; quillet " << program.id() << " sizes "
                                   << FileSize(folder + "\\one.mp3") << " " << FileSize(folder + "\\two.mp3") << " "
                                   << seen;

    // TerminateProcess gives the program no chance to run shutdown code that could stop the
    // encoders.
    TerminateProcess(program.handle(), 1);
    for (HANDLE encoder : encoders) {
        const bool ended = WaitForSingleObject(encoder, 10000) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << "an encoder outlived its program";
        // A survivor is ended here, so a failed run leaves no encoder behind.
        if (!ended) TerminateProcess(encoder, 1);
        CloseHandle(encoder);
    }
    SetEnvironmentVariableA("TEST_ENCODER_HANG", nullptr);
    registry::DeleteSection(section);
}

}  // namespace
}  // namespace engine_test
