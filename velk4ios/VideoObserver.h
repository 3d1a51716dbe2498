// Watches the video engine's rates: VideoEncoderObserver (outgoing) and
// VideoDecoderObserver (incoming) keep the last frame and bit rates, and
// from the engine's bandwidth estimates a quality level and a bandwidth
// band, reported through two optional callbacks.
//
// Thread contract: the rate and codec notifications come on the video
// engine's threads; the level, band and callbacks are guarded by the
// observer's own lock, which is held while a callback runs.
#pragma once

#include <functional>
#include <mutex>

#include "velk4ios/engine/VideoEngine.h"

class VideoObserver {
public:
    using Callback = std::function<void(int value, long userData)>;

    explicit VideoObserver(ViERTP_RTCP* rtpRtcp) : rtpRtcp_(rtpRtcp) {}
    virtual ~VideoObserver() = default;
    virtual void SetQualityLevel(int level);
    virtual void SetBandwidthBand(int band);

    void SetCallbacks(Callback bandwidthBand, long bandUserData, Callback qualityLevel, long levelUserData);
    // Moves the quality level and the band by one estimate (bit/s).
    void UpdateBandwidth(unsigned int estimate);

    unsigned int lastFrameRate() const;
    unsigned int lastBitRate() const;
    int qualityLevel() const;
    int bandwidthBand() const;
    int resolutionClass() const;

protected:
    void StoreRates(unsigned int framerate, unsigned int bitrate);

    long bandUserData_ = 0;
    long levelUserData_ = 0;
    int countdown_ = 5;
    ViERTP_RTCP* rtpRtcp_;
    Callback bandCallback_;
    Callback levelCallback_;
    mutable std::recursive_mutex mutex_;
    unsigned int frameRate_ = 0;
    unsigned int bitRate_ = 0;
    int quality_ = 0;
    int band_ = 0;
    int resolutionClass_ = 0;
    int counter_ = 0;
};

class VideoDecoderObserver final : public ViEDecoderObserver, public VideoObserver {
public:
    explicit VideoDecoderObserver(ViERTP_RTCP* rtpRtcp) : VideoObserver(rtpRtcp) {}
    void IncomingCodecChanged(int channel, const VideoCodec& codec) override;
    void IncomingReceiveCodec(int channel, const VideoCodec& codec) override;
    void IncomingRate(int channel, unsigned int framerate, unsigned int bitrate) override;
    void RequestNewKeyFrame(int) override {}
    VideoCodec lastCodec() const;

private:
    VideoCodec codec_;
};

class VideoEncoderObserver final : public ViEEncoderObserver, public VideoObserver {
public:
    explicit VideoEncoderObserver(ViERTP_RTCP* rtpRtcp) : VideoObserver(rtpRtcp) {}
    void OutgoingRate(int channel, unsigned int framerate, unsigned int bitrate) override;
};
