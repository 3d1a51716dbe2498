// The chat row of a voice message: a bubble 60 points wide plus 2 per
// second, the length beside it ("7''"), a dot beside a received recording not
// yet listened to; a tap plays it through the data centre's one player with
// a four-frame animation, a second tap stops it. One recording plays at a
// time in the whole process: the playback state is shared by every voice
// row. Main thread only (taps, timer, notifications, player calls).
#pragma once

#include <memory>

#include "messaging/kit/TKMessageCell.h"
#include "messaging/lib/TKMessageContent.h"
#include "platform/Timer.h"
#include "platform/services/AudioPlayer.h"

class TKVoiceMessageCell : public TKMessageCell, public platform::AudioPlayerDelegate {
public:
    explicit TKVoiceMessageCell(bool isOwner, platform::CellStyle style = platform::CellStyle::Default,
                                std::string reuseIdentifier = tkchat::kCellReuseIdentifier);
    ~TKVoiceMessageCell() override;

    static double bubbleWidth(std::int64_t seconds) { return static_cast<double>(seconds) * 120 / 60 + 60; }

    std::int32_t duration = 0;
    std::shared_ptr<platform::ImageView> playVoiceView;
    std::shared_ptr<platform::Label> voiceDuraionLabel;
    std::shared_ptr<platform::ImageView> voiceUnreadTagView;
    TKData wavData;

    void configWithMessage(const std::shared_ptr<TKMessage>& message) override;
    // "[语音]", "[语音 未听]" beside a recording not yet listened to, "[语音 播放中]".
    std::string contentPlaceholder() const override;
    void handleTapMessage(platform::GestureRecognizer& gesture) override;
    // One animation step.
    void scheduleOperarion();
    // Stops whatever plays.
    void stopPlayAudio();

    void audioPlayerDidFinishPlaying(platform::AudioPlayer&, bool) override { playbackEnded(); }
    void audioPlayerDecodeErrorDidOccur(platform::AudioPlayer&) override { playbackEnded(); }

    // The shared playback state (tests read it).
    static bool isPlaying();
    // 1 own, 0 other side, -1 none.
    static int lastSide();
    static void resetPlaybackForTesting();

protected:
    void cellReceiveNotification(const platform::Notification& n) override { followSendStatus(n); }

private:
    void playbackEnded();
    std::string restingImage(int side) const;
};
