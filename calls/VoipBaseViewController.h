// The base of the two call screens: the full-screen black call view with
// the other party's portrait, name and status line (later the duration), the
// mute, speaker and end buttons; the 60 s no-answer count-down and the
// duration clock (one timer, never both); the ring tone; the proximity
// sensor; and the hang-up (finish message, voice path down, "end", dismiss).
// While the screen shows, its navigation bar is black; when it leaves, the
// application's blue again.
//
// While a call screen is up the kit's call-running flag is set, so a second
// incoming call opens no screen. Once the screen has ended (hang-up, the
// count-down, a refusal, the other side's finish message) every result that
// still arrives (signalling, send results, messages) is dropped.
//
// Thread contract: main thread. Signalling results, send results and
// received messages arrive on other threads; each moves to the main loop
// (runOnMain) before it touches the screen, and is dropped there once the
// screen has ended.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "messaging/kit/TKBasicViewController.h"
#include "messaging/lib/TKIMClient.h"
#include "platform/Timer.h"
#include "platform/services/AudioPlayer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class TKUserInfo;

class VoipBaseViewController : public TKBasicViewController,
                               public TKSendMessageDelegate,
                               public platform::AlertViewDelegate,
                               public platform::AudioPlayerDelegate {
public:
    static constexpr int kMuteLabelTag = 1003;
    static constexpr int kSpeakerLabelTag = 1004;
    static constexpr double kNoAnswerSeconds = 60;
    // A call whose running voice path has had nothing from the relay for
    // this long ends as a failed call. The voice path sends a receiver
    // report every second even while its side is muted or silent, so 20
    // quiet seconds are a lost network, not a pause; it is long enough to
    // ride out a switch between Wi-Fi and cellular, and it ends the call
    // before the signalling's 30 s time-outs would.
    static constexpr double kNoMediaSeconds = 20;

    VoipBaseViewController();
    ~VoipBaseViewController() override;

    std::string targetId;
    std::string remoteIP;
    int remotePort = 0;
    std::string sessionId;
    int remoteControlPort = 0;
    std::uint64_t finishState = 0;
    std::string ringSoundURL;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Buttons.
    void endVoip();
    void muteStatusWillChange();
    void speakerStatusWillChange();

    void endVoipAndExit();
    void startCalculateTime();
    void stopCalculateTime();
    void calculateTimeReducing();
    void stopReducingTime();
    void startRinging();
    void stopRinging();
    // Asks the media bridge for the route and shows the one it takes.
    void speakerStatusDidChange(bool on);
    void didAcceptVoIPCall();
    virtual void didFinishVoIPCall() {}

    // "mm:ss" below an hour, else "hh:mm:ss" (hours 99 from 100 hours on).
    static std::string durationText(std::int64_t seconds);

    bool ended() const { return ended_; }
    std::shared_ptr<platform::View> contentView;
    std::shared_ptr<platform::Label> timeConsumingLabel;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Button> muteButton, speakerButton, endButton;
    std::shared_ptr<platform::AlertView> errAlert;
    std::shared_ptr<platform::AudioPlayer> ringingPlayer;

    // TKSendMessageDelegate: nothing in the base.
    void responseSendMessageStatus(int64_t, int64_t, const TKObject&) override {}
    void audioPlayerDidFinishPlaying(platform::AudioPlayer& player, bool successfully) override;
    void alertViewClickedButton(platform::AlertView&, int index) override;

protected:
    // The no-answer count-down has run out: the call closes without a word
    // to the other side (the outgoing screen tells the callee).
    virtual void noAnswer();
    // Runs `work` on the main loop while the screen has not ended.
    void runOnMain(std::function<void(VoipBaseViewController&)> work);
    void showFailure(const std::string& message);
    void layoutVoipView();
    void layoutUserInfoUI(const std::shared_ptr<TKUserInfo>& user);
    // Starts the voice path towards the relay; false when it could not.
    bool startVoicePath();
    virtual void onReceivedMessage(const std::shared_ptr<TKMessage>& message) = 0;
    void observeMessages();

private:
    void updateCallingTime();
    void updateReducingTime();
    void watchMedia(double now);

    std::atomic<bool> ended_{false};
    std::shared_ptr<platform::Timer> calllingTimer_;
    double startTime_ = 0;
    double delayTime_ = 0;
    double lastMediaTime_ = 0;
    std::uint64_t lastMediaCount_ = 0;
};
