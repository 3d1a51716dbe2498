#include "protocol-stack/tksdk/MessageCommands.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <vector>

#include "protocol-stack/Sockets/TmtpPacket.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/Topics.h"
#include "protocol-stack/tksdk/WireCodec.h"

namespace sdk = com::tokalo::sdk;

// ---- Sending ---------------------------------------------------------------

MessagePublishTopic::MessagePublishTopic(int32_t categoryId, int32_t transferType) {
    const char* base = "ppMsg";
    switch (categoryId) {
        case TK_DISCUSSION:
            base = "pdMsg";
            break;
        case TK_GROUP:
            base = "pgMsg";
            break;
        case TK_CHATROOM:
            base = "chatMsg";
            break;
        case TK_RECEPTION:
            base = "pcMsg";
            break;
        default:
            break;
    }
    topic = base;
    qos = 1;
    if (categoryId == TK_CHATROOM) return;
    if (transferType == 1) {
        topic += "S";
        qos = 0;
    } else if (transferType == 2) {
        topic += "N";
    } else {
        topic += "P";
    }
}

CMessageArgs::CMessageArgs(std::string targetId, int32_t categoryId, int32_t transferType, std::string objectName,
                           std::string content, std::string pushData, int64_t messageId, int32_t operateBits,
                           Answer<PublishAckListener> listener)
    : targetId(std::move(targetId)),
      categoryId(categoryId),
      qos(1),
      objectName(std::move(objectName)),
      content(std::move(content)),
      pushData(std::move(pushData)),
      messageId(messageId),
      operateBits(operateBits),
      listener(std::move(listener)) {
    MessagePublishTopic t(categoryId, transferType);
    topic = t.topic;
    qos = t.qos;
}

void CMessageCommand::SetArgs(std::unique_ptr<CMessageArgs> args) {
    if (args) SetArgs(std::move(*args));
}

void CMessageCommand::SetArgs(CMessageArgs&& args) {
    targetId_ = std::move(args.targetId);
    categoryId_ = args.categoryId;
    topic_ = std::move(args.topic);
    qos_ = args.qos;
    bodyFits_ = encodeUpStreamMessage(args.operateBits, args.objectName, args.content, args.pushData, body_);
    messageId_ = args.messageId;
    listener_ = std::move(args.listener);
}

void CMessageCommand::SetArgs(const std::string& targetId, int32_t categoryId, int32_t transferType,
                              const std::string& objectName, const std::string& content, const std::string& pushData,
                              int64_t messageId, int32_t operateBits, Answer<PublishAckListener> listener) {
    MessagePublishTopic t(categoryId, transferType);
    targetId_ = targetId;
    categoryId_ = categoryId;
    topic_ = std::move(t.topic);
    qos_ = t.qos;
    // The texts are copied once, into the encoded request.
    bodyFits_ = encodeUpStreamMessage(operateBits, objectName, content, pushData, body_);
    messageId_ = messageId;
    listener_ = std::move(listener);
}

void CMessageCommand::Encode() {
    if (!bodyFits_) {
        Error(tk_code::kParameterError, tk_code::kParameterErrorText);
        return;
    }
    // Sent once (nothing re-encodes a message); the bytes leave the command,
    // which may have completed when the send returns, and are freed on this
    // thread.
    std::string body = std::move(body_);
    PublishEncoded(topic_, targetId_, qos_, 0, body);
}

namespace {
// The kept block of a freed message command, or null. Under the address
// sanitizer every command has a block of its own, so that a use after free
// is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepSpare = false;
#elif defined(__has_feature)
constexpr bool kKeepSpare = !__has_feature(address_sanitizer);
#else
constexpr bool kKeepSpare = true;
#endif
std::atomic<void*> gSpareMessageCommand{nullptr};
}  // namespace

void* CMessageCommand::operator new(std::size_t size) {
    if (kKeepSpare && size == sizeof(CMessageCommand)) {
        if (void* spare = gSpareMessageCommand.exchange(nullptr, std::memory_order_acquire)) return spare;
    }
    return ::operator new(size);
}

void CMessageCommand::operator delete(void* block, std::size_t size) noexcept {
    if (!block) return;
    void* none = nullptr;
    if (kKeepSpare && size == sizeof(CMessageCommand) &&
        gSpareMessageCommand.compare_exchange_strong(none, block, std::memory_order_release, std::memory_order_relaxed))
        return;
    ::operator delete(block);
}

void CMessageCommand::Complete() {
    int status = Status();
    int64_t t = 0;
    if (tk_code::isAcceptedAck(status)) t = ServerTime() != 0 ? ServerTime() : NowMs();
    if (client_) {
        CStorage& store = client_->Store();
        // A closed store takes no result (and says so): no separate check.
        if (messageId_ >= 1) store.SetSendResult(messageId_, t);
        if ((status == tk_code::kNotMember || status == tk_code::kNotMemberOther) && store.IsOpen())
            store.RemoveOwnMembership(targetId_, categoryId_);
    }
    listener_.answer(&PublishAckListener::OnPublishAck, status);
    Retire();
}

std::unique_ptr<ICallback> CMessageCommand::LateAcknowledgement() {
    // Nothing to mend without a stored row or a listener to tell. The
    // listener has not answered yet (its 900 follows on this thread).
    PublishAckListener* listener = listener_.target();
    if (messageId_ < 1 && !listener) return nullptr;
    return std::make_unique<CLateMessageAck>(messageId_, listener ? listener->LateAckListener() : nullptr);
}

void CLateMessageAck::Error(int code, const char* text) {
    if (!tk_code::isAcceptedAck(code)) return;
    TkLog(42, "late ack messageId[%lld] status[%d]\n", static_cast<long long>(messageId_), code);
    const int64_t serverTime = CCommand::ServerTimeMs(text);
    if (messageId_ >= 1) CStorage::GetInstance().SetSendResult(messageId_, serverTime != 0 ? serverTime : NowMs());
    if (listener_) listener_->OnPublishAck(code);
}

// ---- Message pull ------------------------------------------------------------

void CSyncMessageCommand::Encode() {
    int64_t s = client_ ? client_->StoredSyncTime() : 0;
    TkLog(41, "Pull syncTime[%lld] \n", static_cast<long long>(s));
    sdk::SyncRequestMsg body;
    body.set_synctime(s);
    body.set_flag(false);
    Query(topics::kPullMsg.name, "", topics::kPullMsg.qos, 1, body);
}

bool PulledAnswer::Read(const char* data, std::size_t length) {
    bytes = length;
    answer = std::make_unique<sdk::DownStreamMessages>();
    usable.clear();
    read = false;
    if (!decodeBody(*answer, data, length)) {
        answer->Clear();
        if (length > static_cast<std::size_t>(INT32_MAX) ||
            !answer->ParsePartialFromArray(data, static_cast<int>(length)) || !answer->has_synctime())
            return false;
    }
    for (const sdk::DownStreamMessage& m : answer->list())
        if (m.IsInitialized()) usable.push_back(&m);
    read = true;
    return true;
}

void PulledAnswer::Release() {
    usable = {};
    answer.reset();
    // The allocator keeps a large answer's freed messages in the transport
    // thread's arena: they go back to the system, so the process holds what
    // it uses while the messages wait for their delivery.
    if (bytes >= kTmtpMaxBodyLength) malloc_trim(0);
    bytes = 0;
}

int CSyncMessageCommand::Callme(const char* data, uint32_t length) {
    if (!data || length == 0) return 0;
    pulled_.Read(data, length);
    return 1;
}

bool CSyncMessageCommand::Decode() {
    if (!client_) return false;
    if (!pulled_.read) {
        TkLog(42, "pullMsg answer does not parse\n");
        return false;
    }
    const sdk::DownStreamMessages& answer = *pulled_.answer;
    const std::vector<const sdk::DownStreamMessage*>& usable = pulled_.usable;
    TkLog(43, "syncTime[%lld] DownStreamMessages size %d\n", static_cast<long long>(answer.synctime()),
          answer.list_size());
    // The messages go into the store in a few transactions, the sync time
    // with the last; they reach the listener afterwards, 10 ms apart
    // (`TokaloClient::DeliverMessages`: the pacing never holds the
    // transport's thread).
    TokaloClient::ReceivedBatch kept;
    int64_t firstFailed = client_->StorePulledMessages(usable, answer.synctime(), nullptr, kept);
    const int64_t syncTimeOfAnswer = answer.synctime();
    // The answer is in the store: it goes now, not when the retired command
    // is freed (the next command's start, or the watchdog's next turn).
    pulled_.Release();
    const bool allStored = firstFailed == INT64_MAX;
    if (!allStored) {
        // The sync time moves only past messages that were stored: when the
        // store refused one, it stops just before the earliest of them, so
        // the next pull asks for it again (the duplicate check keeps the
        // others single).
        int64_t syncTime = std::min(syncTimeOfAnswer, firstFailed - 1);
        TkLog(44, "pullMsg: messages from %lld on not stored; sync time kept at %lld\n",
              static_cast<long long>(firstFailed), static_cast<long long>(syncTime));
        CStorage& store = client_->Store();
        if (store.IsOpen()) store.SetSyncTime(syncTime);
    }
    client_->EndSync(allStored);
    ended_ = true;
    client_->DeliverMessages(std::move(kept), nullptr);
    // A store failure ends the pull as a failure, not as a success.
    return allStored;
}

void CSyncMessageCommand::Complete() {
    TokaloClient* client = client_;
    int status = Status();
    const bool ended = ended_;
    Retire();
    if (!client) return;
    if (status == tk_code::kAckTimeout && client->IsConnected()) {
        client->StartSync(true);
        return;
    }
    // Whatever went wrong, the pull is over: the next notice may start one.
    if (!ended) client->EndSync(false);
    client->ResumePendingSync();
}

// ---- Chat-room pull ------------------------------------------------------------

void CChatMessageCommand::SetArgs(std::unique_ptr<CChatMessageArgs> args) {
    if (!args) return;
    time_ = args->time;
    chatRoomId_ = std::move(args->chatRoomId);
    count_ = args->count;
}

void CChatMessageCommand::Encode() {
    TkLog(50, "CChatMessageCommand:%p Encode\n", static_cast<void*>(this));
    if (client_) client_->AddChatCommand(this);
    sdk::ChrmPullMsg body;
    body.set_time(time_);
    body.set_count(count_);
    TkLog(51, "Send chrmPull time:%lld count:%d\n", static_cast<long long>(time_), count_);
    Query(topics::kChrmPull.name, chatRoomId_, topics::kChrmPull.qos, 1, body);
}

int CChatMessageCommand::Callme(const char* data, uint32_t length) {
    if (!data || length == 0) return 0;
    pulled_.Read(data, length);
    return 1;
}

bool CChatMessageCommand::Decode() {
    TkLog(53, "CChatMessageCommand:%p Decode\n", static_cast<void*>(this));
    if (!client_) return false;
    if (client_->ChatRoomId().empty() || Canceled()) return true;
    std::lock_guard<TkMutex> hold(client_->ClientMutex());
    if (!pulled_.read) return false;
    const std::vector<const sdk::DownStreamMessage*>& usable = pulled_.usable;
    TkLog(54, "chrmPull DownStreamMessages result:%d\n", pulled_.answer->list_size());
    for (std::size_t i = 0; i < usable.size(); ++i)
        TkLog(52, "DownStreamMessages[%d] time:%lld\n", static_cast<int>(i),
              static_cast<long long>(usable[i]->sendtime()));
    TokaloClient::ReceivedBatch kept;
    client_->StorePulledMessages(usable, 0, canceled_.get(), kept);
    pulled_.Release();
    client_->DeliverMessages(std::move(kept), canceled_);
    return true;
}

void CChatMessageCommand::Complete() {
    if (client_) client_->CancelChatCommand(this);
    Retire();
}
