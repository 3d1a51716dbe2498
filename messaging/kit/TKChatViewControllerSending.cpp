// The chat screen: sending texts, emoji, pictures, voice and locations,
// following each send in its row, resending a failed one, hold-to-talk.
#include "messaging/kit/TKChatViewController.h"

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/kit/TKVoiceCaptureControl.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

using namespace platform;

// The library's send results, carried to the screen. It holds the screen
// weakly: a result for a screen that is gone changes nothing.
class TKChatViewController::SendRelay : public TKSendMessageDelegate {
public:
    explicit SendRelay(std::weak_ptr<TKChatViewController> screen) : screen_(std::move(screen)) {}
    void responseSendMessageStatus(std::int64_t status, std::int64_t messageId, const TKObject&) override {
        if (auto s = screen_.lock()) s->responseSendMessageStatus(status, messageId);
    }
    void responseProgress(std::int32_t percent, std::int64_t messageId, const TKObject&) override {
        if (auto s = screen_.lock()) s->responseProgress(percent, messageId);
    }
    void responseError(std::int32_t code, std::int64_t messageId, const TKObject&) override {
        if (auto s = screen_.lock()) s->responseError(code, messageId);
    }

private:
    std::weak_ptr<TKChatViewController> screen_;
};

// ---- sending

std::shared_ptr<TKMessage> TKChatViewController::sendContent(std::shared_ptr<TKMessageContent> content) {
    content = willSendMessage(std::move(content));
    if (!content) return nullptr;
    if (!relay_) relay_ = std::make_shared<SendRelay>(self<TKChatViewController>());
    TKIM::sharedTKIM()->connectIfOffline();
    auto message = TKIMClient::sharedTKIMClient().sendMessage(conversationType, currentTarget, content, relay_, {});
    if (!message) return nullptr;
    ++sendingCount_;
    if (TKMessageUtility::isExactly<TKTextMessage>(content) && inputField()) {
        // The field's text went out: it is no draft any more.
        inputField()->text.clear();
        TKIMClient::sharedTKIMClient().saveTextMessageDraft(conversationType, currentTarget, std::nullopt);
    }
    conversionDataSource->addMessage(message);
    reloadAndScrollToBottom();
    postCellStatus(message->messageId, tkchat::kSendBegin);
    return message;
}

void TKChatViewController::postCellStatus(std::int64_t messageId, const char* type,
                                          std::optional<std::int32_t> progress) {
    std::map<std::string, std::any> info{{tkchat::kMessageIdKey, messageId},
                                         {tkchat::kNotificationTypeKey, std::string(type)}};
    if (progress) info[tkchat::kProgressKey] = *progress;
    NotificationCenter::defaultCenter().post(tkchat::kCellStatusNotification, {}, std::move(info));
}

bool TKChatViewController::isAllBackspaceChar(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

void TKChatViewController::sendTextMessage() {
    if (msgContent.empty() || isAllBackspaceChar(msgContent)) return;
    sendContent(TKTextMessage::messageWithContent(msgContent));
}

void TKChatViewController::sendImageMessage(const std::shared_ptr<Image>& image) {
    if (image) sendContent(TKImageMessage::messageWithImage(image));
}

void TKChatViewController::sendVoiceMessage(const std::shared_ptr<TKMessageContent>& voice) {
    sendContent(voice);
}

void TKChatViewController::sendRichContentMessage(const std::shared_ptr<TKMessageContent>& rich) {
    sendContent(rich);
}

void TKChatViewController::sendLBSMessage(const std::shared_ptr<Image>& mapImage, double latitude, double longitude,
                                          const std::optional<std::string>& locationName) {
    sendContent(
        TKLocationMessage::messageWithLocationImage(mapImage, TKLocationCoordinate{latitude, longitude}, locationName));
}

void TKChatViewController::reSendLocationMessage(const std::shared_ptr<TKMessageContent>& location) {
    sendContent(location);
}

void TKChatViewController::resendMessage(const std::shared_ptr<TKMessage>& message) {
    if (!message || !conversionDataSource) return;
    std::int64_t index = conversionDataSource->indexOfMessage(message->messageId);
    if (index < 0) return;
    const auto& content = message->content;
    // The replacement is made first: a failed message whose content cannot be
    // sent again stays where it is.
    std::shared_ptr<Image> picture;
    if (TKMessageUtility::isExactly<TKImageMessage>(content)) {
        const auto& image = static_cast<const TKImageMessage&>(*content);
        if (image.imageUrl && !image.imageUrl->empty()) picture = Image::fromFile(*image.imageUrl);
        if (!picture) picture = std::const_pointer_cast<Image>(image.originalImage);
        if (!picture) return;
    } else if (!TKMessageUtility::isExactly<TKTextMessage>(content) &&
               !TKMessageUtility::isExactly<TKVoiceMessage>(content) &&
               !TKMessageUtility::isExactly<TKRichContentMessage>(content) &&
               !TKMessageUtility::isExactly<TKLocationMessage>(content)) {
        return;
    }
    TKIMClient::sharedTKIMClient().deleteMessages({message->messageId});
    conversionDataSource->removeAt(static_cast<std::size_t>(index));
    if (picture) {
        sendImageMessage(picture);
    } else if (TKMessageUtility::isExactly<TKTextMessage>(content)) {
        msgContent = static_cast<const TKTextMessage&>(*content).content.value_or("");
        sendTextMessage();
    } else if (TKMessageUtility::isExactly<TKVoiceMessage>(content)) {
        sendVoiceMessage(content);
    } else if (TKMessageUtility::isExactly<TKRichContentMessage>(content)) {
        sendRichContentMessage(content);
    } else {
        reSendLocationMessage(content);
    }
    chatListTableView->reloadData();
}

// ---- hold-to-talk

void TKChatViewController::voiceRecordButtonTouchDown() {
    NotificationCenter::defaultCenter().post(tkchat::kStopPlaying);
    if (swipeRecognizer) swipeRecognizer->enabled = false;
    if (!hooks().startVoiceCapture || !hooks().startVoiceCapture(self<TKChatViewController>())) return;
    recording_ = true;
    onBeginRecordEvent();
}

void TKChatViewController::voiceRecordBtnStop() {
    pendingStop_.cancel();
    pendingStop_ = callAfter(static_cast<double>(0.3f), guarded(&TKChatViewController::voiceRecordButtonTouchUpInside));
}

void TKChatViewController::voiceRecordButtonTouchUpInside() {
    if (recording_) {
        recording_ = false;
        auto recorded = hooks().stopVoiceCapture ? hooks().stopVoiceCapture() : std::nullopt;
        if (recorded) {
            if (recorded->second < 1)
                makeToast(kTooShort, 2.5, "center");
            else
                sendVoiceMessage(TKVoiceMessage::messageWithAudio(recorded->first, recorded->second));
        }
    }
    onEndRecordEvent();
    if (swipeRecognizer) swipeRecognizer->enabled = true;
}

void TKChatViewController::voiceRecordButtonTouchCancel() {
    if (!recording_) return;
    recording_ = false;
    if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
}

void TKChatViewController::voiceRecordButtonTouchUpOutside() {
    if (recording_) {
        recording_ = false;
        if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
    }
    onEndRecordEvent();
}

void TKChatViewController::voiceRecordButtonTouchDragExit() {
    if (recording_ && hooks().showVoiceCancelHint) hooks().showVoiceCancelHint(true);
}

void TKChatViewController::voiceRecordButtonTouchDragEnter() {
    if (recording_ && hooks().showVoiceCancelHint) hooks().showVoiceCancelHint(false);
}

void TKChatViewController::autoStopRecord(const std::optional<std::string>& data, std::int32_t duration) {
    recording_ = false;
    TKVoiceCaptureControl::shareInstance()->removeFromSuperview();
    sendVoiceMessage(TKVoiceMessage::messageWithAudio(data, duration));
    onEndRecordEvent();
}

// ---- send results

void TKChatViewController::responseSendMessageStatus(std::int64_t status, std::int64_t messageId) {
    std::string text = std::to_string(status);
    if (text.size() >= 3 && text.ends_with("406") && conversationType == 2) {
        UserDefaults::standard().setBool(currentTarget, true);
        UserDefaults::standard().synchronize();
    }
    using Chat = TKChatViewController;
    if (status == 405) {
        // The notice goes into this conversation, whatever its type.
        auto notice =
            willSendMessage(TKInformationNotificationMessage::notificationWithMessage(kRefusedNotice, std::nullopt));
        auto sent =
            notice ? TKIMClient::sharedTKIMClient().sendMessage(conversationType, currentTarget, notice, nullptr, {})
                   : nullptr;
        guardedOnMain<Chat>([sent, messageId](Chat& s) {
            if (sent) {
                s.conversionDataSource->addMessage(sent);
                s.reloadAndScrollToBottom();
            }
            s.postCellStatus(messageId, tkchat::kSendFinish);
        })();
    } else {
        const char* type = status == 0 ? tkchat::kSendFinish : tkchat::kSendFail;
        guardedOnMain<Chat>([messageId, type](Chat& s) { s.postCellStatus(messageId, type); })();
    }
    guardedOnMain<Chat>([messageId](Chat& s) {
        if (s.sendingCount_ > 0) --s.sendingCount_;
        if (s.sendingCount_ == 0)
            NotificationCenter::defaultCenter().post(
                tkchat::kNormalStatus, {},
                {{"TargetId", s.currentTarget}, {"ConversationType", s.conversationType}, {"MessageId", messageId}});
    })();
}

void TKChatViewController::responseProgress(std::int32_t percent, std::int64_t messageId) {
    guardedOnMain<TKChatViewController>([percent, messageId](TKChatViewController& s) {
        s.postCellStatus(messageId, tkchat::kSendProgress, percent);
    })();
}

void TKChatViewController::responseError(std::int32_t code, std::int64_t messageId) {
    if (code == 0) return;
    guardedOnMain<TKChatViewController>(
        [messageId](TKChatViewController& s) { s.postCellStatus(messageId, tkchat::kSendFail); })();
}
