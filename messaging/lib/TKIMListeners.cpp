/*
 * Turns the core's asynchronous answers into calls on the client's delegates and blocks, and holds
 * the encoding and send helpers that the send paths share. A connect ack stores the user id,
 * prepares the image cache and asks for the profile with a second listener, which then reports the
 * connection. The exception, environment and receive listeners are single process-wide objects
 * whose delegate is set under a mutex and copied out before each call. Uploads end in
 * TKUploadFileListener, which sends the message through sendThroughCore, and that helper refuses
 * any record that encodeContent left without object name or body.
 */
#include "messaging/lib/TKIMListeners.h"

#include "messaging/lib/TKMessageMapper.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKStatusMessages.h"
#include "messaging/lib/TKUtilities.h"
#include "messaging/lib/detail/TKIMState.h"
#include "platform/AppHome.h"
#include "protocol-stack/tksdk/FileCommands.h"
#include "protocol-stack/tksdk/MessageCommands.h"
#include "protocol-stack/tksdk/TkEntries.h"
#include "protocol-stack/tksdk/TkSocialEntries.h"
#include "protocol-stack/tksdk/TokaloClient.h"

using tkdetail::imState;
using tkdetail::optText;

namespace {
std::string text(const char* t) {
    return t ? std::string(t) : std::string();
}
}  // namespace

// ---- Connection --------------------------------------------------------------------

void TKConnectAckListener::OnConnectAck(int code, const char* userId) {
    tkdetail::noteConnectResult(code);
    if (completion_) completion_(code);
    if (code != tk_code::kOk) {
        if (delegate_) {
            delegate_->responseConnectError(code == 3002 ? TKIMClient::kDiscoveryRefusedCode : code);
            imState().connected = false;
        }
        return;
    }
    userId_ = text(userId);
    {
        // Replaces the shared user info with an edited copy under the lock rather than changing it
        // in place; currentUserInfo must already be set, since it is dereferenced.
        platform::MutexLock g(imState().mutex);
        auto user = std::make_shared<TKUserInfo>(*imState().currentUserInfo);
        user->userId = userId_;
        imState().currentUserInfo = user;
    }
    std::string cache =
        TKUtilities::applicationDocumentsDirectory() + "/" + SafePathComponent(userId_) + "/TKImageCache";
    // Creates the per-user cache directory that uploadMediaFile writes into and excludes it from
    // backup.
    if (!platform::fs_util::exists(cache)) platform::fs_util::createDirectories(cache);
    TKUtilities::excludeBackupKeyForURL(cache);
    // The profile comes with an answer of its own; this one is over.
    auto profile = std::make_unique<TKConnectAckListener>(delegate_, nullptr);
    profile->userId_ = userId_;
    GetUserInfo(userId_.c_str(), Answer<UserInfoListener>(std::move(profile)), 0);
}

// Stores the profile's name and portrait for the stored user id, then reports the connection with
// the id from the answer, or the stored one when the answer has none.
void TKConnectAckListener::OnResponse(const char* userId, const char* name, const char* portraitUri) {
    tkdetail::setCurrentUser(userId_, optText(name), optText(portraitUri));
    connected(userId ? std::string(userId) : userId_);
}

void TKConnectAckListener::OnError(int code) {
    // The connection stands even when the user's profile could not be read:
    // the caller is told it is connected (with the profile left empty) rather
    // than left waiting for an answer that never comes.
    (void)code;
    connected(userId_);
}

void TKConnectAckListener::connected(const std::string& userId) {
    if (delegate_) {
        imState().connected = true;
        delegate_->responseConnectSuccess(userId);
    }
}

// Function-local static: one listener per process, built on first use.
TKExceptionListener& TKExceptionListener::shared() {
    static TKExceptionListener listener;
    return listener;
}

void TKExceptionListener::setDelegate(std::shared_ptr<TKConnectionStatusDelegate> delegate) {
    platform::MutexLock g(mutex_);
    delegate_ = std::move(delegate);
}

// Records every code; on an unavailable network or a ping error it also starts a reconnect whose
// result is only noted. The delegate is copied under the lock and called after the lock is
// released, so the callback can replace the delegate.
void TKExceptionListener::OnException(int code, const char* /*text*/) {
    imState().lastConnectionCode = code;
    if (code == tk_code::kNetUnavailable || code == tk_code::kPingError) {
        TKIMClient::sharedTKIMClient().reconnect([](int32_t result) { tkdetail::noteConnectResult(result); });
    }
    std::shared_ptr<TKConnectionStatusDelegate> delegate;
    {
        platform::MutexLock g(mutex_);
        delegate = delegate_;
    }
    if (delegate) delegate->responseConnectionStatus(TKIMClient::connectionStatusForCode(code));
}

TKEnvironmentChangeNotifyListener& TKEnvironmentChangeNotifyListener::shared() {
    static TKEnvironmentChangeNotifyListener listener;
    return listener;
}

void TKEnvironmentChangeNotifyListener::setCompletion(TKIMClient::EnvironmentBlock completion) {
    platform::MutexLock g(mutex_);
    completion_ = std::move(completion);
}

void TKEnvironmentChangeNotifyListener::OnEnvironmentChanged(int code, const char* t) {
    TKIMClient::EnvironmentBlock completion;
    {
        platform::MutexLock g(mutex_);
        completion = completion_;
    }
    if (completion) completion(code, optText(t));
}

// ---- Messages ------------------------------------------------------------------------

TKReceiveMessageListener& TKReceiveMessageListener::shared() {
    static TKReceiveMessageListener listener;
    return listener;
}

void TKReceiveMessageListener::setDelegate(std::weak_ptr<TKReceiveMessageDelegate> delegate, TKObject object) {
    platform::MutexLock g(mutex_);
    delegate_ = std::move(delegate);
    object_ = std::move(object);
}

// Copies the record field by field. Content with an object name is built by the mapper for that
// name; without one, a plain TKMessageContent decodes the raw data. Missing content data becomes
// an empty TKData.
std::shared_ptr<TKMessage> TKReceiveMessageListener::messageOfRecord(const CMessageInfo& record) {
    auto m = std::make_shared<TKMessage>();
    m->conversationType = static_cast<uint64_t>(record.categoryId);
    m->targetId = record.targetId.Text();
    m->messageId = record.messageId;
    m->messageDirection = record.received ? TKMessageDirectionReceive : TKMessageDirectionSend;
    m->senderUserId = record.senderId.Text();
    m->receivedStatus = static_cast<uint64_t>(record.receivedStatus);
    m->sentStatus = static_cast<uint64_t>(record.sentStatus);
    m->receivedTime = record.receivedTime;
    m->sentTime = record.sentTime;
    m->objectName = record.objectName.Text();
    TKData data = record.content.Data() ? TKData(record.content.Text()) : std::nullopt;
    if (record.objectName.Data()) {
        m->content = TKMessageMapper::sharedMapper().messageContentWithTypeIdentifier(m->objectName, data);
    } else {
        m->content = std::make_shared<TKMessageContent>();
        m->content->decodeWithData(data);
    }
    m->extra = record.extra.Text();
    return m;
}

// A null record is ignored. A discussion notification sets the server-fetch flag and refreshes
// that discussion before the delegate hears of the message. If the weakly held delegate is gone,
// the message is dropped.
void TKReceiveMessageListener::OnReceived(CMessageInfo* record, int left) {
    if (!record) return;
    std::shared_ptr<TKMessage> m = messageOfRecord(*record);
    const TKMessageContent* content = m->content.get();
    if (content && typeid(*content) == typeid(TKDiscussionNotification)) {
        imState().fetchDiscussionFromServer = true;
        TKIMClient::sharedTKIMClient().refreshDiscussion(m->targetId, nullptr, nullptr);
    }
    std::shared_ptr<TKReceiveMessageDelegate> delegate;
    TKObject object;
    {
        platform::MutexLock g(mutex_);
        delegate = delegate_.lock();
        object = object_;
    }
    if (delegate) delegate->responseOnReceived(m, left, object);
}

// An unavailable network also starts a reconnect whose result is ignored. The reported id is 0
// when no message was attached.
void TKSendMessageListener::OnPublishAck(int status) {
    if (status == tk_code::kNetUnavailable) TKIMClient::sharedTKIMClient().reconnect([](int32_t) {});
    if (delegate_) delegate_->responseSendMessageStatus(status, message_ ? message_->messageId : 0, object_);
}

// Copies the delegate, object and message into a fresh listener so that a later ack can still be
// reported; without a delegate there is nothing to report and null is returned.
std::unique_ptr<PublishAckListener> TKSendMessageListener::LateAckListener() {
    if (!delegate_) return nullptr;
    auto late = std::make_unique<TKSendMessageListener>(delegate_, object_);
    late->setMessage(message_);
    return late;
}

// ---- Media ------------------------------------------------------------------------------

void TKUploadFileListener::OnProgress(int percent) {
    // When a delegate is set, message_ is dereferenced, so it must be non-null.
    if (delegate_) delegate_->responseProgress(percent, message_->messageId, object_);
}

// On success the returned text becomes the image URL, the row's content is rewritten with it, and
// the message goes out under its existing id with a new send listener.
void TKUploadFileListener::OnComplete(int code, const char* t) {
    if (code != tk_code::kOk) {
        // The message will not be sent: its row must not stay "sending".
        SetSendStatus(message_->messageId, TKSentStatusFailed);
        message_->sentStatus = TKSentStatusFailed;
        if (delegate_) delegate_->responseError(code, message_->messageId, object_);
        return;
    }
    auto image = std::dynamic_pointer_cast<TKImageMessage>(message_->content);
    if (image) image->imageUrl = text(t);
    tkdetail::EncodedContent encoded = tkdetail::encodeContent(*message_->content);
    if (encoded.json) UpdateContent(message_->messageId, encoded.json->c_str());
    auto sender = std::make_unique<TKSendMessageListener>(delegate_, object_);
    sender->setMessage(message_);
    tkdetail::sendThroughCore(message_->targetId, static_cast<int32_t>(conversationType_), encoded, message_->messageId,
                              std::move(sender));
}

void TKDownFileListener::OnProgress(int percent) {
    if (delegate_) delegate_->responseProgress(percent, object_);
}

// With no delegate the outcome is dropped; success passes the returned text, while an error passes
// the code and object.
void TKDownFileListener::OnComplete(int code, const char* t) {
    if (delegate_) {
        if (code == tk_code::kOk)
            delegate_->responseSuccess(text(t));
        else
            delegate_->responseError(code, object_);
    }
}

// ---- Shared by the send paths ---------------------------------------------------------

namespace tkdetail {

namespace {
// True for status, handshake and suspend contents, subclasses included, since dynamic_cast is
// used.
bool bodilessByDesign(const TKMessageContent& content) {
    return dynamic_cast<const TKStatusMessage*>(&content) || dynamic_cast<const TKHandShakeMessage*>(&content) ||
           dynamic_cast<const TKSuspendMessage*>(&content);
}
}  // namespace

// A class without an object name, or one that does not adopt coding, yields only the push text.
// Otherwise an empty encode() leaves json unset unless the content is bodiless by design, and
// sendThroughCore then refuses the record with kParameterError.
EncodedContent encodeContent(const TKMessageContent& content) {
    EncodedContent out;
    const TKContentClass& klass = content.klass();
    if (klass.objectName && klass.adoptsCoding) {
        // The record names its class even when the content has no body (a
        // status, the handshake, a text without text); only the body may be
        // missing.
        out.objectName = klass.objectName;
        if (TKData body = content.encode()) out.json = *body;
        // A status (the call screen's probe), the handshake and the suspend
        // notice are bodiless by design: they go out with an empty body, so
        // that the service sees them and can answer (a refusal is 405).
        else if (bodilessByDesign(content))
            out.json = std::string();
    }
    out.pushText = content.pushContent;
    return out;
}

void sendThroughCore(const std::string& targetId, int32_t categoryId, const EncodedContent& encoded, int64_t messageId,
                     std::unique_ptr<TKSendMessageListener> listener) {
    // Missing parts mark the row failed and report a parameter error; a missing core reports
    // kNoClient and leaves the row status unchanged. Both answers reach the listener before this
    // function returns.
    if (!encoded.objectName || !encoded.json) {
        SetSendStatus(messageId, TKSentStatusFailed);
        listener->OnPublishAck(tk_code::kParameterError);
        return;
    }
    if (!TokaloClient::Instance()) {
        listener->OnPublishAck(tk_code::kNoClient);
        return;
    }
    SendMessage(targetId.c_str(), categoryId, 3, encoded.objectName->c_str(), encoded.json->c_str(),
                encoded.pushText ? encoded.pushText->c_str() : nullptr, messageId, std::move(listener));
}

}  // namespace tkdetail
