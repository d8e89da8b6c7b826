// The test set-up itself: the executables lie where TEST_BIN_DIR says, the
// test encoder reads both encoder command lines and obeys its environment
// variables, and the lame.exe that ships beside quillet turns a WAV file into
// an MP3, whatever script its name is in. Other tests rely on all of this.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBinDir = TEST_BIN_DIR;

std::string tool(const char* name) { return kBinDir + "\\" + name; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A temporary folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() / (std::string("smoke-") + std::to_string(GetCurrentProcessId()) + "-" +
                                         std::to_string(GetTickCount64()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 16-bit stereo 44.1 kHz WAV file holding `frames` frames of a rising tone.
std::string wavFile(uint32_t frames) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string data;
  for (uint32_t i = 0; i < frames; ++i) {
    int16_t sample = static_cast<int16_t>(((i * (1 + i / 4410)) % 200) * 100 - 10000);
    data += u16(sample) + u16(sample);
  }
  return std::string("RIFF") + u32(36 + data.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(2) +
         u32(44100) + u32(44100 * 4) + u16(4) + u16(16) + "data" + u32(data.size()) + data;
}

// A started process; one still running at the end of a test is terminated.
struct Started {
  HANDLE process = nullptr;
  ~Started() {
    if (!process) return;
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process, 9);
      WaitForSingleObject(process, INFINITE);
    }
    CloseHandle(process);
  }
};

void start(const std::string& commandLine, Started& started) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = commandLine;
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &si, &pi))
      << commandLine << " (error " << GetLastError() << ")";
  CloseHandle(pi.hThread);
  started.process = pi.hProcess;
}

// Runs a command line to its end and returns the exit code.
DWORD run(const std::string& commandLine) {
  Started started;
  start(commandLine, started);
  if (!started.process) return 0xDEAD;
  WaitForSingleObject(started.process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(started.process, &code);
  return code;
}

// The same with a wide command line, as the programs start their encoders.
DWORD runWide(std::wstring commandLine) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &si, &pi))
    return 0xDEAD;
  Started started;
  started.process = pi.hProcess;
  CloseHandle(pi.hThread);
  WaitForSingleObject(started.process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(started.process, &code);
  return code;
}

// Sets the test encoder's environment variables for one test; children inherit them.
class TestEncoderEnvironment : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void set(const char* name, const std::string& value) {
    SetEnvironmentVariableA(name, value.c_str());
  }

 private:
  static void clear() {
    for (const char* name : {"TEST_ENCODER_LOG", "TEST_ENCODER_EXIT", "TEST_ENCODER_STEPS",
                             "TEST_ENCODER_STEP_MS", "TEST_ENCODER_HANG"})
      SetEnvironmentVariableA(name, nullptr);
  }
};

TEST(TestBinDir, HoldsTheTestProgramTheProgramsAndTheTools) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  EXPECT_EQ(fs::path(self).parent_path(), fs::path(kBinDir));
  for (const char* name : {"fendrel.exe", "quillet.exe", "test_encoder.exe", "lame.exe"})
    EXPECT_TRUE(fs::is_regular_file(tool(name))) << name << " is not in " << kBinDir;
}

struct EncodeCase {
  const char* name;
  const char* switches;  // before the input file; OUTDIR stands for -OUTDIR="<folder>\out"
  bool namesOutput;      // the output file follows the input file
  const char* output;    // relative to the temporary folder
  int bitrate;
  bool deletesInput;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class TestEncoderCommandLine : public TestEncoderEnvironment,
                               public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(TestEncoderCommandLine, WritesTheOutputOfTheBitrateAndLogsTheCommandLine) {
  const EncodeCase& c = GetParam();
  TempFolder dir;
  fs::create_directories(dir / "out");
  const std::string input = dir / "in.wav";
  writeFile(input, std::string(1411 * 100, 'x'));
  set("TEST_ENCODER_LOG", dir / "log.txt");
  set("TEST_ENCODER_STEP_MS", "0");
  std::string switches = c.switches;
  size_t outdir = switches.find("OUTDIR");
  if (outdir != std::string::npos) switches.replace(outdir, 6, std::string("-OUTDIR=") + quoted(dir / "out"));

  std::string commandLine = quoted(tool("test_encoder.exe")) + " " + switches + " " + quoted(input);
  if (c.namesOutput) commandLine += std::string(" ") + quoted(dir / c.output);
  ASSERT_EQ(run(commandLine), 0u);

  EXPECT_EQ(fs::file_size(dir / c.output), 100u * c.bitrate);
  EXPECT_EQ(fs::exists(input), !c.deletesInput);
  EXPECT_EQ(readFile(dir / "log.txt"), commandLine + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    BothStyles, TestEncoderCommandLine,
    ::testing::Values(
        EncodeCase{"LameWithOutput", "-p -o -c -h -b 192 -m s --tt \"A - B\"", true, "named.mp3", 192, false},
        EncodeCase{"LameDefaultsTo128AndTheInputName", "-f -d -k -t -V 2", false, "in.mp3", 128, false},
        EncodeCase{"BladeEncBesideTheInput", "-QUIT -CRC -256 -PRIO=Normal", false, "in.mp3", 256, false},
        EncodeCase{"BladeEncInOutDirDeletingTheInput", "-QUIT -MONO -DELETE -64 -PRIO=Lowest OUTDIR", false,
                   "out\\in.mp3", 64, true}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST_F(TestEncoderEnvironment, ExitCodeComesFromTheEnvironmentAndAFailedRunKeepsItsInput) {
  TempFolder dir;
  const std::string input = dir / "in.wav";
  writeFile(input, std::string(1411, 'x'));
  set("TEST_ENCODER_EXIT", "3");
  set("TEST_ENCODER_STEPS", "3");
  set("TEST_ENCODER_STEP_MS", "0");
  EXPECT_EQ(run(quoted(tool("test_encoder.exe")) + " -QUIT -DELETE -128 -PRIO=High " + quoted(input)), 3u);
  EXPECT_TRUE(fs::exists(input));
  EXPECT_EQ(fs::file_size(dir / "in.mp3"), 128u);
}

TEST_F(TestEncoderEnvironment, MissingInputFailsWithoutOutput) {
  TempFolder dir;
  EXPECT_EQ(run(quoted(tool("test_encoder.exe")) + " -b 128 " + quoted(dir / "none.wav") + " " +
                quoted(dir / "none.mp3")),
            1u);
  EXPECT_FALSE(fs::exists(dir / "none.mp3"));
}

TEST_F(TestEncoderEnvironment, HangingRunWritesItsFirstStepAndWaitsUntilTerminated) {
  TempFolder dir;
  const std::string input = dir / "in.wav";
  writeFile(input, std::string(1411 * 40, 'x'));
  set("TEST_ENCODER_HANG", "1");
  set("TEST_ENCODER_STEP_MS", "0");
  Started encoder;
  start(quoted(tool("test_encoder.exe")) + " -b 128 " + quoted(input) + " " + quoted(dir / "out.mp3"),
        encoder);
  ASSERT_TRUE(encoder.process);
  // The first of four steps: a quarter of 40 * 128 bytes.
  std::error_code error;
  for (int polls = 0; fs::file_size(dir / "out.mp3", error) != 1280u; ++polls) {
    ASSERT_LT(polls, 3000) << "the first step was never written";
    ASSERT_EQ(WaitForSingleObject(encoder.process, 10), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the encoder ended instead of hanging";
  }
  EXPECT_EQ(WaitForSingleObject(encoder.process, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(fs::file_size(dir / "out.mp3"), 1280u) << "it went on writing";
}

TEST(Lame, EncodesAWavFileOfANameInAnyScriptAndReturnsItsExitCode) {
  TempFolder dir;
  // "Сказка 雨 🎵": Cyrillic, a CJK character and one outside the BMP.
  const std::wstring stem = L"\u0421\u043a\u0430\u0437\u043a\u0430 \u96e8 \U0001F3B5";
  const fs::path input = fs::path(dir.str()) / (stem + L".wav");
  const fs::path output = fs::path(dir.str()) / (stem + L".mp3");
  std::ofstream(input, std::ios::binary) << wavFile(44100);
  const std::wstring lame = L"\"" + fs::path(tool("lame.exe")).wstring() + L"\"";

  ASSERT_EQ(runWide(lame + L" --silent -b 96 --tt \"C:\\not a path\" \"" + input.wstring() + L"\" \"" +
                    output.wstring() + L"\""),
            0u);
  std::ifstream in(output, std::ios::binary);
  const std::string mp3(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(mp3.size(), 4000u);  // one second at 96 kbps: about 12000 bytes
  // The title tag (ID3v2, its size in 7-bit bytes) comes first, then the MPEG frames.
  size_t frame = 0;
  if (mp3.compare(0, 3, "ID3") == 0) {
    for (int i = 6; i < 10; ++i) frame = frame * 128 + (static_cast<unsigned char>(mp3[i]) & 0x7F);
    frame += 10;
  }
  ASSERT_LT(frame + 1, mp3.size());
  EXPECT_EQ(static_cast<unsigned char>(mp3[frame]), 0xFF) << "no MPEG frame at " << frame;
  EXPECT_EQ(static_cast<unsigned char>(mp3[frame + 1]) & 0xE0, 0xE0) << "no MPEG frame at " << frame;
  EXPECT_NE(mp3.find("C:\\not a path"), std::string::npos) << "the title did not reach lame unchanged";

  EXPECT_NE(run(quoted(tool("lame.exe")) + " --silent " + quoted(dir / "missing.wav") + " " +
                quoted(dir / "missing.mp3")),
            0u);
}

}  // namespace
