/*
 * Shows and drives the incoming-call screen. forCall refuses while a call runs and otherwise
 * builds the screen from the received content and its sender; install makes forCall the messaging
 * kit's factory. Loading starts message observation and the ring, and appearing adds the answer
 * button over the hidden mute and speaker controls. Pressing that button restores the controls,
 * reads the call's session, relay address and ports, then either fails at once or asks the call
 * manager to accept. The manager's status, arriving on any thread, is moved to the main thread
 * before onAcceptStatus sends the accept message or shows an alert.
 */
#include "calls/AcceptVoipViewController.h"

#include "calls/TKVoipManager.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/AppHome.h"
#include "platform/Json.h"
#include "platform/ui/MainThreadRelease.h"

std::shared_ptr<platform::ViewController> AcceptVoipViewController::forCall(std::shared_ptr<TKMessageContent> call,
                                                                            const std::string& fromId) {
    // One call at a time: a second incoming call during a call opens nothing.
    if (TKKitUtility::getIsVoipRunningOrNot()) return nullptr;
    auto screen = std::make_shared<AcceptVoipViewController>();
    screen->voipMsg = std::move(call);
    screen->targetId = fromId;
    return screen;
}

void AcceptVoipViewController::install() {
    // The factory receives a typed call message, which converts to the content pointer that
    // forCall takes.
    TKIM::incomingCallScreen() = [](std::shared_ptr<TKVoipCallMessage> call, const std::string& fromId) {
        return forCall(call, fromId);
    };
}

void AcceptVoipViewController::viewDidLoad() {
    VoipBaseViewController::viewDidLoad();
    observeMessages();
    finishState = 1;
    ringSoundURL = platform::AppHome::resourcePath("Tokalo.bundle/voip/voip_call.mp3").value_or("");
    startRinging();
}

void AcceptVoipViewController::viewDidAppear(bool animated) {
    VoipBaseViewController::viewDidAppear(animated);
    layoutAcceptVoipView();
}

void AcceptVoipViewController::viewDidDisappear(bool animated) {
    VoipBaseViewController::viewDidDisappear(animated);
    stopRinging();
}

void AcceptVoipViewController::layoutAcceptVoipView() {
    // An existing button means layout already ran, so repeated appearances add no second button;
    // an ended call gets none at all.
    if (accpetButton || ended()) return;
    for (auto& v :
         {std::static_pointer_cast<platform::View>(muteButton), std::static_pointer_cast<platform::View>(speakerButton),
          contentView->viewWithTag(kMuteLabelTag), contentView->viewWithTag(kSpeakerLabelTag)})
        if (v) v->hidden = true;
    accpetButton = platform::Button::withType(platform::ButtonType::Custom);
    platform::Rect end = endButton->frame();
    // The button sits 59 points above the end button (79 minus 138), with the end button's width
    // and a height of 44. For an end button at y 600, it goes to y 541.
    accpetButton->setFrame(platform::Rect{12.5, end.origin.y + 79 - 138, end.size.width, 44});
    accpetButton->setBackgroundImage(TKKitUtility::imageNamed("voip/accept_btn_normal"));
    accpetButton->setBackgroundImage(TKKitUtility::imageNamed("voip/accept_btn_hover"), platform::StateHighlighted);
    accpetButton->backgroundColor = platform::Color::rgb(60, 170, 80);
    accpetButton->setTitle("应答");
    accpetButton->addTarget(self<AcceptVoipViewController>(), &AcceptVoipViewController::accpetButtonEvent,
                            platform::TouchUpInside);
    contentView->addSubview(accpetButton);
    timeConsumingLabel->text = "来电话了";
}

void AcceptVoipViewController::accpetButtonEvent() {
    if (ended()) return;
    for (auto& v :
         {std::static_pointer_cast<platform::View>(muteButton), std::static_pointer_cast<platform::View>(speakerButton),
          contentView->viewWithTag(kMuteLabelTag), contentView->viewWithTag(kSpeakerLabelTag)})
        if (v) v->hidden = false;
    if (accpetButton) accpetButton->removeFromSuperview();
    accpetButton.reset();
    // Content that is not a typed call message is rebuilt from its raw JSON. Missing data or JSON
    // that fails to parse falls back to an empty object rather than stopping here.
    auto call = std::dynamic_pointer_cast<TKVoipCallMessage>(voipMsg);
    if (!call) {
        auto raw = voipMsg ? voipMsg->rawJSONData : std::nullopt;
        auto json = raw ? platform::parseJson(*raw) : std::nullopt;
        call = TKVoipCallMessage::messageWithProperties(json ? *json : platform::Json::object());
    }
    sessionId = call->sessionId.value_or("");
    remoteIP = call->ip.value_or("");
    remotePort = call->port;
    // The other party stays the sender the messaging service named (the
    // opener checked that the call's own "fromId" agrees).
    remoteControlPort = call->controlPort;
    if (!call->hasUsableAddress()) {
        // Nowhere to answer to: the answer fails as a refused accept does,
        // and nothing goes out.
        startCalculateTime();
        // The clock starts as on the accept path, so this failure ends the screen the way a
        // refused accept does.
        onAcceptStatus(kUnusableCall);
    } else {
        acceptVoipCall();
    }
    finishState = 0;
}

void AcceptVoipViewController::acceptVoipCall() {
    using Accept = AcceptVoipViewController;
    // The status callback may run on any thread, and runOnMain hands it to the main thread before
    // it touches the screen. Ringing stops as soon as the request is made, without waiting for the
    // status.
    TKVoipManager::sharedVoipManager().acceptVoipWith(
        targetId, sessionId, remoteIP, remotePort, remoteControlPort, {},
        guardedOnAnyThread<Accept>([](Accept& s, int code, const std::string&) {
            s.runOnMain([code](VoipBaseViewController& screen) { static_cast<Accept&>(screen).onAcceptStatus(code); });
        }));
    startCalculateTime();
    stopRinging();
}

void AcceptVoipViewController::onAcceptStatus(int code) {
    // Only a 200 with a started voice path sends the accept message. A 200 whose voice path fails
    // becomes -5. A 403 shows the session alert, and every other code, such as kUnusableCall (-4)
    // or -5, shows the network alert.
    if (code == 200) {
        if (startVoicePath()) {
            auto accept = std::make_shared<TKVoipAcceptMessage>();
            accept->toId = targetId;
            TKIMClient::sharedTKIMClient().sendMessage(TKConversationTypePrivate, targetId, accept,
                                                       self<AcceptVoipViewController>(), TKObject{});
            return;
        }
        code = -5;
    }
    showFailure(code == 403 ? "SessionId验证不对!" : "当前网络不可用");
    stopRinging();
}

void AcceptVoipViewController::onReceivedMessage(const std::shared_ptr<TKMessage>& message) {
    runOnMain([message](VoipBaseViewController& screen) {
        // These are exact type checks, so subclasses of the two messages do not match; all other
        // messages are ignored.
        if (TKMessageUtility::isExactly<TKVoipFinishMessage>(message->content)) {
            screen.endVoipAndExit();
        } else if (TKMessageUtility::isExactly<TKVoipAcceptMessage>(message->content)) {
            screen.didAcceptVoIPCall();
        }
    });
}
