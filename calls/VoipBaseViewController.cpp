/*
 * Base of the call screens: it builds the call view and drives one repeating one-second timer.
 * That timer first counts down to no answer, then runs the duration clock and watches the voice
 * path for a lost network. It also plays the ring-back tone, switches mute and loudspeaker, and
 * ends a call exactly once. viewDidLoad resets the bridge's port and switches, and viewDidAppear
 * starts the count-down. startCalculateTime replaces the count-down once the call is accepted, and
 * endVoipAndExit tears everything down. Results from other threads reach the screen through
 * runOnMain, and any result arriving after the end is dropped.
 */
#include "calls/VoipBaseViewController.h"

#include <cmath>
#include <cstdio>

#include "calls/TKAVLibCaller.h"
#include "calls/TKVoipManager.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKSoundPlayer.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/services/ProximitySensor.h"
#include "platform/services/SystemSound.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainThreadRelease.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {

std::shared_ptr<Label> whiteLabel(Rect frame, const std::string& text) {
    auto label = std::make_shared<Label>(frame);
    label->backgroundColor = Color::clear();
    label->textColor = Color::whiteColor();
    label->textAlignment = TextAlignment::Center;
    label->text = text;
    return label;
}

// Pads below ten only: 7 gives "07" and 42 gives "42".
std::string twoDigits(std::int64_t n) {
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

}  // namespace

VoipBaseViewController::VoipBaseViewController() = default;

// Covers a screen released without endVoipAndExit having run.
VoipBaseViewController::~VoipBaseViewController() {
    if (calllingTimer_) calllingTimer_->invalidate();
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Worked examples: 125 gives "02:05", 3725 gives hours 1, minutes 2, seconds 5, so "01:02:05". A
// negative value gives "00:00". From 360000 s on, the hours stay at 99 while minutes and seconds
// keep following s.
std::string VoipBaseViewController::durationText(std::int64_t s) {
    if (s < 0) s = 0;
    std::int64_t hours = s < 360000 ? s / 3600 : 99;
    std::int64_t minutes = (s / 60) % 60;
    std::int64_t seconds = s % 60;
    if (hours < 1) return twoDigits(minutes) + ":" + twoDigits(seconds);
    return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
}

void VoipBaseViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    // The call's port: the system's choice, bound by the first signalling
    // request and then taken by the media transport.
    TKAVLibCaller::sharedAVLibCaller().setVoipLocalPort(0);
    // A new call starts unmuted, on the earpiece.
    TKAVLibCaller::sharedAVLibCaller().resetSwitches();
    // Set back to false in endVoipAndExit.
    TKKitUtility::setVoipRunning(true);
    layoutVoipView();
    // Switched off again in viewDidDisappear.
    ProximitySensor::shared().setMonitoringEnabled(true);
}

// Everything is placed from the bottom of the application frame. The end button sits 79 points
// above it, and the mute and speaker row sits 105 points above the end button. On a 320-point
// width, mute starts at x 48 and speaker at x 200, each 72 wide.
void VoipBaseViewController::layoutVoipView() {
    Rect frame = Screen::applicationFrame();
    contentView = std::make_shared<View>(frame);
    contentView->backgroundColor = Color::black();
    double w = view()->frame().size.width;
    double b = frame.origin.y + frame.size.height;
    endButton = Button::withType(ButtonType::Custom);
    endButton->setFrame(Rect{12.5, b - 79, w - 25, 44});
    endButton->setBackgroundImage(TKKitUtility::imageNamed("voip/end_btn_normal"));
    endButton->setBackgroundImage(TKKitUtility::imageNamed("voip/end_btn_hover"), StateHighlighted);
    endButton->backgroundColor = Color::rgb(220, 50, 50);
    endButton->setTitle("结束");
    endButton->addTarget(self<VoipBaseViewController>(), &VoipBaseViewController::endVoip, TouchUpInside);
    contentView->addSubview(endButton);
    double top = endButton->frame().origin.y - 105;
    muteButton = Button::withType(ButtonType::Custom);
    muteButton->setFrame(Rect{w / 2 - 112, top, 72, 72});
    // The selected state is the switch, and shows: the hover picture while
    // pressed and while on. The button is named after its label.
    muteButton->setImage(TKKitUtility::imageNamed("voip/mute_btn_normal"));
    muteButton->setImage(TKKitUtility::imageNamed("voip/mute_btn_hover"), StateHighlighted);
    muteButton->setImage(TKKitUtility::imageNamed("voip/mute_btn_hover"), StateSelected);
    muteButton->accessibilityLabel = "静音";
    muteButton->addTarget(self<VoipBaseViewController>(), &VoipBaseViewController::muteStatusWillChange, TouchUpInside);
    contentView->addSubview(muteButton);
    auto muteLabel = whiteLabel(Rect{w / 2 - 112, top + 72 + 5, 72, 22}, "静音");
    muteLabel->tag = kMuteLabelTag;
    contentView->addSubview(muteLabel);
    speakerButton = Button::withType(ButtonType::Custom);
    speakerButton->setFrame(Rect{w / 2 + 40, top, 72, 72});
    speakerButton->setImage(TKKitUtility::imageNamed("voip/speaker_btn_normal"));
    speakerButton->setImage(TKKitUtility::imageNamed("voip/speaker_btn_hover"), StateHighlighted);
    speakerButton->setImage(TKKitUtility::imageNamed("voip/speaker_btn_hover"), StateSelected);
    speakerButton->accessibilityLabel = "免提";
    speakerButton->addTarget(self<VoipBaseViewController>(), &VoipBaseViewController::speakerStatusWillChange,
                             TouchUpInside);
    contentView->addSubview(speakerButton);
    auto speakerLabel = whiteLabel(Rect{w / 2 + 40, top + 72 + 5, 72, 22}, "免提");
    speakerLabel->tag = kSpeakerLabelTag;
    contentView->addSubview(speakerLabel);
    // The status line is there from the start; the user record fills the name.
    auto portraitBackground = std::make_shared<ImageView>(TKKitUtility::imageNamed("voip/portrait_bg"));
    // A 640 by 1136 pixel screen has room for the portrait lower down.
    Rect screen = Screen::bounds();
    bool tall = std::lround(screen.size.width * Screen::scale()) == 640 &&
                std::lround(screen.size.height * Screen::scale()) == 1136;
    // The portrait background's top is at 105 on that screen and at 41 on any other.
    portraitBackground->setFrame(Rect{(w - 125) / 2, 105.0 - (tall ? 0 : 64), 125, 125});
    auto portrait = std::make_shared<ImageView>(TKKitUtility::imageNamed("default_portrait"));
    portrait->setFrame(Rect{5, 5, 115, 115});
    portraitBackground->addSubview(portrait);
    contentView->addSubview(portraitBackground);
    double below = portraitBackground->frame().origin.y + 125;
    nameLabel = whiteLabel(Rect{20, below + 15, w - 40, 20}, "");
    contentView->addSubview(nameLabel);
    timeConsumingLabel = whiteLabel(Rect{20, below + 15 + 20 + 9, w - 40, 20}, "正在呼叫中…");
    contentView->addSubview(timeConsumingLabel);
    view()->addSubview(contentView);
    TKKitDataCenter::getUserInfoFromProviderWithUserId(
        targetId, [found = guardedOnMain<VoipBaseViewController>(&VoipBaseViewController::layoutUserInfoUI)](
                      std::shared_ptr<TKUserInfo> user) {
            // Only a found user is passed on; otherwise the name line stays empty.
            if (user) found(user);
        });
}

void VoipBaseViewController::layoutUserInfoUI(const std::shared_ptr<TKUserInfo>& user) {
    if (user) nameLabel->text = user->name();
}

void VoipBaseViewController::viewDidAppear(bool animated) {
    TKBasicViewController::viewDidAppear(animated);
    // The call view is laid out for the whole screen: it goes into the
    // navigation stack's own view, over the bar, so that its end button is
    // inside the window.
    if (auto* nav = navigationController()) {
        if (contentView) nav->view()->addSubview(contentView);
        // The bar goes black with the call view while the call shows.
        nav->navigationBar()->backgroundImage = TKKitUtility::createImageWithColor(Color::black());
    }
    // Each appearance restarts the count-down from now, because the start time is reset.
    calculateTimeReducing();
}

void VoipBaseViewController::viewWillDisappear(bool animated) {
    TKBasicViewController::viewWillDisappear(animated);
    // The application's blue bar again.
    if (auto* nav = navigationController())
        nav->navigationBar()->backgroundImage = TKKitUtility::createImageWithColor(Color::rgb(43, 132, 210));
    // viewDidAppear adds this view to the navigation view again on the next appearance.
    if (contentView) contentView->removeFromSuperview();
}

void VoipBaseViewController::viewDidDisappear(bool animated) {
    TKBasicViewController::viewDidDisappear(animated);
    NotificationCenter::defaultCenter().removeObserver(this);
    ProximitySensor::shared().setMonitoringEnabled(false);
}

void VoipBaseViewController::observeMessages() {
    NotificationCenter::defaultCenter().addObserver(
        TKDidReceiveMessageNotification,
        guardedOnAnyThread<VoipBaseViewController>([](VoipBaseViewController& s, const Notification& n) {
            const auto* message = n.objectAs<std::shared_ptr<TKMessage>>();
            // This callback can run on any thread. Messages are dropped after the end and when
            // they come from other chats, and onReceivedMessage runs on the posting thread.
            if (!message || !*message || s.ended_) return;
            if ((*message)->targetId != s.targetId) return;
            s.onReceivedMessage(*message);
        }),
        this);
}

void VoipBaseViewController::runOnMain(std::function<void(VoipBaseViewController&)> work) {
    guardedOnMain<VoipBaseViewController>([work = std::move(work)](VoipBaseViewController& s) {
        // ended_ is checked when the work runs on main, not when it is queued, so a result queued
        // just before the end still gets dropped.
        if (s.ended_) return;  // a late result: the screen has ended
        work(s);
    })();
}

void VoipBaseViewController::showFailure(const std::string& message) {
    // A newer failure replaces the shown alert without animation, so at most one is up. The screen
    // is its delegate, so its button ends the call.
    if (errAlert) errAlert->dismissWithClickedButtonIndex(0, false);
    errAlert = std::make_shared<AlertView>("提示", message, self<VoipBaseViewController>(), std::nullopt,
                                           std::vector<std::string>{"确定"});
    errAlert->show();
}

void VoipBaseViewController::alertViewClickedButton(AlertView&, int index) {
    // Index 0 is the only button, "确定".
    if (index == 0) endVoipAndExit();
}

bool VoipBaseViewController::startVoicePath() {
    // remoteIP and remotePort are the screen's fields, set before this call. It returns false on a
    // port outside 1 to 65535 or on any failed media step.
    return TKAVLibCaller::sharedAVLibCaller().createAvLibLinkWithUserId(targetId, sessionId, remoteIP, remotePort);
}

// ---------------------------------------------------------------- timers

void VoipBaseViewController::calculateTimeReducing() {
    // Count-down and clock share the one timer slot, so any earlier timer is stopped first. The
    // immediate update checks the time at zero.
    stopReducingTime();
    delayTime_ = platform::clock().now();
    calllingTimer_ = Timer::scheduled(
        1, true, guarded<VoipBaseViewController>([](VoipBaseViewController& s, Timer&) { s.updateReducingTime(); }));
    updateReducingTime();
}

void VoipBaseViewController::updateReducingTime() {
    auto elapsed = static_cast<std::int64_t>(platform::clock().now() - delayTime_);
    // Elapsed time is cut to whole seconds and must go strictly past the limit. The timer is
    // stopped before noAnswer, so noAnswer runs once even when a subclass overrides it to send
    // messages.
    if (elapsed > static_cast<std::int64_t>(kNoAnswerSeconds)) {
        stopReducingTime();
        noAnswer();
    }
}

void VoipBaseViewController::noAnswer() {
    // The base ends without telling the other side.
    endVoipAndExit();
}

void VoipBaseViewController::stopReducingTime() {
    if (calllingTimer_) calllingTimer_->invalidate();
    calllingTimer_.reset();
}

void VoipBaseViewController::startCalculateTime() {
    stopReducingTime();
    startTime_ = platform::clock().now();
    lastMediaTime_ = startTime_;
    // The media baseline is taken at acceptance, so quiet time is counted from then.
    lastMediaCount_ = TKAVLibCaller::sharedAVLibCaller().mediaDatagrams().accepted;
    calllingTimer_ = Timer::scheduled(
        1, true, guarded<VoipBaseViewController>([](VoipBaseViewController& s, Timer&) { s.updateCallingTime(); }));
    updateCallingTime();
}

void VoipBaseViewController::updateCallingTime() {
    double now = platform::clock().now();
    // For example, 65 s shows as "01:05".
    timeConsumingLabel->text = durationText(static_cast<std::int64_t>(now - startTime_));
    watchMedia(now);
}

void VoipBaseViewController::watchMedia(double now) {
    auto& caller = TKAVLibCaller::sharedAVLibCaller();
    std::uint64_t count = caller.mediaDatagrams().accepted;
    // Only a running voice path can hear nothing: before it runs (the
    // relay's answer still to come) the signalling's own time-out holds.
    if (!caller.running() || count != lastMediaCount_) {
        lastMediaCount_ = count;
        lastMediaTime_ = now;
        return;
    }
    // The call ends only after the path has run for kNoMediaSeconds with an unchanged count. For
    // example, a count stuck at 500 since t=10 ends the call at the first tick where now minus 10
    // reaches the limit.
    if (now - lastMediaTime_ < kNoMediaSeconds) return;
    platform::log("call: nothing from the relay for " + std::to_string(static_cast<int>(kNoMediaSeconds)) +
                  " s, the call ends");
    // Ended as a failed call: the other side is told (when the messaging
    // service can still be reached; else its own watch ends it), the voice
    // path and the relay's session end, and the parent reads why.
    endVoip();
    // This alert is not errAlert and has no delegate, so it outlives the screen's dismissal and
    // its button does nothing more.
    auto alert = std::make_shared<AlertView>("提示", "当前网络不可用", std::weak_ptr<AlertViewDelegate>(), std::nullopt,
                                             std::vector<std::string>{"确定"});
    alert->show();
}

void VoipBaseViewController::stopCalculateTime() {
    stopReducingTime();
}

// ---------------------------------------------------------------- sound and switches

void VoipBaseViewController::startRinging() {
    // The ring-back tone plays through the loudspeaker. If the file is missing or does not decode,
    // there is no tone, but message sounds are still silenced below.
    AudioSession::shared().setCategory(AudioSession::kCategoryPlayback);
    AudioSession::shared().overrideOutputToSpeaker(true);
    AudioSession::shared().setActive(true);
    if (auto bytes = fs_util::readFile(ringSoundURL)) {
        bool error = false;
        auto player = AudioPlayer::withData(*bytes, &error);
        if (!error && player) {
            // The previous player is stopped first, so two tones never overlap.
            if (ringingPlayer) ringingPlayer->stop();
            ringingPlayer = player;
            ringingPlayer->numberOfLoops = -1;  // until stopped
            ringingPlayer->prepareToPlay();
            // The ring player's delegate.
            ringingPlayer->delegate = std::weak_ptr<AudioPlayerDelegate>(self<VoipBaseViewController>());
            ringingPlayer->play();
        }
    }
    TKSoundPlayer::defaultPlayer().setNeedsPlay(false);
}

void VoipBaseViewController::stopRinging() {
    // Message sounds come back even if no tone ever played.
    TKSoundPlayer::defaultPlayer().setNeedsPlay(true);
    if (ringingPlayer) ringingPlayer->stop();
}

void VoipBaseViewController::audioPlayerDidFinishPlaying(AudioPlayer& player, bool) {
    // Players are compared by identity, so a replaced player finishing does not drop the current
    // one.
    if (ringingPlayer.get() == &player) ringingPlayer.reset();
}

// The buttons show what the voice path does: a choice made before it runs
// is kept for its start, one the media layer refuses leaves the button as
// it was.
void VoipBaseViewController::muteStatusWillChange() {
    auto& caller = TKAVLibCaller::sharedAVLibCaller();
    // The new value is toggled from the bridge's state, not from the button's.
    caller.setAudioMute(!caller.muted());
    muteButton->setSelected(caller.muted());
}

void VoipBaseViewController::speakerStatusWillChange() {
    speakerStatusDidChange(!TKAVLibCaller::sharedAVLibCaller().loudSpeaker());
}

void VoipBaseViewController::speakerStatusDidChange(bool on) {
    auto& caller = TKAVLibCaller::sharedAVLibCaller();
    caller.SetLoudSpeakerEnable(on);
    bool speaker = caller.loudSpeaker();
    // The audio session follows the value the bridge kept, not the one requested: playback for the
    // loudspeaker, play-and-record for the earpiece.
    AudioSession::shared().setCategory(speaker ? AudioSession::kCategoryPlayback
                                               : AudioSession::kCategoryPlayAndRecord);
    if (speakerButton) speakerButton->setSelected(speaker);
}

void VoipBaseViewController::didAcceptVoIPCall() {
    // The route the parent chose while it rang (the earpiece unless 免提).
    speakerStatusDidChange(TKAVLibCaller::sharedAVLibCaller().loudSpeaker());
}

// ---------------------------------------------------------------- hang-up

void VoipBaseViewController::endVoip() {
    if (ended_) return;
    auto finish = std::make_shared<TKVoipFinishMessage>();
    finish->toId = targetId;
    finish->finishState = finishState;
    // The finish message carries finishState and is sent without a delegate, so its send result is
    // not watched.
    TKIMClient::sharedTKIMClient().sendMessage(TKConversationTypePrivate, targetId, finish,
                                               std::shared_ptr<TKSendMessageDelegate>(), TKObject{});
    endVoipAndExit();
}

void VoipBaseViewController::endVoipAndExit() {
    // exchange lets only the first of competing paths (alert button, timer, finish message) tear
    // down.
    if (ended_.exchange(true)) return;
    stopReducingTime();
    stopRinging();
    if (errAlert) {
        // If dismissing reports button 0 back to the screen, that re-entry returns at once,
        // because ended_ is already set.
        errAlert->dismissWithClickedButtonIndex(0, true);
        errAlert.reset();
    }
    TKAVLibCaller::sharedAVLibCaller().UnInitAVSDK();
    // The receivers are empty, so the reply is not read. With an empty sessionId nothing is sent,
    // but the idle timer is still re-enabled.
    TKVoipManager::sharedVoipManager().endVoipWith(targetId, sessionId, {}, {});
    TKKitUtility::setVoipRunning(false);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The parent hears of the end before the screen is dismissed.
    didFinishVoIPCall();
    if (auto* nav = navigationController()) {
        nav->dismissViewController(true);
    } else {
        dismissViewController(true);
    }
}
