/*
 * Keeps the last rates and turns bandwidth estimates into a quality level and a bandwidth band for
 * the video observers. Encoder and decoder rate notifications both go through StoreRates, which
 * records the rates. When an RTP/RTCP interface is present, StoreRates also asks it for the
 * receive estimate and passes that to UpdateBandwidth. The decoder's codec-change notification
 * sets the resolution class, which UpdateBandwidth needs before it moves the quality level. Every
 * read and write of the shared state takes the recursive lock, so the setters can be called from
 * UpdateBandwidth while it already holds that lock.
 */
#include "velk4ios/VideoObserver.h"

void VideoObserver::SetCallbacks(Callback bandwidthBand, long bandUserData, Callback qualityLevel, long levelUserData) {
    std::lock_guard lock(mutex_);
    bandCallback_ = std::move(bandwidthBand);
    bandUserData_ = bandUserData;
    levelCallback_ = std::move(qualityLevel);
    levelUserData_ = levelUserData;
}

void VideoObserver::SetQualityLevel(int level) {
    std::lock_guard lock(mutex_);
    quality_ = level;
    if (levelCallback_) levelCallback_(level, levelUserData_);
}

void VideoObserver::SetBandwidthBand(int band) {
    std::lock_guard lock(mutex_);
    band_ = band;
    if (bandCallback_) bandCallback_(band, bandUserData_);
}

void VideoObserver::StoreRates(unsigned int framerate, unsigned int bitrate) {
    {
        std::lock_guard lock(mutex_);
        frameRate_ = framerate;
        bitRate_ = bitrate;
    }
    unsigned int estimate = 0;
    // Only channel 0's estimate is asked for, after the lock is released; a failed query leaves
    // level and band as they were.
    if (rtpRtcp_ && rtpRtcp_->GetEstimatedReceiveBandwidth(0, &estimate) == 0) UpdateBandwidth(estimate);
}

void VideoObserver::UpdateBandwidth(unsigned int estimate) {
    std::lock_guard lock(mutex_);
    // The first countdown_ estimates (five as initialised) are dropped, and nothing in this file
    // resets the countdown.
    if (countdown_ > 0) {
        --countdown_;
        return;
    }
    // Only a resolution class of 2 or more moves the level; in this file only the decoder's
    // IncomingCodecChanged sets the class.
    if (resolutionClass_ >= 2) {
        switch (quality_) {
            case 0:
                // Level 0 settles on the first counted estimate: 201000 bit/s or more gives 3,
                // less gives 1; level 3 has no case and stays.
                SetQualityLevel(estimate > 200999 ? 3 : 1);
                counter_ = 0;
                break;
            case 2:
                // Three low estimates in a row drop level 2 to 1; any higher one restarts the
                // count.
                if (estimate <= 200999) {
                    if (++counter_ >= 3) {
                        SetQualityLevel(1);
                        counter_ = 0;
                    }
                } else {
                    counter_ = 0;
                }
                break;
            case 1:
                // Needs three estimates of at least 250000 in a row, so one between 201000 and
                // 249999 restarts the count and the level holds.
                if (estimate >= 250000) {
                    if (++counter_ >= 3) {
                        SetQualityLevel(2);
                        counter_ = 0;
                    }
                } else {
                    counter_ = 0;
                }
                break;
            default:
                break;
        }
    }
    int band = band_;
    // Example: 90000 gives band 1, 180000 band 2, 250000 band 3; 120000 keeps the current band, or
    // gives 2 while the band is still 0.
    if (estimate <= 100999) {
        band = 1;
    } else if (estimate > 200999) {
        band = 3;
    } else if (estimate >= 150000) {
        band = 2;
    } else if (band_ == 0) {
        band = 2;
    }
    // The band callback fires only on a change.
    if (band != band_) SetBandwidthBand(band);
}

unsigned int VideoObserver::lastFrameRate() const {
    std::lock_guard lock(mutex_);
    return frameRate_;
}

unsigned int VideoObserver::lastBitRate() const {
    std::lock_guard lock(mutex_);
    return bitRate_;
}

int VideoObserver::qualityLevel() const {
    std::lock_guard lock(mutex_);
    return quality_;
}

int VideoObserver::bandwidthBand() const {
    std::lock_guard lock(mutex_);
    return band_;
}

int VideoObserver::resolutionClass() const {
    std::lock_guard lock(mutex_);
    return resolutionClass_;
}

void VideoDecoderObserver::IncomingCodecChanged(int, const VideoCodec& codec) {
    long pixels = static_cast<long>(codec.width) * codec.height;
    std::lock_guard lock(mutex_);
    // Example: 640x480 is 307200 pixels, class 2; 1280x720 is 921600, class 3; anything under
    // 307200 pixels is class 1.
    resolutionClass_ = pixels <= 307199 ? 1 : pixels <= 921599 ? 2 : 3;
}

void VideoDecoderObserver::IncomingReceiveCodec(int, const VideoCodec& codec) {
    std::lock_guard lock(mutex_);
    codec_ = codec;
}

VideoCodec VideoDecoderObserver::lastCodec() const {
    std::lock_guard lock(mutex_);
    return codec_;
}

void VideoDecoderObserver::IncomingRate(int, unsigned int framerate, unsigned int bitrate) {
    StoreRates(framerate, bitrate);
}

void VideoEncoderObserver::OutgoingRate(int, unsigned int framerate, unsigned int bitrate) {
    StoreRates(framerate, bitrate);
}
