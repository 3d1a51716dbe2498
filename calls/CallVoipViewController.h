// The outgoing call screen. On load it probes whether the callee takes
// messages from the caller (an empty status content); on appearing it sets
// the call up through the call manager. With the relay registered it starts
// the voice path, sends the call message and plays the ring-back tone; the
// callee's accept message starts the duration clock, its finish message ends
// the screen. A refusal (405 to any of the screen's sends) puts the notice
// "您的消息已发出，但是被对方拒收。" into the chat (through the opener's
// interrupt handler) and closes the screen without an alert; a set-up failure
// shows one alert whose button ends the call, and so does a call message
// the service does not take (a status other than 405). When nobody answers
// within the count-down the screen sends the finish message, so the callee
// stops ringing too.
//
// Thread contract: main thread (results move there, see the base).
#pragma once

#include <functional>

#include "calls/VoipBaseViewController.h"

class CallVoipViewController : public VoipBaseViewController {
public:
    // What the opener (the chat) does with a refusal: the code and the notice message.
    std::function<void(int code, std::shared_ptr<TKMessage> notice)> callVoIPInterrupt;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void startVoipCall();
    void responseSendMessageStatus(int64_t status, int64_t messageId, const TKObject& object) override;
    void responseError(int32_t code, int64_t messageId, const TKObject& object) override;
    bool inBlackList() const { return inBlackList_; }

    // The alert text of a set-up failure.
    static std::string failureText(int code);
    // Makes the chat screen's call button open this screen for the chat's
    // other party (nothing while a call screen is up); a refusal's notice
    // goes into that chat's list. Start-up.
    static void install();

protected:
    void noAnswer() override;

private:
    void onReceivedMessage(const std::shared_ptr<TKMessage>& message) override;
    void onSetUp(const std::string& text);
    void refused(int code);

    bool inBlackList_ = false;
};
