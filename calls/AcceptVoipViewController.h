// The incoming call screen: it rings from the moment it loads; "应答"
// starts the duration clock, stops the ring and registers with the relay;
// the relay's 200 starts the voice path and sends the accept message, any
// other status shows an alert ("SessionId验证不对!" for 403). The caller's
// finish message ends the screen; so does the count-down before an answer.
// A call message without a session, a relay address or usable ports (1 to
// 65535) is answered with the failure alert and sends nothing.
//
// Thread contract: main thread (results move there, see the base).
#pragma once

#include "calls/VoipBaseViewController.h"

class TKMessageContent;

class AcceptVoipViewController : public VoipBaseViewController {
public:
    // The received call message's content (a call message, or a plain
    // content whose raw JSON holds one).
    std::shared_ptr<TKMessageContent> voipMsg;
    std::shared_ptr<platform::Button> accpetButton;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void layoutAcceptVoipView();
    void accpetButtonEvent();
    void acceptVoipCall();

    // The incoming screen for a received call message, as the conversation
    // list and the open chat open it (TKIM::incomingCallScreen); nothing
    // while a call screen is up.
    static std::shared_ptr<platform::ViewController> forCall(std::shared_ptr<TKMessageContent> call,
                                                             const std::string& fromId);
    // Makes forCall the conversation list's incoming-call factory (start-up).
    static void install();

    // The answer's status when the call message names nowhere to answer to.
    static constexpr int kUnusableCall = -4;

private:
    void onReceivedMessage(const std::shared_ptr<TKMessage>& message) override;
    void onAcceptStatus(int code);
};
