#include "queue/dde.h"

#include "app/startup.h"
#include "app/utf8.h"
#include "queue/dde_macro.h"

#include <windows.h>
#include <ddeml.h>

#include <algorithm>
#include <array>
#include <utility>

// Each server has a DDEML instance of its own. DDEML hands its callback no
// instance id, so every server gets one of a fixed set of callback functions,
// each bound to a slot that leads back to the server's state.

struct DdeServer::State {
    std::string service;
    std::string topic;
    ExecuteHandler onExecute;
    CloseHandler onClose;
    DWORD instance = 0;
    HSZ serviceName = nullptr;
    HSZ topicName = nullptr;
    bool registered = false;
    bool closing = false;  // set while the instance is shut down: no more events
    int slot = -1;

    HDDEDATA callback(UINT type, HCONV conversation, HSZ name1, HSZ name2, HDDEDATA data);
};

namespace {

constexpr int kSlotCount = 16;
std::array<DdeServer::State*, kSlotCount> slots{};

template <int Slot>
HDDEDATA CALLBACK SlotCallback(UINT type, UINT, HCONV conversation, HSZ name1, HSZ name2, HDDEDATA data, ULONG_PTR,
                               ULONG_PTR) {
    DdeServer::State* state = slots[Slot];
    if (!state) return nullptr;
    return state->callback(type, conversation, name1, name2, data);
}

template <std::size_t... Index>
constexpr std::array<PFNCALLBACK, sizeof...(Index)> MakeCallbacks(std::index_sequence<Index...>) {
    return {&SlotCallback<static_cast<int>(Index)>...};
}

constexpr std::array<PFNCALLBACK, kSlotCount> callbacks = MakeCallbacks(std::make_index_sequence<kSlotCount>());

// The text of a data handle, up to its first NUL, as UTF-8.
std::string DataText(HDDEDATA data) {
    if (!data) return {};
    const DWORD size = DdeGetData(data, nullptr, 0, 0);
    if (size == 0) return {};
    std::string bytes(size, '\0');
    const DWORD got = DdeGetData(data, reinterpret_cast<LPBYTE>(bytes.data()), size, 0);
    bytes.resize(got);
    return DdeCommandText(bytes);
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

HDDEDATA DdeServer::State::callback(UINT type, HCONV, HSZ name1, HSZ name2, HDDEDATA data) {
    if (closing) return nullptr;
    switch (type) {
    case XTYP_CONNECT:
        // name1: the topic asked for; name2: the service.
        if (DdeCmpStringHandles(name1, topicName) != 0) return nullptr;
        if (name2 && DdeCmpStringHandles(name2, serviceName) != 0) return nullptr;
        return reinterpret_cast<HDDEDATA>(TRUE);
    case XTYP_EXECUTE: {
        if (DdeCmpStringHandles(name1, topicName) != 0) return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        const std::vector<std::string> lines = SplitMacroLines(DataText(data));
        try {
            if (onExecute) onExecute(lines);
        } catch (...) {
            // Nothing may unwind into the system's DDE code.
            return reinterpret_cast<HDDEDATA>(DDE_FNOTPROCESSED);
        }
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    case XTYP_DISCONNECT:
        try {
            if (onClose) onClose();
        } catch (...) {
        }
        return nullptr;
    default:
        return nullptr;
    }
}

DdeServer::DdeServer(const std::string& service, const std::string& topic, ExecuteHandler onExecute,
                     CloseHandler onClose)
    : state_(new State) {
    state_->service = service;
    state_->topic = topic;
    state_->onExecute = std::move(onExecute);
    state_->onClose = std::move(onClose);
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (!slots[static_cast<std::size_t>(slot)]) {
            state_->slot = slot;
            break;
        }
    if (state_->slot < 0 || service.empty() || topic.empty()) return;
    slots[static_cast<std::size_t>(state_->slot)] = state_;

    const DWORD filters = APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_POKES | CBF_FAIL_REQUESTS |
                          CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS;
    if (DdeInitializeW(&state_->instance, callbacks[static_cast<std::size_t>(state_->slot)], filters, 0) !=
        DMLERR_NO_ERROR) {
        state_->instance = 0;
        return;
    }
    state_->serviceName = DdeCreateStringHandleW(state_->instance, Widen(service).c_str(), CP_WINUNICODE);
    state_->topicName = DdeCreateStringHandleW(state_->instance, Widen(topic).c_str(), CP_WINUNICODE);
    if (state_->serviceName && state_->topicName)
        state_->registered = DdeNameService(state_->instance, state_->serviceName, nullptr, DNS_REGISTER) != nullptr;
}

DdeServer::~DdeServer() {
    state_->closing = true;
    if (state_->instance) {
        if (state_->registered) DdeNameService(state_->instance, state_->serviceName, nullptr, DNS_UNREGISTER);
        if (state_->serviceName) DdeFreeStringHandle(state_->instance, state_->serviceName);
        if (state_->topicName) DdeFreeStringHandle(state_->instance, state_->topicName);
        DdeUninitialize(state_->instance);
    }
    if (state_->slot >= 0 && slots[static_cast<std::size_t>(state_->slot)] == state_)
        slots[static_cast<std::size_t>(state_->slot)] = nullptr;
    delete state_;
}

bool DdeServer::registered() const { return state_->registered; }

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
