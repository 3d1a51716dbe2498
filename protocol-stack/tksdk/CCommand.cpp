#include "protocol-stack/tksdk/CCommand.h"

#include <cctype>
#include <mutex>

#include "platform/ThreadSafety.h"
#include "protocol-stack/tksdk/Listeners.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/WireCodec.h"

CCommand::~CCommand() {
    if (tracked_) client_->UntrackCommand(this);
}

// A call into a command from outside (Launch's Encode, the transport's
// answer, the reaper): while it runs, the list does not free the command,
// even once it has retired. Releasing is the call's last touch of the
// command. A command the list never took is not counted (its maker frees it).
class CommandCall {
public:
    explicit CommandCall(CCommand* c) : c_(c->owned_.load(std::memory_order_relaxed) ? c : nullptr) {
        if (c_) c_->calls_.fetch_add(1, std::memory_order_relaxed);
    }
    ~CommandCall() {
        if (c_) c_->calls_.fetch_sub(1, std::memory_order_release);
    }
    CommandCall(const CommandCall&) = delete;
    CommandCall& operator=(const CommandCall&) = delete;

private:
    CCommand* c_;
};

int CCommand::Callme(const char* data, uint32_t length) {
    if (!data || length == 0 || length > static_cast<uint32_t>(INT32_MAX - 1)) return 0;
    payload_.assign(data, data + length);
    payload_.push_back('\0');
    payloadLength_ = static_cast<int32_t>(length);
    return 1;
}

void CCommand::Error(int code, const char* text) {
    CommandCall call(this);
    // A command in the transport's hands is completed by whoever takes it
    // off the client's list first: its answer here, or the reaper.
    if (tracked_) {
        if (!client_->UntrackCommand(this)) return;
        tracked_ = false;  // a later step may hand it over again
    }
    Finish(code, text);
}

void CCommand::Finish(int code, const char* text) {
    CommandCall call(this);
    // Off the client's list: taken by the answer (Error) or by the reaper.
    tracked_ = false;
    status_ = code;
    if (text) serverTime_ = ServerTimeMs(text);
    if (code == tk_code::kOk && !Decode()) status_ = tk_code::kNoPayload;
    Complete();
}

int64_t CCommand::ServerTimeMs(const char* text) {
    if (!text) return 0;
    // The leading decimal digits, bounded so that no overflow can happen.
    int64_t seconds = 0;
    for (int i = 0; i < 12 && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        seconds = seconds * 10 + (text[i] - '0');
    return seconds * 1000;
}

void CCommand::SetClient(TokaloClient* client) {
    if (!client || tracked_) return;
    client_ = client;
    channel_ = client->Channel();
    if (UsesUserId()) userId_ = client->CurrentUserId();
}

namespace {
// The commands started and not yet retired, and those retired and not yet
// freed, linked through the commands themselves. Never destroyed: a transfer
// may end while the process exits.
struct Started {
    platform::Mutex mutex;
    CCommand* head GUARDED_BY(mutex) = nullptr;
    std::size_t count GUARDED_BY(mutex) = 0;
    CCommand* retired GUARDED_BY(mutex) = nullptr;
};
Started& started() {
    static Started* list = new Started();
    return *list;
}
}  // namespace

// The list's operations on a command's links, under the list's lock.
struct StartedLinks {
    static void Push(CCommand*& head, CCommand* c) {
        c->startedPrev_ = nullptr;
        c->startedNext_ = head;
        if (head) head->startedPrev_ = c;
        head = c;
    }
    static void Remove(CCommand*& head, CCommand* c) {
        if (c->startedPrev_)
            c->startedPrev_->startedNext_ = c->startedNext_;
        else
            head = c->startedNext_;
        if (c->startedNext_) c->startedNext_->startedPrev_ = c->startedPrev_;
        c->startedPrev_ = c->startedNext_ = nullptr;
    }
    static void Link(Started& list, CCommand* c) REQUIRES(list.mutex) {
        c->started_ = true;
        c->owned_.store(true, std::memory_order_relaxed);
        Push(list.head, c);
        ++list.count;
    }
    // Moves a started command to the retired ones; false when it is not
    // started (never taken, or retired already).
    static bool MoveToRetired(Started& list, CCommand* c) REQUIRES(list.mutex) {
        if (!c->started_) return false;
        c->started_ = false;
        Remove(list.head, c);
        --list.count;
        c->retired_ = true;
        Push(list.retired, c);
        return true;
    }
    // Takes off the retired commands no call runs in any more; returns them
    // chained through their links, for freeing outside the lock.
    static CCommand* TakeFreeable(Started& list) REQUIRES(list.mutex) {
        CCommand* freeable = nullptr;
        for (CCommand* c = list.retired; c;) {
            CCommand* next = c->startedNext_;
            // Pairs with the release of the last call: what the call did to
            // the command happens before it is freed.
            if (c->calls_.load(std::memory_order_acquire) == 0) {
                Remove(list.retired, c);
                c->retired_ = false;
                c->startedNext_ = freeable;
                freeable = c;
            }
            c = next;
        }
        return freeable;
    }
    static void Free(CCommand* chain) {
        while (chain) {
            CCommand* next = chain->startedNext_;
            chain->startedNext_ = nullptr;
            // A message command's block is kept for the next one (its
            // operator delete).
            delete chain;
            chain = next;
        }
    }
    static bool IsTaken(const CCommand* c) { return c->started_ || c->retired_; }
};

void CCommand::Launch(std::unique_ptr<CCommand> command) {
    if (CCommand* c = Adopt(std::move(command))) {
        CommandCall call(c);
        c->Encode();
    }
}

CCommand* CCommand::Adopt(std::unique_ptr<CCommand> command) {
    CCommand* raw = command.release();
    if (!raw) return nullptr;
    Started& list = started();
    CCommand* freeable;
    {
        platform::MutexLock g(list.mutex);
        // Owned by the list from here (a command adopted twice stays once).
        if (!StartedLinks::IsTaken(raw)) StartedLinks::Link(list, raw);
        freeable = StartedLinks::TakeFreeable(list);
    }
    // Freed outside the lock: a listener answered as a command goes may
    // start another command.
    StartedLinks::Free(freeable);
    return raw;
}

std::size_t CCommand::StartedCount() {
    Started& list = started();
    platform::MutexLock g(list.mutex);
    return list.count;
}

void CCommand::FreeRetired() {
    Started& list = started();
    CCommand* freeable;
    {
        platform::MutexLock g(list.mutex);
        freeable = StartedLinks::TakeFreeable(list);
    }
    StartedLinks::Free(freeable);
}

void CCommand::Retire() {
    Started& list = started();
    platform::MutexLock g(list.mutex);
    StartedLinks::MoveToRetired(list, this);
}

uint64_t CCommand::HandOver() {
    // Last, under the client's lock: from here the command may be completed
    // (and retired) on another thread, so every field is set before.
    if (!client_ || tracked_) return 0;
    tracked_ = true;
    return client_->TrackCommand(this);
}

bool CCommand::DecodeAnswer(google::protobuf::MessageLite& answer) const {
    return decodeBody(answer, payload_.data(), static_cast<std::size_t>(payloadLength_));
}

bool CCommand::Prepare(const google::protobuf::MessageLite& body, std::string& bytes) {
    if (!encodeBody(body, bytes)) {
        Error(tk_code::kParameterError, tk_code::kParameterErrorText);
        return false;
    }
    if (!channel_) {
        // Nothing can answer a request that has no channel to go out on.
        Error(tk_code::kChannelFreed, "channel was freed!");
        return false;
    }
    return true;
}

void CCommand::Publish(std::string_view topic, const std::string& targetId, int qos, int flag,
                       const google::protobuf::MessageLite& body) {
    std::string bytes;
    if (!Prepare(body, bytes)) return;
    PublishEncoded(topic, targetId, qos, flag, bytes);
}

void CCommand::PublishEncoded(std::string_view topic, const std::string& targetId, int qos, int flag,
                              const std::string& bytes) {
    if (!channel_) {
        Error(tk_code::kChannelFreed, "channel was freed!");
        return;
    }
    // The command may have completed when the call returns (and, when no
    // call holds it, been freed): only the copies are used.
    TmtpChannelPtr channel = channel_;
    TokaloClient* client = client_;
    uint64_t ticket = HandOver();
    SendPublish(channel, std::string(topic), targetId, qos, flag, bytes.data(), static_cast<uint32_t>(bytes.size()),
                this);
    if (ticket) client->SendReturned(this, ticket);
}

void CCommand::Query(std::string_view topic, const std::string& targetId, int qos, int flag,
                     const google::protobuf::MessageLite& body) {
    std::string bytes;
    if (!Prepare(body, bytes)) return;
    TmtpChannelPtr channel = channel_;
    TokaloClient* client = client_;
    uint64_t ticket = HandOver();
    SendQuery(channel, std::string(topic), targetId, qos, flag, bytes.data(), static_cast<uint32_t>(bytes.size()),
              this);
    if (ticket) client->SendReturned(this, ticket);
}
