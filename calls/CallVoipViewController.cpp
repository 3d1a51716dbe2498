/*
 * Drives the outgoing-call screen. install makes the chat's call-screen hook build this screen for
 * the chat's target and route refusal notices back into that chat's list. Loading sends a status
 * message and starts observing messages; appearing asks the call manager to start the call. The
 * manager's set-up text yields the session, relay address and ports; the voice path then starts,
 * the call message is sent and the ring-back begins. Send results, errors and received messages
 * arrive off the main thread and are moved there, and a 405 marks the callee as refusing and ends
 * the screen.
 */
#include "calls/CallVoipViewController.h"

#include "calls/TKVoipManager.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKConversionDataSource.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKStatusMessages.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/AppHome.h"
#include "platform/RunLoop.h"
#include "platform/ui/MainThreadRelease.h"
#include "protocol-stack/Voip/VoipPacket.h"
#include "protocol-stack/Voip/VoipSignal.h"
#include "protocol-stack/tksdk/Listeners.h"

namespace {
// The send object that marks the call message's result.
const std::string kCallMessageObject = "call message";
}  // namespace

// Alert text per status: 401, 404 and 503 have their own texts, and every other code, including
// the -5 used for a bad set-up, gets the generic network text.
std::string CallVoipViewController::failureText(int code) {
    switch (code) {
        case 401:
            return "对方不在线!";
        case 404:
            return "对方正在通话!";
        case 503:
            return "网络繁忙，稍后再试！";
        default:
            return "当前网络不可用";
    }
}

void CallVoipViewController::install() {
    TKChatViewController::hooks().callScreen =
        [](const std::shared_ptr<TKChatViewController>& chat) -> std::shared_ptr<platform::ViewController> {
        // No screen is built without a chat or while a call already runs.
        if (!chat || TKKitUtility::getIsVoipRunningOrNot()) return nullptr;
        auto screen = std::make_shared<CallVoipViewController>();
        screen->targetId = chat->currentTarget;
        // The wrapper adds a notice to the chat's list and reloads it on the main thread. It does
        // nothing once the chat has no data source.
        auto interrupted = chat->guardedOnMain<TKChatViewController>(
            [](TKChatViewController& c, const std::shared_ptr<TKMessage>& notice) {
                if (!c.conversionDataSource) return;
                c.conversionDataSource->addMessage(notice);
                if (c.chatListTableView) c.chatListTableView->reloadData();
            });
        // The status code is ignored; only a non-null notice is forwarded.
        screen->callVoIPInterrupt = [interrupted](int, std::shared_ptr<TKMessage> notice) {
            if (notice) interrupted(notice);
        };
        return screen;
    };
}

void CallVoipViewController::viewDidLoad() {
    VoipBaseViewController::viewDidLoad();
    // The status message type is registered before a message of that type is sent.
    TKIMClient::registerMessageType(TKStatusMessage::contentClass());
    TKIMClient::sharedTKIMClient().sendMessage(TKConversationTypePrivate, targetId, std::make_shared<TKStatusMessage>(),
                                               self<CallVoipViewController>(), TKObject{});
    observeMessages();
    finishState = 0;
    ringSoundURL = platform::AppHome::resourcePath("Tokalo.bundle/voip/voip_calling_ring.mp3").value_or("");
}

void CallVoipViewController::viewDidAppear(bool animated) {
    VoipBaseViewController::viewDidAppear(animated);
    startVoipCall();
}

void CallVoipViewController::viewDidDisappear(bool animated) {
    VoipBaseViewController::viewDidDisappear(animated);
    stopRinging();
}

void CallVoipViewController::startVoipCall() {
    // After a refusal, or once the call has ended, no call is started.
    if (inBlackList_ || ended()) return;
    using Call = CallVoipViewController;
    TKVoipManager::sharedVoipManager().startVoipWith(
        targetId, guardedOnAnyThread<Call>([](Call& s, const std::string& text, std::size_t) {
            s.runOnMain([text](VoipBaseViewController& screen) { static_cast<Call&>(screen).onSetUp(text); });
        }),
        guardedOnAnyThread<Call>([](Call& s, int code, const std::string&) {
            s.runOnMain([code](VoipBaseViewController& screen) {
                auto& self = static_cast<Call&>(screen);
                // A 200 needs no alert because success proceeds through the set-up callback; after
                // a refusal, failures stay silent.
                if (self.inBlackList_ || code == 200) return;
                self.showFailure(failureText(code));
            });
        }));
}

void CallVoipViewController::onSetUp(const std::string& text) {
    if (inBlackList_) return;
    // "session|relay address|relay port|voice-server port"
    std::vector<std::string> fields;
    // Splits on every bar and keeps the text after the last one. "s1|host|4000|5000" gives four
    // fields, while "s1|host" gives two and fails with -5 before any state is set.
    std::size_t from = 0;
    for (std::size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
        fields.push_back(text.substr(from, bar - from));
    fields.push_back(text.substr(from));
    auto relayPort = fields.size() == 4 ? voip::ParsePort(fields[2]) : std::nullopt;
    auto controlPort = fields.size() == 4 ? voip::ParsePort(fields[3]) : std::nullopt;
    if (!relayPort || !controlPort) {
        showFailure(failureText(-5));
        return;
    }
    sessionId = fields[0];
    remoteIP = fields[1];
    remotePort = *relayPort;
    remoteControlPort = *controlPort;
    TKIMClient::registerMessageType(TKVoipCallMessage::contentClass());
    auto call = std::make_shared<TKVoipCallMessage>();
    call->toId = targetId;
    call->toUserName = "";
    call->sessionId = sessionId;
    call->fromId = TKKitDataCenter::shareData()->currentUserId();
    call->fromUserName = "";
    call->ip = remoteIP;
    call->port = remotePort;
    call->controlPort = remoteControlPort;
    // The voice path must start before the call message is sent, so no call goes out that could
    // not be carried. Ringing starts only after the send.
    if (!startVoicePath()) {
        showFailure(failureText(-5));
        return;
    }
    TKIMClient::sharedTKIMClient().sendMessage(TKConversationTypePrivate, targetId, call,
                                               self<CallVoipViewController>(), TKObject{kCallMessageObject});
    startRinging();
}

void CallVoipViewController::responseSendMessageStatus(int64_t status, int64_t, const TKObject& object) {
    // A 405 for any sent message, including the status message sent at load, is treated as a
    // refusal.
    if (status == 405) {
        runOnMain([](VoipBaseViewController& screen) { static_cast<CallVoipViewController&>(screen).refused(405); });
        return;
    }
    // A call message the service did not take never reaches the callee:
    // no ring-back for nobody, the failure at once.
    const auto* sent = std::any_cast<std::string>(&object);
    // any_cast gives null when the object does not hold a string, as with the status message's
    // empty object. Only the call message's non-accepted results therefore reach the alert.
    if (!sent || *sent != kCallMessageObject || tk_code::isAcceptedAck(static_cast<int>(status))) return;
    runOnMain([](VoipBaseViewController& screen) {
        auto& self = static_cast<CallVoipViewController&>(screen);
        if (self.inBlackList_) return;
        self.stopRinging();
        self.showFailure(failureText(voip::kSendFailed));
    });
}

void CallVoipViewController::noAnswer() {
    // The callee's screen closes too: the finish message the end button sends.
    endVoip();
}

// A 405 error is a refusal; any other error ends the call and closes the screen.
void CallVoipViewController::responseError(int32_t code, int64_t, const TKObject&) {
    runOnMain([code](VoipBaseViewController& screen) {
        auto& self = static_cast<CallVoipViewController&>(screen);
        if (code == 405) {
            self.refused(405);
        } else {
            self.endVoipAndExit();
        }
    });
}

void CallVoipViewController::refused(int code) {
    // Set first so that pending set-up and status callbacks, which check this flag, do nothing
    // further.
    inBlackList_ = true;
    auto notice =
        TKInformationNotificationMessage::notificationWithMessage("您的消息已发出，但是被对方拒收。", std::nullopt);
    // The sent notice is handed to the interrupt hook so the chat shows it.
    auto message = TKIMClient::sharedTKIMClient().sendMessage(TKConversationTypePrivate, targetId, notice,
                                                              std::shared_ptr<TKSendMessageDelegate>(), TKObject{});
    if (callVoIPInterrupt) callVoIPInterrupt(code, message);
    endVoipAndExit();
}

void CallVoipViewController::onReceivedMessage(const std::shared_ptr<TKMessage>& message) {
    runOnMain([message](VoipBaseViewController& screen) {
        // Any received message stops the ring-back before its type is checked. An accept also
        // starts the duration clock before the call is marked accepted.
        screen.stopRinging();
        if (TKMessageUtility::isExactly<TKVoipFinishMessage>(message->content)) {
            screen.endVoipAndExit();
        } else if (TKMessageUtility::isExactly<TKVoipAcceptMessage>(message->content)) {
            screen.startCalculateTime();
            screen.didAcceptVoIPCall();
        }
    });
}
