// The listener adapters of the object API: each implements one listener
// interface of the messaging core (protocol-stack/tksdk/Listeners.h), holds
// the caller's delegate, object or callbacks, and turns the core's answer
// (NUL-terminated texts, numbers, core records) into library objects and a
// delegate call or a callback.
//
// One-shot adapters are made by one TKIMClient method and handed over to one
// entry function as the request's Answer (Listeners.h): the core answers
// each exactly once (100 "channel was freed!" when the request goes
// unanswered) and frees it after its answer. An adapter whose answer starts a
// further request (connect, upload, discussion) hands that request an
// adapter of its own. The process-wide adapters (exception, receive,
// environment) live for the whole process.
//
// Thread contract: an adapter runs on the thread the core calls it on, never
// switches threads and holds no lock while calling out. A one-shot adapter is
// touched by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "messaging/lib/TKIMClient.h"
#include "platform/ThreadSafety.h"
#include "protocol-stack/tksdk/Listeners.h"

// ---- Connection --------------------------------------------------------------------

class TKConnectAckListener : public ConnectAckListener, public UserInfoListener {
public:
    TKConnectAckListener(std::shared_ptr<TKConnectDelegate> delegate, TKIMClient::CodeBlock completion)
        : delegate_(std::move(delegate)), completion_(std::move(completion)) {}
    void OnConnectAck(int code, const char* userId) override;
    void OnResponse(const char* userId, const char* name, const char* portraitUri) override;
    void OnError(int code) override;

private:
    void connected(const std::string& userId);
    std::shared_ptr<TKConnectDelegate> delegate_;
    TKIMClient::CodeBlock completion_;
    std::string userId_;
};

class TKExceptionListener : public ExceptionListener {
public:
    static TKExceptionListener& shared();
    void setDelegate(std::shared_ptr<TKConnectionStatusDelegate> delegate);
    void OnException(int code, const char* text) override;

private:
    platform::Mutex mutex_;
    std::shared_ptr<TKConnectionStatusDelegate> delegate_ GUARDED_BY(mutex_);
};

class TKEnvironmentChangeNotifyListener : public EnvironmentChangeNotifyListener {
public:
    static TKEnvironmentChangeNotifyListener& shared();
    void setCompletion(TKIMClient::EnvironmentBlock completion);
    void OnEnvironmentChanged(int code, const char* text) override;

private:
    platform::Mutex mutex_;
    TKIMClient::EnvironmentBlock completion_ GUARDED_BY(mutex_);
};

// ---- Messages ------------------------------------------------------------------------

class TKReceiveMessageListener : public MessageListener {
public:
    static TKReceiveMessageListener& shared();
    void setDelegate(std::weak_ptr<TKReceiveMessageDelegate> delegate, TKObject object);
    void OnReceived(CMessageInfo* record, int left) override;
    // The message a received record stands for.
    static std::shared_ptr<TKMessage> messageOfRecord(const CMessageInfo& record);

private:
    platform::Mutex mutex_;
    std::weak_ptr<TKReceiveMessageDelegate> delegate_ GUARDED_BY(mutex_);
    TKObject object_ GUARDED_BY(mutex_);
};

class TKSendMessageListener : public PublishAckListener {
public:
    TKSendMessageListener(std::shared_ptr<TKSendMessageDelegate> delegate, TKObject object)
        : delegate_(std::move(delegate)), object_(std::move(object)) {}
    void setMessage(std::shared_ptr<TKMessage> message) { message_ = std::move(message); }
    void OnPublishAck(int status) override;
    // The same delegate, object and message hear an acknowledgement that
    // comes after the send was reported failed with 900.
    std::unique_ptr<PublishAckListener> LateAckListener() override;

private:
    std::shared_ptr<TKSendMessageDelegate> delegate_;
    TKObject object_;
    std::shared_ptr<TKMessage> message_;
};

// ---- Media ------------------------------------------------------------------------------

class TKUploadFileListener : public ImageListener {
public:
    TKUploadFileListener(std::shared_ptr<TKSendMessageDelegate> delegate, std::shared_ptr<TKMessage> message,
                         TKObject object, uint64_t conversationType)
        : delegate_(std::move(delegate)),
          message_(std::move(message)),
          object_(std::move(object)),
          conversationType_(conversationType) {}
    void OnProgress(int percent) override;
    void OnComplete(int code, const char* text) override;

private:
    std::shared_ptr<TKSendMessageDelegate> delegate_;
    std::shared_ptr<TKMessage> message_;
    TKObject object_;
    uint64_t conversationType_;
};

class TKDownFileListener : public ImageListener {
public:
    TKDownFileListener(std::shared_ptr<TKDownloadMediaDelegate> delegate, TKObject object, int32_t mediaType)
        : delegate_(std::move(delegate)), object_(std::move(object)), mediaType_(mediaType) {}
    void OnProgress(int percent) override;
    void OnComplete(int code, const char* text) override;

private:
    std::shared_ptr<TKDownloadMediaDelegate> delegate_;
    TKObject object_;
    int32_t mediaType_;
};

// ---- Groups, chat rooms, discussions, blacklist, push settings, users ------------------

// The family of acknowledgement adapters: status 0 calls the success
// callback, any other status the error callback.
class TKPublishAckBlockListener : public PublishAckListener {
public:
    TKPublishAckBlockListener(TKIMClient::VoidBlock completion, TKIMClient::ErrorBlock error)
        : completion_(std::move(completion)), error_(std::move(error)) {}
    void OnPublishAck(int status) override;

private:
    TKIMClient::VoidBlock completion_;
    TKIMClient::ErrorBlock error_;
};

class TKGroupOperationListener : public TKPublishAckBlockListener {
    using TKPublishAckBlockListener::TKPublishAckBlockListener;
};
class TKChatRoomOperationListener : public TKPublishAckBlockListener {
    using TKPublishAckBlockListener::TKPublishAckBlockListener;
};
class TKBlackListOperationListener : public TKPublishAckBlockListener {
    using TKPublishAckBlockListener::TKPublishAckBlockListener;
};
class TKOperationAckListener : public TKPublishAckBlockListener {
    using TKPublishAckBlockListener::TKPublishAckBlockListener;
};
class TKPublishAckPushSettiongOperationListener : public TKPublishAckBlockListener {
    using TKPublishAckBlockListener::TKPublishAckBlockListener;
};

class TKDiscussionInfoListener : public DiscussionInfoListener {
public:
    TKDiscussionInfoListener(TKIMClient::DiscussionBlock completion, TKIMClient::ErrorBlock error)
        : completion_(std::move(completion)), error_(std::move(error)) {}
    TKDiscussionInfoListener(std::shared_ptr<TKGetDiscussionDelegate> delegate, TKObject object)
        : delegate_(std::move(delegate)), object_(std::move(object)) {}
    void OnDiscussionInfo(const CDiscussionRecord& discussion) override;
    void OnError(int code) override;
    static std::shared_ptr<TKDiscussion> discussionOfRecord(const CDiscussionRecord& record);

private:
    TKIMClient::DiscussionBlock completion_;
    TKIMClient::ErrorBlock error_;
    std::shared_ptr<TKGetDiscussionDelegate> delegate_;
    TKObject object_;
};

class TKCreateDiscussionListener : public CreateDiscussionListener {
public:
    TKCreateDiscussionListener(TKIMClient::DiscussionBlock completion, TKIMClient::ErrorBlock error)
        : completion_(std::move(completion)), error_(std::move(error)) {}
    TKCreateDiscussionListener(std::shared_ptr<TKCreateDiscussionDelegate> delegate, TKObject object)
        : delegate_(std::move(delegate)), object_(std::move(object)) {}
    void OnCreated(const char* discussionId) override;
    void OnError(int code) override;

private:
    TKIMClient::DiscussionBlock completion_;
    TKIMClient::ErrorBlock error_;
    std::shared_ptr<TKCreateDiscussionDelegate> delegate_;
    TKObject object_;
};

class TKOperateDiscussionListener : public PublishAckListener {
public:
    // `marker` "quit" reports success without reading the discussion again.
    TKOperateDiscussionListener(std::string discussionId, std::string marker, TKIMClient::DiscussionBlock completion,
                                TKIMClient::ErrorBlock error)
        : discussionId_(std::move(discussionId)),
          marker_(std::move(marker)),
          completion_(std::move(completion)),
          error_(std::move(error)) {}
    void OnPublishAck(int status) override;

private:
    std::string discussionId_;
    std::string marker_;
    TKIMClient::DiscussionBlock completion_;
    TKIMClient::ErrorBlock error_;
};

class TKSetInviteStatusListener : public PublishAckListener {
public:
    TKSetInviteStatusListener(std::string discussionId, TKIMClient::VoidBlock completion, TKIMClient::ErrorBlock error)
        : discussionId_(std::move(discussionId)), completion_(std::move(completion)), error_(std::move(error)) {}
    void OnPublishAck(int status) override;

private:
    std::string discussionId_;
    TKIMClient::VoidBlock completion_;
    TKIMClient::ErrorBlock error_;
};

// Push blocking: success(true) when pushes are on (the answered value is 0).
class TKStatusAckListener : public BizAckListener {
public:
    TKStatusAckListener(TKIMClient::StatusBlock completion, TKIMClient::ErrorBlock error)
        : completion_(std::move(completion)), error_(std::move(error)) {}
    void OnAck(int status, int value) override;

private:
    TKIMClient::StatusBlock completion_;
    TKIMClient::ErrorBlock error_;
};

class TKBlackListStatusListener : public BizAckListener {
public:
    TKBlackListStatusListener(std::function<void(int32_t)> completion, TKIMClient::ErrorBlock error)
        : completion_(std::move(completion)), error_(std::move(error)) {}
    void OnAck(int status, int value) override;

private:
    std::function<void(int32_t)> completion_;
    TKIMClient::ErrorBlock error_;
};

class TKBlacklistInfoListener : public BlacklistInfoListener {
public:
    using Completion = std::function<void(std::optional<std::vector<std::string>>)>;
    TKBlacklistInfoListener(Completion completion, TKIMClient::ErrorBlock error)
        : completion_(std::move(completion)), error_(std::move(error)) {}
    void OnBlacklistInfo(const char* userIds) override;
    void OnError(int code) override;

private:
    Completion completion_;
    TKIMClient::ErrorBlock error_;
};

class TKPushSettingOperationListener : public PushSettingListener {
public:
    using Completion = std::function<void(std::optional<std::string>, int32_t)>;
    TKPushSettingOperationListener(Completion completion, TKIMClient::ErrorBlock error)
        : completion_(std::move(completion)), error_(std::move(error)) {}
    void OnPushSetting(const char* startTime, int spanMinutes) override;
    void OnError(int code) override;

private:
    Completion completion_;
    TKIMClient::ErrorBlock error_;
};

class TKUserInfoOutputListener : public UserInfoListener {
public:
    TKUserInfoOutputListener(TKIMClient::UserInfoBlock completion, TKIMClient::ErrorBlock error)
        : completion_(std::move(completion)), error_(std::move(error)) {}
    TKUserInfoOutputListener(std::shared_ptr<TKGetUserInfoDelegate> delegate, TKObject object)
        : delegate_(std::move(delegate)), object_(std::move(object)) {}
    void OnResponse(const char* userId, const char* name, const char* portraitUri) override;
    // Code 0 tells nobody.
    void OnError(int code) override;

private:
    TKIMClient::UserInfoBlock completion_;
    TKIMClient::ErrorBlock error_;
    std::shared_ptr<TKGetUserInfoDelegate> delegate_;
    TKObject object_;
};

// ---- Shared by the send paths ---------------------------------------------------------

namespace tkdetail {
// A text the core hands the listeners, absent when the core gives none.
inline std::optional<std::string> optText(const char* t) {
    return t ? std::optional<std::string>(t) : std::nullopt;
}

// The body and object name of a content: the object name when the content's
// class has one; the body when the content gives one, or an empty body for the
// contents that have none by design (status, handshake, suspend).
struct EncodedContent {
    std::optional<std::string> objectName;
    std::optional<std::string> json;
    std::optional<std::string> pushText;
};
EncodedContent encodeContent(const TKMessageContent& content);

// Sends a stored (or unstored, id 0) message through the core with `listener`,
// which it takes over. A message without an object name or body cannot be
// sent: its stored row is marked failed (20) and the listener hears 10002; no
// client: 10000.
void sendThroughCore(const std::string& targetId, int32_t categoryId, const EncodedContent& encoded, int64_t messageId,
                     std::unique_ptr<TKSendMessageListener> listener);
}  // namespace tkdetail
