#pragma once
// The program's DDE channel: a server conversation on its own topic that
// receives execute macros (from the shell verb, second starts and the
// start-up), and a client that sends such macros.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

class DdeServer {
public:
    using ExecuteHandler = std::function<void(const std::vector<std::string>& lines)>;
    using CloseHandler = std::function<void()>;

    // Registers the service (compared without regard to letter case) and the topic.
    DdeServer(const std::string& service, const std::string& topic, ExecuteHandler onExecute, CloseHandler onClose);
    ~DdeServer();
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    bool registered() const;

    struct State;

private:
    State* state_;
};

// How long a client waits for each command when waitForEach is set, in
// milliseconds: in general, and when handing over to a known server window.
constexpr unsigned kDdeExecuteTimeout = 30000;
constexpr unsigned kDdeHandOverTimeout = 10 * 60 * 1000;

// Opens a client conversation, executes each command in order and closes it.
// waitForEach: each command is delivered after the previous one was accepted;
// otherwise the commands are posted without waiting for their completion.
// server: the server's window, when the caller knows it (a second start
// handing its arguments over to the running instance). The client is then
// patient with a server that is busy, walking a large folder, say: it retries
// the connection for as long as that window exists, and waits up to
// kDdeHandOverTimeout for each command to be carried out.
// False when no server answered (the commands are then not sent).
bool DdeExecute(const std::string& service, const std::string& topic, const std::vector<std::string>& commands,
                bool waitForEach, HWND server = nullptr);

// The text of an execute command's bytes as UTF-8, up to its end (a NUL).
// Unicode clients (the shell) send UTF-16; the system may also widen an
// 8-bit command in this process's code page (UTF-8 widened so is taken back
// to what was sent); bytes that cannot be UTF-16 (an odd count, no 16-bit
// NUL) are taken as 8-bit text: UTF-8 when they are valid UTF-8, otherwise
// the system's ANSI code page.
std::string DdeCommandText(std::string_view bytes);
