/*
 * Draws a voice message row and plays its recording. The playback state lives in one process-wide
 * VoicePlayback shared by every voice row, so a tap on any row first stops what another row
 * started. A tap calls the data centre's player with this cell as a weak delegate. It then starts
 * a half-second timer that steps a four-frame icon animation and marks a received message as
 * listened. Playback ends in one of three ways: the player's finish or decode-error callback calls
 * playbackEnded(), a later tap stops it, or a kStopPlaying or enter-background notification calls
 * stopPlayAudio().
 */
#include "messaging/kit/TKVoiceMessageCell.h"

#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKIMClient.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/Log.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// lastSide is 1 for the own side, 0 for the other side and -1 when nothing plays. playingIcon is
// weak, so a recycled or freed row never stays alive just to be reset.
struct VoicePlayback {
    int lastSide = -1;
    bool playing = false;
    std::weak_ptr<ImageView> playingIcon;
    std::shared_ptr<Timer> timer;
    int frame = 0;
};
VoicePlayback& voicePlayback() {
    static VoicePlayback state;
    return state;
}
// The received-status value that marks a voice message as listened. It is written on first play
// and compared when the row is laid out.
constexpr std::uint64_t kListened = 2;

void stopVoiceAnimation(VoicePlayback& s) {
    if (s.timer) s.timer->invalidate();
    s.timer.reset();
}
}  // namespace

bool TKVoiceMessageCell::isPlaying() {
    return voicePlayback().playing;
}
int TKVoiceMessageCell::lastSide() {
    return voicePlayback().lastSide;
}
void TKVoiceMessageCell::resetPlaybackForTesting() {
    auto& s = voicePlayback();
    stopVoiceAnimation(s);
    s = VoicePlayback{};
}

TKVoiceMessageCell::TKVoiceMessageCell(bool isOwner, CellStyle style, std::string reuseIdentifier)
    : TKMessageCell(isOwner, style, std::move(reuseIdentifier)) {
    playVoiceView = std::make_shared<ImageView>(Rect());
    voiceDuraionLabel = std::make_shared<Label>(Rect());
    voiceDuraionLabel->font = Font::system(16);
    voiceDuraionLabel->textAlignment = TextAlignment::Center;
    voiceDuraionLabel->backgroundColor = Color::clear();
    voiceUnreadTagView = std::make_shared<ImageView>(TKKitUtility::imageNamed("voice_unread"));
    voiceUnreadTagView->accessibilityLabel = "未听";
    bubbleBg->accessibilityLabel = "播放语音";
    auto* self = this;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(
        tkchat::kStopPlaying, [self](const Notification&) { self->stopPlayAudio(); }, this);
    center.addObserver(
        kApplicationDidEnterBackgroundNotification, [self](const Notification&) { self->stopPlayAudio(); }, this);
}

// The playback animation is stopped only when it belongs to this cell. playVoiceView is still
// alive inside the destructor body, so the comparison works.
TKVoiceMessageCell::~TKVoiceMessageCell() {
    auto& s = voicePlayback();
    if (s.playingIcon.lock() == playVoiceView) stopVoiceAnimation(s);
}

std::string TKVoiceMessageCell::restingImage(int side) const {
    // Any side other than 0 picks the own-side still picture, including -1.
    return side != 0 ? "to_voice_play3" : "from_voice_play3";
}

void TKVoiceMessageCell::configWithMessage(const std::shared_ptr<TKMessage>& message) {
    TKMessageCell::configWithMessage(message);
    if (!message) return;
    auto* voice = dynamic_cast<TKVoiceMessage*>(message->content.get());
    wavData = voice ? voice->wavAudioData : TKData{};
    duration = voice ? static_cast<std::int32_t>(voice->duration) : 0;
    // The bubble grows 2 points per second from 60. A 7-second message gives 7 * 120 / 60 + 60 =
    // 74 points.
    double w = bubbleWidth(duration);
    double px = portraitImageView->frame().x();
    bubbleBg->addSubview(playVoiceView);
    messageContentView->addSubview(voiceDuraionLabel);
    voiceDuraionLabel->text = std::to_string(duration) + "''";
    double height = kPortraitSize;
    if (isowner) {
        // Own messages sit to the left of the portrait with a 10-point gap. The length label sits
        // 36 points further left, and the status view is placed 66 points left and centred on the
        // 36-point bubble: (36 - 25) / 2 + 10 = 15.5.
        double x = px - 10 - w;
        bubbleBg->setFrame(Rect(x, 10, w, 36));
        playVoiceView->setFrame(Rect(w - 40, 10, 16, 16));
        playVoiceView->image = TKKitUtility::imageNamed("to_voice_play");
        voiceDuraionLabel->setFrame(Rect(x - 36, 10, 36, 36));
        placeStatusView(Rect(x - 66, (36 - 25) / 2.0 + 10, 25, 25));
    } else {
        double x = px + 10 + 45;
        double y = 10;
        // With a nickname the bubble moves down to y 33 and the row grows to 59 points, making
        // room for the 20-point name line.
        if (showsNickname()) {
            nicknameLabel->setFrame(Rect(x, 10, std::max(w, 150.0), 20));
            messageContentView->addSubview(nicknameLabel);
            y = 33;
            height = 59;
        }
        bubbleBg->setFrame(Rect(x, y, w, 36));
        playVoiceView->setFrame(Rect(20, 10, 16, 16));
        playVoiceView->image = TKKitUtility::imageNamed("from_voice_play");
        voiceDuraionLabel->setFrame(Rect(x + w + 5, y, 36, 36));
        if (message->receivedStatus != kListened) {
            Rect label = voiceDuraionLabel->frame();
            // The 11-point dot sits 2 points right of the length label and is vertically centred
            // on it: y + (36 - 11) / 2 = y + 12.5.
            voiceUnreadTagView->setFrame(Rect(label.maxX() + 2, label.y() + (label.height() - 11) / 2, 11, 11));
            messageContentView->addSubview(voiceUnreadTagView);
        }
    }
    setContentHeight(height);
}

std::string TKVoiceMessageCell::contentPlaceholder() const {
    auto& s = voicePlayback();
    if (s.playing && s.playingIcon.lock() == playVoiceView) return "[语音 播放中]";
    if (voiceUnreadTagView->superview()) return "[语音 未听]";
    return "[语音]";
}

void TKVoiceMessageCell::handleTapMessage(GestureRecognizer&) {
    // busy_ or a missing message ignores the tap entirely, so no shared state changes.
    if (busy_ || !messageItem) return;
    auto& s = voicePlayback();
    int side = isowner ? 1 : 0;
    // A tap on the side that plays stops it. Only a running playback counts:
    // after a stop the next tap plays at once.
    if (s.playing && side == s.lastSide) {
        stopPlayAudio();
        return;
    }
    if (s.playing) {
        log("self.isowner >>" + std::to_string(side) + ", __lastOwner >" + std::to_string(s.lastSide));
        stopPlayAudio();
    }
    auto me = std::dynamic_pointer_cast<TKVoiceMessageCell>(shared_from_this());
    std::weak_ptr<AudioPlayerDelegate> delegate = me;
    // A row with no audio data never reaches the player. started is false and the branch below
    // leaves the row unheard.
    bool started = wavData && TKKitDataCenter::shareData()->playAudio(*wavData, delegate);
    // Any earlier row's timer is cleared whether or not this playback starts, so two timers never
    // animate at once.
    stopVoiceAnimation(s);
    if (!started) {
        // Nothing plays: the message stays unheard.
        TKKitDataCenter::shareData()->stopPlayAudio();
        TKKitDataCenter::disableProximityMonitoring();
        return;
    }
    s.lastSide = side;
    s.playing = true;
    s.playingIcon = playVoiceView;
    std::weak_ptr<TKVoiceMessageCell> weak = me;
    // The timer holds the cell weakly. A cell freed while playing stops stepping, and its
    // destructor invalidates the timer.
    s.timer = Timer::scheduled(0.5, true, [weak](Timer&) {
        if (auto cell = weak.lock()) cell->scheduleOperarion();
    });
    scheduleOperarion();
    // The immediate step above uses the old frame count. After the reset, ticks every 0.5 s show
    // frames 1, 2, 3, 0 and repeat.
    s.frame = 0;
    // Both the stored status (through the client) and the in-memory item are updated. A later
    // configWithMessage() then no longer adds the unread dot. Messages whose direction is 1 are
    // never marked.
    if (messageItem->messageDirection != 1 && messageItem->receivedStatus != kListened) {
        TKIMClient::sharedTKIMClient().setMessageReceivedStatus(messageItem->messageId, kListened);
        messageItem->receivedStatus = kListened;
    }
    voiceUnreadTagView->removeFromSuperview();
}

void TKVoiceMessageCell::scheduleOperarion() {
    auto& s = voicePlayback();
    ++s.frame;
    playVoiceView->image =
        TKKitUtility::imageNamed((isowner ? "to_voice_play" : "from_voice_play") + std::to_string(s.frame % 4));
}

// Reached from both player callbacks. The image uses this cell's own side, and lastSide is cleared
// so the next tap on either side starts playback.
void TKVoiceMessageCell::playbackEnded() {
    auto& s = voicePlayback();
    playVoiceView->image = TKKitUtility::imageNamed(restingImage(isowner ? 1 : 0));
    stopVoiceAnimation(s);
    s.playing = false;
    s.lastSide = -1;
    TKKitDataCenter::disableProximityMonitoring();
}

void TKVoiceMessageCell::stopPlayAudio() {
    auto& s = voicePlayback();
    TKKitDataCenter::shareData()->stopPlayAudio();
    // The icon of whichever row is playing is reset, even when another cell or a notification
    // observer calls this.
    if (auto icon = s.playingIcon.lock()) icon->image = TKKitUtility::imageNamed(restingImage(s.lastSide));
    stopVoiceAnimation(s);
    s.playing = false;
    // Nothing plays any more: the next tap on either side starts playback.
    s.lastSide = -1;
    TKKitDataCenter::disableProximityMonitoring();
}
