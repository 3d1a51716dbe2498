// Helpers of the media tests: the trace lines written during a test, a
// plain UDP socket on 127.0.0.1 playing the far end, and a recording of
// what the transport hands to the engines' network interfaces.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/UdpPeer.h"
#include "velk4ios/Trace.h"
#include "velk4ios/engine/VideoEngine.h"
#include "velk4ios/engine/VoiceEngine.h"

namespace mediatest {

using Bytes = std::vector<std::uint8_t>;

// Collects every trace line while it lives (filter: everything).
class TraceLines final : public TraceCallback {
public:
    // The callback and filter are process-wide, so only one instance should live at a time: an
    // inner one's destructor would leave the callback null.
    TraceLines() {
        previousFilter_ = Trace::LevelFilter();
        Trace::SetLevelFilter(kTraceAll);
        Trace::SetTraceCallback(this);
    }
    // Unhooks the callback before restoring the filter, so no line reaches this object once it is
    // being destroyed.
    ~TraceLines() override {
        Trace::SetTraceCallback(nullptr);
        Trace::SetLevelFilter(previousFilter_);
    }
    // May be called from the engine's threads, hence the lock; the text is taken by length, not by
    // a terminator. lines_ and levels_ grow together, so index i of one matches index i of the
    // other.
    void Print(int level, const char* message, int length) override {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(message, static_cast<std::size_t>(length));
        levels_.push_back(level);
    }
    bool contains(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
    int count(const std::string& text) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        // Counts matching lines, not occurrences: a line holding the text twice counts once.
        for (const auto& l : lines_) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool containsError(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // Relies on levels_ being parallel to lines_, which Print and clear both keep.
            if (levels_[i] == kTraceError && lines_[i].find(text) != std::string::npos) return true;
        }
        return false;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
        levels_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<int> levels_;
    int previousFilter_;
};

// A UDP socket on 127.0.0.1 (a port of its own, or the one given).
using Peer = testsupport::UdpPeer;

// What the transport delivered to the engines, as "voice rtp 3 <bytes>".
class RecordingNetwork final : public VoENetwork {
public:
    struct Delivery {
        bool video, rtcp;
        int channel;
        Bytes data;
    };
    // The registration and release calls do nothing and report success, so a transport's setup
    // proceeds without a real engine.
    int Release() override { return 0; }
    int RegisterExternalTransport(int, Transport&) override { return 0; }
    int DeRegisterExternalTransport(int) override { return 0; }
    int ReceivedRTPPacket(int channel, const void* data, std::size_t length) override {
        return add(false, false, channel, data, length);
    }
    int ReceivedRTCPPacket(int channel, const void* data, std::size_t length) override {
        return add(false, true, channel, data, length);
    }
    // The video face records into the same list, with video set, so one ordered list holds both
    // kinds.
    ViENetwork* video() { return &videoSide_; }
    // Returns a copy taken under the lock, so a test can inspect it while the transport keeps
    // delivering.
    std::vector<Delivery> deliveries() const {
        std::lock_guard lock(mutex_);
        return deliveries_;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return deliveries_.size();
    }

private:
    class VideoSide final : public ViENetwork {
    public:
        explicit VideoSide(RecordingNetwork* owner) : owner_(owner) {}
        int Release() override { return 0; }
        int RegisterSendTransport(int, Transport&) override { return 0; }
        int DeregisterSendTransport(int) override { return 0; }
        int SetMTU(int, unsigned int) override { return 0; }
        int ReceivedRTPPacket(int channel, const void* data, std::size_t length) override {
            return owner_->add(true, false, channel, data, length);
        }
        int ReceivedRTCPPacket(int channel, const void* data, std::size_t length) override {
            return owner_->add(true, true, channel, data, length);
        }

    private:
        RecordingNetwork* owner_;
    };
    // Copies the bytes at once, since only the caller owns data; returns 0 for every packet.
    int add(bool video, bool rtcp, int channel, const void* data, std::size_t length) {
        std::lock_guard lock(mutex_);
        const auto* p = static_cast<const std::uint8_t*>(data);
        deliveries_.push_back({video, rtcp, channel, Bytes(p, p + length)});
        return 0;
    }
    mutable std::mutex mutex_;
    std::vector<Delivery> deliveries_;
    // Declared after mutex_ and deliveries_, which add uses; it only stores the owner pointer
    // while being built.
    VideoSide videoSide_{this};
};

}  // namespace mediatest
