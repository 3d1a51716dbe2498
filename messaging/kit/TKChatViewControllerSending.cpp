// The chat screen: what it sends, handed to its sender (TKChatMessageSender),
// the sender's host (the list the sent messages join), and hold-to-talk.
#include "messaging/kit/TKChatViewController.h"

#include "messaging/kit/TKVoiceCaptureControl.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"

using namespace platform;

// ---- sending: the sender does it; the chat is its host

TKChatMessageSender& TKChatViewController::sender() {
    // Made on first use and then kept, so every send below and every send result goes through one
    // sender. It gets the chat as its host, along with the conversation type and target read at
    // that first call.
    if (!sender_)
        sender_ = std::make_shared<TKChatMessageSender>(
            std::static_pointer_cast<TKChatMessageSenderHost>(self<TKChatViewController>()), conversationType,
            currentTarget);
    return *sender_;
}

void TKChatViewController::listSentMessage(const std::shared_ptr<TKMessage>& message, bool fromTextField) {
    // Only a send from the text field empties the field and its saved draft. An image, voice or
    // location send leaves whatever is typed in place.
    if (fromTextField && inputField()) {
        // The field's text went out: it is no draft any more.
        inputField()->text.clear();
        TKIMClient::sharedTKIMClient().saveTextMessageDraft(conversationType, currentTarget, std::nullopt);
    }
    // addMessage skips an id that is already listed and any content without a cell type, so such a
    // message adds no row. The reload still runs.
    conversionDataSource->addMessage(message);
    reloadAndScrollToBottom();
}

std::int64_t TKChatViewController::indexOfListedMessage(std::int64_t messageId) const {
    // With no data source, the answer is -1, the same as for a message that is not listed.
    return conversionDataSource ? conversionDataSource->indexOfMessage(messageId) : -1;
}

void TKChatViewController::removeListedMessageAt(std::size_t index) {
    // removeAt answers false and changes nothing for an index past the end. That result is dropped
    // here.
    conversionDataSource->removeAt(index);
}

void TKChatViewController::reloadListedMessages() {
    // A full reload, so every row's height is asked again through fitRow.
    chatListTableView->reloadData();
}

void TKChatViewController::sendTextMessage() {
    // Sends msgContent as it stands. The field is cleared afterwards, in listSentMessage, once the
    // sender lists the message as from the text field.
    sender().sendText(msgContent);
}

void TKChatViewController::sendImageMessage(const std::shared_ptr<Image>& image) {
    sender().sendImage(image);
}

void TKChatViewController::sendVoiceMessage(const std::shared_ptr<TKMessageContent>& voice) {
    sender().send(voice);
}

void TKChatViewController::sendRichContentMessage(const std::shared_ptr<TKMessageContent>& rich) {
    sender().send(rich);
}

void TKChatViewController::sendLBSMessage(const std::shared_ptr<Image>& mapImage, double latitude, double longitude,
                                          const std::optional<std::string>& locationName) {
    sender().sendLocation(mapImage, latitude, longitude, locationName);
}

void TKChatViewController::reSendLocationMessage(const std::shared_ptr<TKMessageContent>& location) {
    sender().send(location);
}

void TKChatViewController::resendMessage(const std::shared_ptr<TKMessage>& message) {
    sender().resend(message);
}

// ---- hold-to-talk

void TKChatViewController::voiceRecordButtonTouchDown() {
    // Any voice that is playing is stopped before a new recording starts.
    NotificationCenter::defaultCenter().post(tkchat::kStopPlaying);
    // The swipe stays off while the button is held. voiceRecordButtonTouchUpInside turns it back
    // on.
    if (swipeRecognizer) swipeRecognizer->enabled = false;
    // With no hook, or a hook that answers false, recording_ stays false and onBeginRecordEvent is
    // not called.
    if (!hooks().startVoiceCapture || !hooks().startVoiceCapture(self<TKChatViewController>())) return;
    recording_ = true;
    onBeginRecordEvent();
}

void TKChatViewController::voiceRecordBtnStop() {
    // Every call cancels the stop still waiting, so two calls within 0.3 s give a single
    // touch-up-inside, 0.3 s after the last call.
    pendingStop_.cancel();
    pendingStop_ = callAfter(static_cast<double>(0.3f), guarded(&TKChatViewController::voiceRecordButtonTouchUpInside));
}

void TKChatViewController::voiceRecordButtonTouchUpInside() {
    if (recording_) {
        recording_ = false;
        // The hook answers the audio and its duration. A duration below 1 shows kTooShort instead
        // of sending, and no answer sends nothing.
        auto recorded = hooks().stopVoiceCapture ? hooks().stopVoiceCapture() : std::nullopt;
        if (recorded) {
            if (recorded->second < 1)
                makeToast(kTooShort, 2.5, "center");
            else
                sendVoiceMessage(TKVoiceMessage::messageWithAudio(recorded->first, recorded->second));
        }
    }
    // Runs even when no recording began, so the end event always matches a release.
    onEndRecordEvent();
    if (swipeRecognizer) swipeRecognizer->enabled = true;
}

void TKChatViewController::voiceRecordButtonTouchCancel() {
    // Only a live recording is cancelled. Unlike touch-up-outside, this calls no onEndRecordEvent.
    if (!recording_) return;
    recording_ = false;
    if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
}

void TKChatViewController::voiceRecordButtonTouchUpOutside() {
    // Also reached when the app enters the background (see observeNotifications), so a recording
    // never outlives the visible app.
    if (recording_) {
        recording_ = false;
        if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
    }
    onEndRecordEvent();
}

void TKChatViewController::voiceRecordButtonTouchDragExit() {
    // The cancel hint shows while the finger is outside the button and hides again when it drags
    // back in.
    if (recording_ && hooks().showVoiceCancelHint) hooks().showVoiceCancelHint(true);
}

void TKChatViewController::voiceRecordButtonTouchDragEnter() {
    if (recording_ && hooks().showVoiceCancelHint) hooks().showVoiceCancelHint(false);
}

void TKChatViewController::autoStopRecord(const std::optional<std::string>& data, std::int32_t duration) {
    // The capture control is removed and the audio sent with no below-1 duration test.
    recording_ = false;
    TKVoiceCaptureControl::shareInstance()->removeFromSuperview();
    sendVoiceMessage(TKVoiceMessage::messageWithAudio(data, duration));
    onEndRecordEvent();
}

// ---- send results: the sender's, for a chat that has sent

void TKChatViewController::responseSendMessageStatus(std::int64_t status, std::int64_t messageId) {
    // A chat that never sent has no sender, and its results are dropped rather than creating one.
    if (sender_) sender_->responseSendMessageStatus(status, messageId);
}

void TKChatViewController::responseProgress(std::int32_t percent, std::int64_t messageId) {
    if (sender_) sender_->responseProgress(percent, messageId);
}

void TKChatViewController::responseError(std::int32_t code, std::int64_t messageId) {
    if (sender_) sender_->responseError(code, messageId);
}
