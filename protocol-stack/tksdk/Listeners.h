// The listener interfaces through which the messaging core reports to its
// caller (the object API), and the result codes those listeners receive.
//
// One-shot listeners hear exactly one result per call (a refused call's
// included, AnswerRefusal below): the entries take them as an Answer (a
// platform::SingleShot), which answers once and, when the request goes
// unanswered (its client is destroyed with it in flight), answers 100
// "channel was freed!" as it goes. A caller hands over either its own
// listener (a plain pointer: it keeps the listener alive until it has heard
// its result) or the listener itself (a std::unique_ptr: the core frees it
// after its result). Long-lived listeners (message, exception, environment)
// are installed on the client and stay until replaced; the core never owns
// them.
//
// Thread contract: listeners are called on the transport's thread for server
// answers and incoming messages, on the caller's thread for answers the core
// gives at once (refusals, "no channel"), and on the watchdog thread when a
// pull it started fails before reaching the transport. A listener must not
// block for long: incoming messages wait behind it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/SingleShot.h"
#include "protocol-stack/tksdk/CStorage.h"

class CMessageInfo;

// ---- Result codes ------------------------------------------------------------

namespace tk_code {
inline constexpr int kOk = 0;
inline constexpr int kChannelFreed = 100;       // "channel was freed!": no transport channel
inline constexpr int kSendTimeout = 102;        // "send timeout."
inline constexpr int kSocketDisconnect = 103;   // "socket disconnect."
inline constexpr int kAckTimeout = 900;         // "ack timeout"
inline constexpr int kSendFail = 901;           // "send fail"
inline constexpr int kNoPayload = 903;          // "no payload": a query answer without a usable payload
inline constexpr int kKicked = 1001;            // "server disconnect kick"
inline constexpr int kServerDisconnect = 1002;  // "server disconnect exception"
inline constexpr int kConnectFailed = 2003;     // "connect failed." / "server unavaliable"
inline constexpr int kNetUnavailable = 3001;    // connection lost or none for a send
inline constexpr int kPingError = 3006;         // "ping error."
// "answer too large": the messages missed meanwhile come in one answer over
// what the transport takes; it reconnects more and more slowly (said once).
inline constexpr int kAnswerTooLarge = 3007;
inline constexpr int kNoData = 4001;            // file transfer with no data
inline constexpr int kNoClient = 10000;         // the core client does not exist yet
inline constexpr int kStoreNotOpened = 10001;   // "连接通知": connected, the user's store cannot be opened
inline constexpr int kParameterError = 10002;   // "Parameter error!": missing or oversize argument
inline constexpr int kReconnected = 10004;      // "连接通知": the transport reconnected by itself
inline constexpr int kAcceptedPrivate = 21405;  // acknowledgement statuses that count as sent
inline constexpr int kAcceptedDiscussion = 22405;
inline constexpr int kAcceptedGroup = 23405;
inline constexpr int kNotMember = 21406;  // no longer a member of the group or discussion
inline constexpr int kNotMemberOther = 21407;

inline constexpr const char* kParameterErrorText = "Parameter error!";
inline constexpr const char* kConnectionNotice = "连接通知";

// True for the acknowledgement statuses that mean "sent".
inline bool isAcceptedAck(int status) {
    return status == kOk || status == kAcceptedPrivate || status == kAcceptedDiscussion || status == kAcceptedGroup;
}
}  // namespace tk_code

// ---- Listener interfaces -------------------------------------------------

class ConnectAckListener {
public:
    virtual ~ConnectAckListener() = default;
    // 0 and the user id on success; a refusal or failure code otherwise
    // (the user id may then be null).
    virtual void OnConnectAck(int code, const char* userId) = 0;
};

class ExceptionListener {
public:
    virtual ~ExceptionListener() = default;
    virtual void OnException(int code, const char* text) = 0;
};

class EnvironmentChangeNotifyListener {
public:
    virtual ~EnvironmentChangeNotifyListener() = default;
    // The core always passes (0, null).
    virtual void OnEnvironmentChanged(int code, const char* text) = 0;
};

class MessageListener {
public:
    virtual ~MessageListener() = default;
    // `record` belongs to the core and is valid only during the call; `left`
    // is the number of messages of the same batch still to come.
    virtual void OnReceived(CMessageInfo* record, int left) = 0;
};

class ImageListener {
public:
    virtual ~ImageListener() = default;
    virtual void OnProgress(int percent) = 0;
    virtual void OnComplete(int code, const char* text) = 0;
};

class UserInfoListener {
public:
    virtual ~UserInfoListener() = default;
    virtual void OnResponse(const char* userId, const char* name, const char* portraitUri) = 0;
    virtual void OnError(int code) = 0;
};

class BizAckListener {
public:
    virtual ~BizAckListener() = default;
    virtual void OnAck(int status, int value) = 0;
};

class PublishAckListener {
public:
    virtual ~PublishAckListener() = default;
    virtual void OnPublishAck(int status) = 0;
    // Asked for a message whose acknowledgement did not come in time, just
    // before OnPublishAck(900): who is to hear that acknowledgement should it
    // still come on the same connection (the message was sent after all; its
    // stored row is then sent too). That listener's OnPublishAck then gets the
    // accepted status (0, 21405, 22405 or 23405), once, on the transport's
    // thread; it is freed unheard when no acknowledgement comes. Null (the
    // default): nobody hears it.
    virtual std::unique_ptr<PublishAckListener> LateAckListener() { return nullptr; }
};

class PushSettingListener {
public:
    virtual ~PushSettingListener() = default;
    virtual void OnPushSetting(const char* startTime, int spanMinutes) = 0;
    virtual void OnError(int code) = 0;
};

class CreateDiscussionListener {
public:
    virtual ~CreateDiscussionListener() = default;
    virtual void OnCreated(const char* discussionId) = 0;
    virtual void OnError(int code) = 0;
};

class DiscussionInfoListener {
public:
    virtual ~DiscussionInfoListener() = default;
    virtual void OnDiscussionInfo(const CDiscussionRecord& discussion) = 0;
    virtual void OnError(int code) = 0;
};

class BlacklistInfoListener {
public:
    virtual ~BlacklistInfoListener() = default;
    // The user ids joined by "\n".
    virtual void OnBlacklistInfo(const char* userIds) = 0;
    virtual void OnError(int code) = 0;
};

// ---- Answers ---------------------------------------------------------------

// The one answer a one-shot listener is owed (see the top of this file).
template <class Listener>
using Answer = platform::SingleShot<Listener>;

// ---- Refusals --------------------------------------------------------------

// The one answer of a one-shot listener whose call an entry refused (10000
// no client, 10002 missing or unreadable argument): a refused call creates no
// command, so nothing else will ever answer the listener, and a caller that
// frees its listener on the answer would otherwise leak it. A null listener
// hears nothing.
inline void AnswerRefusal(ConnectAckListener* l, int code) {
    if (l) l->OnConnectAck(code, nullptr);
}
inline void AnswerRefusal(PublishAckListener* l, int code) {
    if (l) l->OnPublishAck(code);
}
inline void AnswerRefusal(BizAckListener* l, int code) {
    if (l) l->OnAck(code, 0);
}
inline void AnswerRefusal(ImageListener* l, int code) {
    if (l) l->OnComplete(code, code == tk_code::kParameterError ? tk_code::kParameterErrorText : "");
}
inline void AnswerRefusal(UserInfoListener* l, int code) {
    if (l) l->OnError(code);
}
inline void AnswerRefusal(PushSettingListener* l, int code) {
    if (l) l->OnError(code);
}
inline void AnswerRefusal(CreateDiscussionListener* l, int code) {
    if (l) l->OnError(code);
}
inline void AnswerRefusal(DiscussionInfoListener* l, int code) {
    if (l) l->OnError(code);
}
inline void AnswerRefusal(BlacklistInfoListener* l, int code) {
    if (l) l->OnError(code);
}
template <class Listener>
void AnswerRefusal(Answer<Listener>& answer, int code) {
    answer.answer([code](Listener& l) { AnswerRefusal(&l, code); });
}

// A one-shot listener whose request goes unanswered hears 100.
template <class Listener>
requires requires(Listener* l) {
    AnswerRefusal(l, tk_code::kChannelFreed);
}
struct platform::SingleShotClosing<Listener> {
    static void close(Listener& l) { AnswerRefusal(&l, tk_code::kChannelFreed); }
};
