// A call's statistics report: an engine record (device model, times, end
// reason), an audio and a video record (codec, stream ids, counters), sent
// as one text to the statistics server (port 8081, path "velk_statistics")
// with a small HTTP POST of its own when the session ends. The sessions of
// this system make no collector; the hooks are in place for one that does.
//
// Also here: the device model lookup (VELK_GetPhoneStr), the blocking TCP
// client and the HTTP POST with its response parser.
//
// Thread contract: the collector's operations are serialised by its own
// lock; Report runs on the thread that destroys the session and the upload
// runs on the collector's upload thread, which Report starts and the
// destructor waits for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "velk4ios/engine/VideoEngine.h"
#include "velk4ios/engine/VoiceEngine.h"

class VideoEncoderObserver;
class VideoDecoderObserver;

struct StatisticsTime {
    int second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;
};

struct EngineRecord {
    int os = 0;
    std::string machine;  // at most 99 characters
    std::string license;  // at most 9 characters
    int network = 0;
    int endReason = 0;
    StatisticsTime begin, end;
};

struct MinMaxAverage {
    int max = 0, min = 0, average = 0;
};

struct AudioRecord {
    std::string codec;  // at most 31 characters
    std::uint32_t localSsrc = 0, remoteSsrc = 0;
    int asb = 0, asp = 0, arb = 0, arp = 0;
    int aslp = 0, arlp = 0, ardp = 0;
    MinMaxAverage rtt;
};

struct VideoRecord {
    std::string codec;
    int width = 0, height = 0, framerate = 0;
    std::uint32_t localSsrc = 0, remoteSsrc = 0;
    int asb = 0, asp = 0, arb = 0, arp = 0, alp = 0, anp = 0, afp = 0;
    MinMaxAverage rtt, sbps, rbps, sfps, rfps, sbw, rbw;
};

class StatisticsCollector {
public:
    // `host` and `port` of the statistics server.
    explicit StatisticsCollector(std::string host = "127.0.0.1", int port = 8081);
    ~StatisticsCollector();
    StatisticsCollector(const StatisticsCollector&) = delete;
    StatisticsCollector& operator=(const StatisticsCollector&) = delete;

    void SetVideoInterfaces(ViERTP_RTCP* rtpRtcp, ViECodec* codec);
    void SetAudioInterfaces(VoERTP_RTCP* rtpRtcp, VoECodec* codec);
    void SetEngineInfo(int os, const char* machine, int machineLength, int network, const char* license,
                       int licenseLength);
    int Start();
    int RegisterVideo(int channel, VideoEncoderObserver* encoder, VideoDecoderObserver* decoder);
    void UnregisterVideo(int channel);
    int RegisterAudio(int channel);
    int Report(int endReason);

    // The last report's text and the upload's HTTP status (-1 for a failure;
    // 0 while none ended).
    std::string lastReport() const;
    int lastUploadStatus() const;
    // Waits for an upload under way to end.
    void WaitForUpload();

    // The 64-bit stream id of a call: the larger SSRC in the upper half.
    static std::uint64_t StreamId(std::uint32_t a, std::uint32_t b);
    static std::string FormatReport(const EngineRecord& engine, const AudioRecord& audio, const VideoRecord* video);

private:
    mutable std::mutex mutex_;
    bool started_ = false;
    bool videoRegistered_ = false;
    bool audioRegistered_ = false;
    int videoChannel_ = -1;
    int voiceChannel_ = -1;
    ViERTP_RTCP* vieRtpRtcp_ = nullptr;
    VoERTP_RTCP* voeRtpRtcp_ = nullptr;
    ViECodec* vieCodec_ = nullptr;
    VoECodec* voeCodec_ = nullptr;
    VideoEncoderObserver* encoder_ = nullptr;
    VideoDecoderObserver* decoder_ = nullptr;
    EngineRecord engine_;
    VideoRecord video_;
    AudioRecord audio_;
    std::string host_;
    int port_;
    std::string report_;
    int uploadStatus_ = 0;
    std::thread upload_;
};

// The device model of the platform's machine identifier ("iPad2,3" →
// "iPad 2 (CDMA)"); an unknown identifier is returned as it is.
std::string VELK_GetPhoneStr(const std::string& machine);
// The same for this device (platform::DeviceInfo::hardwareMachine()), in a
// new buffer without a terminating zero that the caller frees with delete[].
int VELK_GetPhoneStr(char** text, int* length);

// Parses an HTTP response fed in pieces.
class HttpResponseParser {
public:
    enum Result { kError = -1, kNeedMore = 0, kComplete = 1 };
    Result Feed(const char* data, std::size_t length);
    int status() const { return status_; }
    std::string body() const;

private:
    int status_ = -1;
    std::vector<char> buffer_;
    std::size_t lineStart_ = 0;
    long long contentLength_ = 0;
    std::size_t bodyStart_ = 0;
    int state_ = 0;
};

class StatisticsTcpClient {
public:
    ~StatisticsTcpClient() { Close(); }
    int Connect(const char* ip, int port);
    int Send(const char* data, int length);
    // Receives once into a new 1000-byte buffer that the caller frees with delete[].
    int Receive(char** buffer);
    void Close();

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Sends one POST; returns the HTTP status or -1, and the body.
int HttpPost(const std::string& host, int port, const std::string& path, const std::string& body,
             std::string* responseBody);
