// The chat screen: its call entry (the plus panel's call button) and a fresh call
// from the other party ringing in the open chat.
#include "messaging/kit/TKChatViewController.h"

#include "messaging/kit/TKIM.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

void TKChatViewController::openVoipCall() {
    if (!hooks().callScreen) return;
    if (auto screen = hooks().callScreen(self<TKChatViewController>()))
        presentViewController(std::make_shared<NavigationController>(screen), true);
}

void TKChatViewController::ringIfFreshCall(const std::shared_ptr<TKMessage>& message) {
    // Call messages are not listed; a fresh one from the other party rings here.
    if (!TKIM::isFreshCall(*message)) return;
    if (recording_) {
        recording_ = false;
        if (hooks().cancelVoiceCapture) hooks().cancelVoiceCapture();
    }
    TKIM::invokeVoIPCall(self<TKChatViewController>(), message);
}
