/*
 * Gathers a call's statistics from the engine's RTP/RTCP and codec interfaces, formats them as one
 * text, and posts that text to the statistics server on a background thread. The order of calls
 * is: the Set*Interfaces calls, then Start, then Register*, then Report. Report reads the SSRCs
 * and codecs, builds the text with FormatReport, and starts the upload through HttpPost. HttpPost
 * drives a blocking StatisticsTcpClient and feeds what it receives to HttpResponseParser until the
 * response is complete. One mutex guards all collector state, and the upload thread takes it too,
 * to store the HTTP status.
 */
#include "velk4ios/StatisticsCollector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/Clock.h"
#include "platform/DeviceInfo.h"
#include "velk4ios/Trace.h"
#include "velk4ios/VideoObserver.h"

namespace {

StatisticsTime localTime() {
    std::time_t t = static_cast<std::time_t>(platform::clock().now());
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_mon counts from 0 and tm_year from 1900, so both are shifted to calendar numbers.
    return {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900};
}

std::string timeText(const StatisticsTime& t) {
    char text[64];
    // Fields are not zero-padded, so minute 7 prints as "7", not "07".
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

std::string pair(const char* key, const std::string& value) {
    return std::string("\"") + key + "\":\"" + value + "\"";
}

// Numbers are quoted like strings as well: pair("os", 2) gives "os":"2".
std::string pair(const char* key, long long value) {
    return pair(key, std::to_string(value));
}

std::string group(const char* key, const MinMaxAverage& m) {
    // The average is written under the key "arg".
    return std::string("\"") + key + "\":{" + pair("max", m.max) + "," + pair("min", m.min) + "," +
           pair("arg", m.average) + "}";
}

}  // namespace

StatisticsCollector::StatisticsCollector(std::string host, int port) : host_(std::move(host)), port_(port) {}

StatisticsCollector::~StatisticsCollector() {
    // Waits for the upload, because the upload thread captures this and writes uploadStatus_.
    WaitForUpload();
}

void StatisticsCollector::WaitForUpload() {
    std::thread upload;
    {
        std::lock_guard lock(mutex_);
        // The thread is moved out under the lock but joined outside it, because the upload locks
        // mutex_ to store its status; joining while holding the lock would deadlock.
        upload = std::move(upload_);
    }
    if (upload.joinable()) upload.join();
}

void StatisticsCollector::SetVideoInterfaces(ViERTP_RTCP* rtpRtcp, ViECodec* codec) {
    std::lock_guard lock(mutex_);
    vieRtpRtcp_ = rtpRtcp;
    vieCodec_ = codec;
}

void StatisticsCollector::SetAudioInterfaces(VoERTP_RTCP* rtpRtcp, VoECodec* codec) {
    std::lock_guard lock(mutex_);
    voeRtpRtcp_ = rtpRtcp;
    voeCodec_ = codec;
}

void StatisticsCollector::SetEngineInfo(int os, const char* machine, int machineLength, int network,
                                        const char* license, int licenseLength) {
    std::lock_guard lock(mutex_);
    engine_.os = os;
    // A length is clamped to 0..99, so a negative length gives an empty string. A null pointer
    // also gives an empty string.
    engine_.machine = machine ? std::string(machine, static_cast<std::size_t>(std::clamp(machineLength, 0, 99))) : "";
    engine_.network = network;
    engine_.license = license ? std::string(license, static_cast<std::size_t>(std::clamp(licenseLength, 0, 9))) : "";
}

int StatisticsCollector::Start() {
    std::lock_guard lock(mutex_);
    // A second Start before Report returns -1. Report clears started_, so each report needs its
    // own Start.
    if (started_) return -1;
    started_ = true;
    engine_.begin = localTime();
    return 0;
}

int StatisticsCollector::RegisterVideo(int channel, VideoEncoderObserver* encoder, VideoDecoderObserver* decoder) {
    std::lock_guard lock(mutex_);
    // Fails unless SetVideoInterfaces has supplied both interfaces first, and unless both
    // observers are non-null.
    if (!vieRtpRtcp_ || !vieCodec_ || !encoder || !decoder) return -1;
    videoChannel_ = channel;
    encoder_ = encoder;
    decoder_ = decoder;
    videoRegistered_ = true;
    return 0;
}

void StatisticsCollector::UnregisterVideo(int) {
    std::lock_guard lock(mutex_);
    // The channel argument is ignored; only the flag is cleared, so the next Report leaves the
    // video section empty.
    videoRegistered_ = false;
}

int StatisticsCollector::RegisterAudio(int channel) {
    std::lock_guard lock(mutex_);
    if (!voeRtpRtcp_ || !voeCodec_) return -1;
    voiceChannel_ = channel;
    audioRegistered_ = true;
    return 0;
}

std::uint64_t StatisticsCollector::StreamId(std::uint32_t a, std::uint32_t b) {
    // The order of the two SSRCs does not matter: 5 and 9 give (9 << 32) | 5 = 38654705669.
    return (std::uint64_t{std::max(a, b)} << 32) | std::min(a, b);
}

std::string StatisticsCollector::FormatReport(const EngineRecord& e, const AudioRecord& a, const VideoRecord* v) {
    std::string engine = pair("license", e.license) + "," + pair("os", e.os) + "," + pair("machine", e.machine) + "," +
                         pair("network", e.network) + "," + pair("treason", e.endReason) + "," +
                         pair("btime", timeText(e.begin)) + "," + pair("etime", timeText(e.end));
    std::string audio = pair("id", std::to_string(StreamId(a.localSsrc, a.remoteSsrc))) + "," + pair("codec", a.codec) +
                        "," + pair("asb", a.asb) + "," + pair("asp", a.asp) + "," + pair("arb", a.arb) + "," +
                        pair("arp", a.arp) + "," + pair("aslp", a.aslp) + "," + pair("arlp", a.arlp) + "," +
                        pair("ardp", a.ardp) + "," + group("rtt", a.rtt);
    std::string video;
    if (v) {
        video = pair("id", std::to_string(StreamId(v->localSsrc, v->remoteSsrc))) + "," + pair("codec", v->codec) +
                "," + pair("width", v->width) + "," + pair("height", v->height) + "," + pair("fr", v->framerate) + "," +
                pair("asb", v->asb) + "," + pair("asp", v->asp) + "," + pair("arb", v->arb) + "," +
                pair("arp", v->arp) + "," + pair("alp", v->alp) + "," + pair("anp", v->anp) + "," +
                pair("afp", v->afp) + "," + group("rtt", v->rtt) + "," + group("sbps", v->sbps) + "," +
                group("rbps", v->rbps) + "," + group("sfps", v->sfps) + "," + group("rfps", v->rfps) + "," +
                group("sbw", v->sbw) + "," + group("rbw", v->rbw);
    }
    // The outer keys engine, audio and video are written without quotes; with no video record the
    // video object is empty, as in video:{}.
    return "{engine:{" + engine + "},audio:{" + audio + "},video:{" + video + "}}";
}

int StatisticsCollector::Report(int endReason) {
    std::thread previous;
    {
        std::lock_guard lock(mutex_);
        if (!started_) return -1;
        unsigned remote = 0;
        // Audio fields are refreshed only when the remote SSRC is known and nonzero; otherwise
        // audio_ keeps whatever values it held before.
        if (audioRegistered_ && voeRtpRtcp_->GetRemoteSSRC(voiceChannel_, remote) == 0 && remote != 0) {
            CodecInst codec;
            if (voeCodec_->GetSendCodec(voiceChannel_, codec) == 0)
                audio_.codec = std::string(codec.plname).substr(0, 31);
            audio_.remoteSsrc = remote;
            unsigned local = 0;
            voeRtpRtcp_->GetLocalSSRC(voiceChannel_, local);
            audio_.localSsrc = local;
        }
        remote = 0;
        if (videoRegistered_ && vieRtpRtcp_->GetRemoteSSRC(videoChannel_, remote) == 0 && remote != 0) {
            VideoCodec codec;
            if (vieCodec_->GetSendCodec(videoChannel_, codec) == 0) {
                video_.codec = std::string(codec.plName).substr(0, 31);
                video_.width = codec.width;
                video_.height = codec.height;
                video_.framerate = codec.maxFramerate;
            }
            unsigned local = 0;
            vieRtpRtcp_->GetLocalSSRC(videoChannel_, local);
            video_.localSsrc = local;
            video_.remoteSsrc = remote;
        }
        engine_.endReason = endReason;
        engine_.end = localTime();
        // The video section appears only while video is registered, even if its SSRC query failed
        // above.
        report_ = FormatReport(engine_, audio_, videoRegistered_ ? &video_ : nullptr);
        // Any earlier upload thread is moved out here and joined after the lock is released, for
        // the same reason as in WaitForUpload.
        previous = std::move(upload_);
        // The body, host and port are copied so that the upload thread reads none of the members.
        std::string body = report_;
        std::string host = host_;
        int port = port_;
        upload_ = std::thread([this, body, host, port] {
            std::string response;
            int status = HttpPost(host, port, "velk_statistics", body, &response);
            std::lock_guard done(mutex_);
            uploadStatus_ = status;
        });
        // Reporting ends the session: a further Report returns -1 until Start is called again.
        started_ = false;
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s", report_.c_str());
    }
    if (previous.joinable()) previous.join();
    return 0;
}

std::string StatisticsCollector::lastReport() const {
    std::lock_guard lock(mutex_);
    return report_;
}

int StatisticsCollector::lastUploadStatus() const {
    std::lock_guard lock(mutex_);
    return uploadStatus_;
}

std::string VELK_GetPhoneStr(const std::string& machine) {
    // Exact matches only: any identifier not in this table, such as a newer model, is returned
    // unchanged after a trace line.
    static const std::pair<const char*, const char*> kModels[] = {
        {"iPhone1,1", "iPhone 1G"},        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},       {"iPhone3,1", "iPhone 4"},
        {"iPhone4,1", "iPhone 4S"},        {"iPhone5,2", "iPhone 5"},
        {"iPhone3,2", "Verizon iPhone 4"}, {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},      {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},      {"iPad1,1", "iPad"},
        {"iPad2,1", "iPad 2 (WiFi)"},      {"iPad2,2", "iPad 2 (GSM)"},
        {"iPad2,3", "iPad 2 (CDMA)"},      {"i386", "Simulator"},
        {"x86_64", "Simulator"},
    };
    for (const auto& [id, model] : kModels) {
        if (machine == id) return model;
    }
    Trace::Add(kTraceInfo, kTraceVoice, kTraceId, "NOTE: Unknown device type: %s", machine.c_str());
    return machine;
}

int VELK_GetPhoneStr(char** text, int* length) {
    if (!text || !length) return -1;
    std::string model = VELK_GetPhoneStr(platform::DeviceInfo::hardwareMachine());
    *text = new char[model.size() ? model.size() : 1];
    std::memcpy(*text, model.data(), model.size());
    *length = static_cast<int>(model.size());
    return 0;
}

HttpResponseParser::Result HttpResponseParser::Feed(const char* data, std::size_t length) {
    // At most 1 MiB may be buffered in all, counting the headers; a piece that would go past it
    // fails the whole response.
    constexpr std::size_t kLimit = 1048576;
    if (buffer_.size() + length > kLimit) return kError;
    buffer_.insert(buffer_.end(), data, data + length);
    // state_ 0 reads the status line, 1 reads headers, and 2 means the headers have ended and the
    // body is being collected.
    while (state_ < 2) {
        std::size_t end = lineStart_;
        while (end + 1 < buffer_.size() && !(buffer_[end] == '\r' && buffer_[end + 1] == '\n')) ++end;
        // Without a full CRLF the line is left in place; lineStart_ does not move, so the next
        // Feed scans it again with more data.
        if (end + 1 >= buffer_.size()) return kNeedMore;
        std::string line(buffer_.begin() + static_cast<long>(lineStart_), buffer_.begin() + static_cast<long>(end));
        lineStart_ = end + 2;
        if (state_ == 0) {
            if (line.empty()) return kError;
            std::size_t first = line.find(' ');
            if (first == std::string::npos) return kError;
            std::size_t second = line.find(' ', first + 1);
            if (second == std::string::npos) return kError;
            // The code is the text between the first two spaces: "HTTP/1.1 200 OK" gives "200". A
            // status line with no second space, such as "HTTP/1.1 200", is rejected.
            std::string code = line.substr(first + 1, second - first - 1);
            if (code.size() > 10 || code.empty()) return kError;
            status_ = std::atoi(code.c_str());
            state_ = 1;
            continue;
        }
        if (line.empty()) {
            bodyStart_ = lineStart_;
            // A missing or zero Content-Length ends the response at the blank line, and state_
            // stays at 1.
            if (contentLength_ == 0) return kComplete;
            state_ = 2;
            break;
        }
        // Once a nonzero length is known, later header lines are skipped without checking their
        // format.
        if (contentLength_ != 0) continue;  // the remaining headers are not read
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return kError;
        std::string name = line.substr(0, colon);
        // 14 is the length of "content-length", which is then compared without regard to case.
        if (name.size() == 14) {
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "content-length") {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                if (value.size() > 10) return kError;
                // Leading spaces are removed first, so "Content-Length: 12" gives 12; text that is
                // not a number gives 0.
                contentLength_ = std::atoll(value.c_str());
                if (contentLength_ < 0 || contentLength_ > static_cast<long long>(kLimit)) return kError;
            }
        }
    }
    if (contentLength_ == -1) return kError;
    // The response is complete once enough body bytes have arrived. With length 5, a piece
    // carrying 3 body bytes returns kNeedMore; a later piece of 4 returns kComplete, and body()
    // keeps only the first 5 bytes.
    if (buffer_.size() - bodyStart_ >= static_cast<std::size_t>(contentLength_)) return kComplete;
    return kNeedMore;
}

std::string HttpResponseParser::body() const {
    // Also returns empty after a zero-length completion, because state_ never reaches 2 in that
    // case.
    if (state_ < 2) return "";
    std::size_t available = buffer_.size() - bodyStart_;
    std::size_t n = std::min(available, static_cast<std::size_t>(contentLength_));
    return std::string(buffer_.begin() + static_cast<long>(bodyStart_),
                       buffer_.begin() + static_cast<long>(bodyStart_ + n));
}

int StatisticsTcpClient::Connect(const char* ip, int port) {
    if (connected_) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s", "socket is connected");
        return -1;
    }
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s", "create socket error");
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Only a dotted IPv4 literal is accepted; no host name is resolved.
    if (inet_pton(AF_INET, ip, &address.sin_addr) != 1) {
        Close();
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "connect to server error,ret = %d", -1);
        return -1;
    }
    int ret = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (ret != 0) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "connect to server error,ret = %d", ret);
        Close();
        return -1;
    }
    // Receive and send block for at most 5 s each; failing to set a timeout is only logged, and
    // the connection still counts as made.
    timeval timeout{5, 0};
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "set receive timeout failed");
    if (setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0)
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "set send timeout failed");
    connected_ = true;
    return 0;
}

int StatisticsTcpClient::Send(const char* data, int length) {
    if (!connected_) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "socket is not connected when send");
        return -1;
    }
    if (fd_ < 0) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "socket is null");
        return -1;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE. A
    // single send call may send fewer bytes than asked.
    ssize_t sent = send(fd_, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    if (sent < 0) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "socket send error last error %d", errno);
        return -1;
    }
    return static_cast<int>(sent);
}

int StatisticsTcpClient::Receive(char** buffer) {
    if (!connected_) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "socket is not connected when receive");
        return -1;
    }
    if (fd_ < 0) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "socket is null");
        return -1;
    }
    char* data = new char[1000];
    // A return of 0 means the peer closed the connection; the buffer is still handed to the caller
    // in that case.
    ssize_t got = recv(fd_, data, 1000, 0);
    if (got < 0) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "socket recv error last error %d", errno);
        delete[] data;
        return -1;
    }
    *buffer = data;
    return static_cast<int>(got);
}

void StatisticsTcpClient::Close() {
    // Can be called more than once; the destructor relies on this.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    connected_ = false;
}

int HttpPost(const std::string& host, int port, const std::string& path, const std::string& body,
             std::string* responseBody) {
    std::string request =
        "POST /" + path + " HTTP/1.1\r\nHost:" + host + ":" + std::to_string(port) +
        "\r\nAccept:text/html\r\nContent-type:text/html\r\nContent-Length:" + std::to_string(body.size()) + "\r\n\r\n" +
        body;
    StatisticsTcpClient client;
    if (client.Connect(host.c_str(), port) != 0) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s", "socket connect error");
        return -1;
    }
    // A partial send counts as failure, since nothing sends the remaining bytes.
    if (client.Send(request.data(), static_cast<int>(request.size())) < static_cast<int>(request.size())) {
        Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s", "socket send error");
        return -1;
    }
    HttpResponseParser parser;
    while (true) {
        char* piece = nullptr;
        int got = client.Receive(&piece);
        if (got <= 0) {
            // When got is 0 the buffer was allocated and is freed here; on error piece is still
            // null, and delete[] does nothing with it.
            delete[] piece;
            Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s", "socket recv error");
            return -1;
        }
        HttpResponseParser::Result result = parser.Feed(piece, static_cast<std::size_t>(got));
        delete[] piece;
        if (result == HttpResponseParser::kError) {
            Trace::Add(kTraceDebug, kTraceVoice, kTraceId, "%s", "parse error");
            return -1;
        }
        if (result == HttpResponseParser::kComplete) {
            if (responseBody) *responseBody = parser.body();
            // Returns the parsed code, such as 200, rather than 0 for success.
            return parser.status();
        }
    }
}
