// The chat's sender: building and sending each kind of content, resending a
// failed message, and the library's results told to the rows.
#include "messaging/kit/TKChatMessageSender.h"

#include <any>
#include <map>
#include <utility>

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKMessageCell.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/MainThreadRelease.h"

using namespace platform;

// The library's send results, carried to the sender. It holds the sender
// weakly: a result for a sender that is gone changes nothing.
class TKChatMessageSender::Relay : public TKSendMessageDelegate {
public:
    explicit Relay(std::weak_ptr<TKChatMessageSender> sender) : sender_(std::move(sender)) {}
    void responseSendMessageStatus(std::int64_t status, std::int64_t messageId, const TKObject&) override {
        // Results may arrive on the library's thread; the sender's handlers move their work to the
        // main loop themselves.
        if (auto s = lockOnAnyThread(sender_)) s->responseSendMessageStatus(status, messageId);
    }
    void responseProgress(std::int32_t percent, std::int64_t messageId, const TKObject&) override {
        if (auto s = lockOnAnyThread(sender_)) s->responseProgress(percent, messageId);
    }
    void responseError(std::int32_t code, std::int64_t messageId, const TKObject&) override {
        if (auto s = lockOnAnyThread(sender_)) s->responseError(code, messageId);
    }

private:
    std::weak_ptr<TKChatMessageSender> sender_;
};

// The host is held weakly. Once the chat screen is gone, send and resend do nothing, and results
// list nothing.
TKChatMessageSender::TKChatMessageSender(std::weak_ptr<TKChatMessageSenderHost> host, std::uint64_t conversationType,
                                         std::string targetId)
    : host_(std::move(host)), conversationType_(conversationType), targetId_(std::move(targetId)) {}

template <class F>
void TKChatMessageSender::onMain(F f) {
    // The weak reference is taken now and locked only when the main loop runs f, so a sender
    // destroyed in between is skipped.
    postToMain([weak = weak_from_this(), f = std::move(f)] {
        if (auto alive = weak.lock()) f(*alive);
    });
}

// ---- sending

std::shared_ptr<TKMessage> TKChatMessageSender::send(std::shared_ptr<TKMessageContent> content) {
    auto host = host_.lock();
    if (!host) return nullptr;
    // The host may replace the content, or drop it by returning nullptr, in which case nothing is
    // sent.
    content = host->willSendMessage(std::move(content));
    if (!content) return nullptr;
    // One relay is made lazily and shared by every later send. The sender owns it and hands it to
    // the client for its results.
    if (!relay_) relay_ = std::make_shared<Relay>(weak_from_this());
    TKIM::sharedTKIM()->connectIfOffline();
    auto message = TKIMClient::sharedTKIMClient().sendMessage(conversationType_, targetId_, content, relay_, {});
    if (!message) return nullptr;
    // The id enters the in-flight set before any result can be handled, since the results are
    // handled on the main loop, where this code runs.
    sending_.insert(message->messageId);
    // The message is listed before kSendBegin is posted, so its row exists to receive the status.
    host->listSentMessage(message, TKMessageUtility::isExactly<TKTextMessage>(content));
    postCellStatus(message->messageId, tkchat::kSendBegin);
    return message;
}

void TKChatMessageSender::postCellStatus(std::int64_t messageId, const char* type,
                                         std::optional<std::int32_t> progress) {
    std::map<std::string, std::any> info{{tkchat::kMessageIdKey, messageId},
                                         {tkchat::kNotificationTypeKey, std::string(type)}};
    if (progress) info[tkchat::kProgressKey] = *progress;
    // The message's id as the object: only its row observes it.
    NotificationCenter::defaultCenter().post(tkchat::kCellStatusNotification, messageId, std::move(info));
}

bool TKChatMessageSender::isAllBackspaceChar(const std::string& text) {
    // Only the ' ' character counts: "  " gives true, while "\n" gives false and is sent. An empty
    // text also gives true.
    return text.find_first_not_of(' ') == std::string::npos;
}

void TKChatMessageSender::sendText(const std::string& text) {
    if (text.empty() || isAllBackspaceChar(text)) return;
    send(TKTextMessage::messageWithContent(text));
}

void TKChatMessageSender::sendImage(const std::shared_ptr<Image>& image) {
    if (image) send(TKImageMessage::messageWithImage(image));
}

void TKChatMessageSender::sendLocation(const std::shared_ptr<Image>& mapImage, double latitude, double longitude,
                                       const std::optional<std::string>& locationName) {
    send(
        TKLocationMessage::messageWithLocationImage(mapImage, TKLocationCoordinate{latitude, longitude}, locationName));
}

void TKChatMessageSender::resend(const std::shared_ptr<TKMessage>& message) {
    auto host = host_.lock();
    if (!message || !host) return;
    std::int64_t index = host->indexOfListedMessage(message->messageId);
    // A message not in the host's list is not resent.
    if (index < 0) return;
    // `message` may be the list's own entry, which the removal below drops:
    // its content is held here.
    const std::shared_ptr<TKMessageContent> content = message->content;
    const std::int64_t failedId = message->messageId;
    // The replacement is made first: a failed message whose content cannot be
    // sent again stays where it is.
    std::shared_ptr<Image> picture;
    if (TKMessageUtility::isExactly<TKImageMessage>(content)) {
        const auto& image = static_cast<const TKImageMessage&>(*content);
        // The picture is read from its file first, falling back to the in-memory original. If
        // neither is available, the failed message stays in the store and the list.
        if (image.imageUrl && !image.imageUrl->empty()) picture = Image::fromFile(*image.imageUrl);
        if (!picture) picture = std::const_pointer_cast<Image>(image.originalImage);
        if (!picture) return;
    } else if (!TKMessageUtility::isExactly<TKTextMessage>(content) &&
               !TKMessageUtility::isExactly<TKVoiceMessage>(content) &&
               !TKMessageUtility::isExactly<TKRichContentMessage>(content) &&
               !TKMessageUtility::isExactly<TKLocationMessage>(content)) {
        return;
    }
    // The failed message leaves the store, then the list at the index found above; nothing has
    // changed the list in between.
    TKIMClient::sharedTKIMClient().deleteMessages({failedId});
    host->removeListedMessageAt(static_cast<std::size_t>(index));
    // A picture becomes a new image message, and a text is rebuilt through sendText. Voice, rich
    // content and location messages send the same content object again.
    if (picture) {
        sendImage(picture);
    } else if (TKMessageUtility::isExactly<TKTextMessage>(content)) {
        sendText(static_cast<const TKTextMessage&>(*content).content.value_or(""));
    } else {
        send(content);
    }
    // The replacement was already listed by send; the reload redraws the list without the removed
    // row.
    host->reloadListedMessages();
}

// ---- send results

void TKChatMessageSender::responseSendMessageStatus(std::int64_t status, std::int64_t messageId) {
    std::string text = std::to_string(status);
    // The status is matched on its decimal text: 406 and 2406 both end in "406". This sets a flag
    // keyed by the target id, but only for conversation type 2.
    if (text.size() >= 3 && text.ends_with("406") && conversationType_ == 2) {
        UserDefaults::standard().setBool(targetId_, true);
        UserDefaults::standard().synchronize();
    }
    // The refusal notice is built by the host on the library's thread and sent without a relay, so
    // no results come back for it. Listing it and finishing the refused message's row wait for the
    // main loop.
    if (status == 405) {
        // The notice goes into this conversation, whatever its type.
        std::shared_ptr<TKMessageContent> notice;
        if (auto host = lockOnAnyThread(host_))
            notice = host->willSendMessage(
                TKInformationNotificationMessage::notificationWithMessage(kRefusedNotice, std::nullopt));
        auto sent = notice
                        ? TKIMClient::sharedTKIMClient().sendMessage(conversationType_, targetId_, notice, nullptr, {})
                        : nullptr;
        onMain([sent, messageId](TKChatMessageSender& s) {
            if (auto host = s.host_.lock(); sent && host) host->listSentMessage(sent, false);
            s.postCellStatus(messageId, tkchat::kSendFinish);
        });
    } else {
        // A status of 0 marks the row as sent; any other status, apart from 405 handled above,
        // marks it as failed.
        const char* type = status == 0 ? tkchat::kSendFinish : tkchat::kSendFail;
        onMain([messageId, type](TKChatMessageSender& s) { s.postCellStatus(messageId, type); });
    }
    onMain([messageId](TKChatMessageSender& s) {
        // A late acknowledgement (the message was reported failed before)
        // only turns its row to sent.
        auto inFlight = s.sending_.find(messageId);
        // Ids already removed, or never added, stop here, so the in-flight count never goes below
        // zero.
        if (inFlight == s.sending_.end()) return;
        s.sending_.erase(inFlight);
        // kNormalStatus is posted only when the last send in flight has a result. It carries the
        // id of the message that finished last.
        if (s.sending_.empty())
            NotificationCenter::defaultCenter().post(
                tkchat::kNormalStatus, {},
                {{"TargetId", s.targetId_}, {"ConversationType", s.conversationType_}, {"MessageId", messageId}});
    });
}

void TKChatMessageSender::responseProgress(std::int32_t percent, std::int64_t messageId) {
    onMain(
        [percent, messageId](TKChatMessageSender& s) { s.postCellStatus(messageId, tkchat::kSendProgress, percent); });
}

void TKChatMessageSender::responseError(std::int32_t code, std::int64_t messageId) {
    // A code of 0 is ignored. An error marks the row as failed but leaves the id in flight; only a
    // status result removes it.
    if (code == 0) return;
    onMain([messageId](TKChatMessageSender& s) { s.postCellStatus(messageId, tkchat::kSendFail); });
}
