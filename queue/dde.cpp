#include "queue/dde.h"

#include "app/startup.h"
#include "utils/utf8.h"
#include "queue/dde_macro.h"

#include <windows.h>
#include <dde.h>
#include <ddeml.h>

#include <algorithm>
#include <utility>
#include <vector>

// The server speaks the DDE message protocol itself rather than through
// DDEML: a hidden top-level window answers WM_DDE_INITIATE, and each client
// gets a conversation window of its own. So the command's bytes arrive as the
// client sent them. (Wine's DDEML takes a UTF-16 command holding a character
// above U+00FF for 8-bit text and cuts it at its first zero byte, whichever
// form the server registers in; the shell sends its commands in UTF-16.)
// DDEML clients, ours included, talk to such a server as to any other.

struct DdeServer::State {
    std::wstring service;
    std::wstring topic;
    ExecuteHandler onExecute;
    CloseHandler onClose;
    HWND listener = nullptr;
    struct Conversation {
        HWND window;  // ours
        HWND client;
    };
    std::vector<Conversation> conversations;
    bool closing = false;             // set while the server is taken down: no more events

    bool Names(ATOM application, ATOM topicAsked) const;
    void Initiate(HWND client, ATOM application, ATOM topicAsked);
    void Execute(HWND conversation, HWND client, LPARAM commands);
    void Terminate(HWND conversation, HWND client);
};

namespace {

const wchar_t kListenerClass[] = L"DdeServerListener";
const wchar_t kConversationClass[] = L"DdeServerConversation";

DdeServer::State* StateOf(HWND window) {
    return reinterpret_cast<DdeServer::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

std::wstring AtomName(ATOM atom) {
    wchar_t name[256] = {};
    const UINT length = GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, length);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// Requests, pokes and advise loops are not served: each gets a negative
// acknowledgement naming its item, and the data of a poke or advise stays
// the client's to free.
void Refuse(HWND conversation, HWND client, UINT message, LPARAM lParam) {
    UINT_PTR low = 0, item = HIWORD(lParam);
    if (message == WM_DDE_ADVISE || message == WM_DDE_POKE) {
        UnpackDDElParam(message, lParam, &low, &item);
        FreeDDElParam(message, lParam);
    }
    const LPARAM ack = PackDDElParam(WM_DDE_ACK, 0, item);
    if (!PostMessageW(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(conversation), ack)) FreeDDElParam(WM_DDE_ACK, ack);
}

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DDE_INITIATE) {
        if (DdeServer::State* state = StateOf(window))
            state->Initiate(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ConversationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DdeServer::State* state = StateOf(window);
    const HWND client = reinterpret_cast<HWND>(wParam);
    switch (message) {
    case WM_DDE_EXECUTE:
        if (state) state->Execute(window, client, lParam);
        return 0;
    case WM_DDE_TERMINATE:
        if (state) state->Terminate(window, client);
        return 0;
    case WM_DDE_REQUEST:
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE:
    case WM_DDE_POKE:
        Refuse(window, client, message, lParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterWindowClasses() {
    static const bool registered = [] {
        WNDCLASSW listener{};
        listener.lpfnWndProc = ListenerProc;
        listener.hInstance = GetModuleHandleW(nullptr);
        listener.lpszClassName = kListenerClass;
        WNDCLASSW conversation = listener;
        conversation.lpfnWndProc = ConversationProc;
        conversation.lpszClassName = kConversationClass;
        return RegisterClassW(&listener) != 0 && RegisterClassW(&conversation) != 0;
    }();
    return registered;
}

// The bytes of an execute command's memory; the memory stays the client's.
std::string CommandBytes(HGLOBAL commands) {
    const void* data = commands ? GlobalLock(commands) : nullptr;
    if (!data) return {};
    const std::string bytes(static_cast<const char*>(data), GlobalSize(commands));
    GlobalUnlock(commands);
    return bytes;
}

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

constexpr DWORD kServerPollMs = 250;

// Connects, retrying while the given server window exists but cannot answer yet.
HCONV ConnectPatiently(DWORD instance, HSZ service, HSZ topic, HWND server) {
    for (;;) {
        if (HCONV conversation = DdeConnect(instance, service, topic, nullptr)) return conversation;
        if (!server || !IsWindow(server)) return nullptr;
        Sleep(kServerPollMs);
    }
}

}  // namespace

// The topic must be this one; the application may be left open (0).
bool DdeServer::State::Names(ATOM application, ATOM topicAsked) const {
    if (!topicAsked || !SameName(AtomName(topicAsked), topic)) return false;
    return !application || SameName(AtomName(application), service);
}

void DdeServer::State::Initiate(HWND client, ATOM application, ATOM topicAsked) {
    if (closing || !IsWindow(client) || !Names(application, topicAsked)) return;
    HWND conversation = CreateWindowW(kConversationClass, L"", WS_CHILD, 0, 0, 0, 0, listener, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    if (!conversation) return;
    SetWindowLongPtrW(conversation, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    conversations.push_back({conversation, client});
    // The reply carries atoms of its own, which the client deletes.
    SendMessageW(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(conversation),
                 MAKELPARAM(GlobalAddAtomW(service.c_str()), GlobalAddAtomW(topic.c_str())));
}

void DdeServer::State::Execute(HWND conversation, HWND client, LPARAM commands) {
    WORD status = 0;
    if (!closing) {
        const std::vector<std::string> lines =
            SplitMacroLines(DdeCommandText(CommandBytes(reinterpret_cast<HGLOBAL>(commands))));
        try {
            if (onExecute) onExecute(lines);
            status = 0x8000;  // fAck
        } catch (...) {
            // Nothing may unwind into the message loop of whoever dispatched this.
        }
    }
    // The acknowledgement hands the command's memory back to the client, which frees it.
    const LPARAM ack = ReuseDDElParam(commands, WM_DDE_EXECUTE, WM_DDE_ACK, status, static_cast<UINT_PTR>(commands));
    if (!PostMessageW(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(conversation), ack))
        FreeDDElParam(WM_DDE_ACK, ack);
}

void DdeServer::State::Terminate(HWND conversation, HWND client) {
    const auto found = std::find_if(conversations.begin(), conversations.end(),
                                    [&](const Conversation& c) { return c.window == conversation; });
    if (found == conversations.end()) return;
    conversations.erase(found);
    PostMessageW(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(conversation), 0);
    DestroyWindow(conversation);
    if (closing) return;
    try {
        if (onClose) onClose();
    } catch (...) {
    }
}

DdeServer::DdeServer(const std::string& service, const std::string& topic, ExecuteHandler onExecute,
                     CloseHandler onClose)
    : state_(new State) {
    state_->service = Widen(service);
    state_->topic = Widen(topic);
    state_->onExecute = std::move(onExecute);
    state_->onClose = std::move(onClose);
    if (service.empty() || topic.empty() || !RegisterWindowClasses()) return;
    // Top-level, so that the clients' broadcast initiate reaches it; never shown.
    state_->listener = CreateWindowExW(WS_EX_TOOLWINDOW, kListenerClass, state_->service.c_str(), WS_POPUP, 0, 0, 0,
                                       0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (state_->listener)
        SetWindowLongPtrW(state_->listener, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state_));
}

DdeServer::~DdeServer() {
    state_->closing = true;
    // Each client learns that its conversation is over.
    for (const State::Conversation& c : state_->conversations) {
        PostMessageW(c.client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(c.window), 0);
        SetWindowLongPtrW(c.window, GWLP_USERDATA, 0);
        DestroyWindow(c.window);
    }
    if (state_->listener) {
        SetWindowLongPtrW(state_->listener, GWLP_USERDATA, 0);
        DestroyWindow(state_->listener);
    }
    delete state_;
}

bool DdeServer::registered() const { return state_->listener != nullptr; }

std::string DdeCommandText(std::string_view bytes) {
    if (bytes.size() % 2 == 0) {
        std::wstring wide(bytes.size() / 2, L'\0');
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        const std::size_t end = wide.find(L'\0');
        if (end != std::wstring::npos) {
            const std::string text = Narrow(std::wstring_view(wide).substr(0, end));
            // UTF-8 that the system widened in this process's code page, as if it were ANSI, comes back whole.
            const std::optional<std::string> sent = ToCodePage(text, GetACP());
            return sent && *sent != text && IsValidUtf8(*sent) ? *sent : text;
        }
    }
    return Utf8OrAnsi(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
}

bool DdeExecute(const std::string& service, const std::string& topic, const std::vector<std::string>& commands,
                bool waitForEach, HWND server) {
    DWORD instance = 0;
    if (DdeInitializeW(&instance, ClientCallback, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0) !=
        DMLERR_NO_ERROR)
        return false;
    HSZ serviceName = DdeCreateStringHandleW(instance, Widen(service).c_str(), CP_WINUNICODE);
    HSZ topicName = DdeCreateStringHandleW(instance, Widen(topic).c_str(), CP_WINUNICODE);
    HCONV conversation =
        serviceName && topicName ? ConnectPatiently(instance, serviceName, topicName, server) : nullptr;
    if (conversation) {
        const DWORD timeout = !waitForEach ? TIMEOUT_ASYNC : server ? kDdeHandOverTimeout : kDdeExecuteTimeout;
        for (const std::string& command : commands) {
            DWORD result = 0;
            // The command travels as a zero-terminated 8-bit string, UTF-8. (The
            // system may widen it for a Unicode server in the server's code page:
            // DdeCommandText undoes that. Sent as UTF-16, a command with letters
            // of other scripts can be taken for 8-bit text and cut short.)
            DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(command.c_str())),
                                 static_cast<DWORD>(command.size() + 1), conversation, nullptr, 0, XTYP_EXECUTE,
                                 timeout, &result);
        }
        DdeDisconnect(conversation);
    }
    if (serviceName) DdeFreeStringHandle(instance, serviceName);
    if (topicName) DdeFreeStringHandle(instance, topicName);
    DdeUninitialize(instance);
    return conversation != nullptr;
}
