// The transport's channel: the one messaging connection context of the
// process, and the entry points through which the messaging core drives it.
//
// The seam the messaging core sits on (everything it needs is here and in
// TmtpPacket.h for ICallback, UpDown.h for file transfers):
//   CreateAChannel / DestroyChannel           make and end the one channel
//   SendPublish / SendQuery                   packets with an ICallback answer
//   NotifyEnvironmentChange / GetEnvEvent     network, background, heartbeat
//   SetDevInfo, SetPublishCallback, SetStatusCallback   process-wide set-up
// Results come back on the channel's thread: ICallback::Callme/Error per
// packet, the connect callback per connection attempt, the status callback
// for connection-wide events, the publish callback for incoming PUBLISH.
//
// Thread contract: the entry points may be called from any thread. Each
// channel runs one thread (TmtpThread) that owns its socket and handler,
// discovers the server, connects, runs the select loop with its
// once-a-second checks and reconnects; it frees its socket when it ends.
// Callbacks are never called with a transport lock held, except the channel
// lock, which is recursive, so a callback may call the entry points again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ThreadSafety.h"
#include "protocol-stack/Sockets/SocketHandler.h"
#include "protocol-stack/Sockets/TmtpPacket.h"

class CTkSocket;
struct TmtpChannel;

// The socket handler of one connection attempt.
class MyHandler : public SocketHandler {
public:
    ~MyHandler() override = default;
};

// (channel, topic, sender id, qos, retain flag (always 0), payload, length,
// reserved (always null)) -> 0 when handled; a publish with a qos is
// acknowledged after its callback, and only when it returned 0.
using TmtpPublishCallback = std::function<int(TmtpChannel* channel, const char* topic, const char* senderId, int qos,
                                              int retain, const char* payload, uint32_t length, void* reserved)>;
// (code, text) -> ignored.
using TmtpStatusCallback = std::function<int(int code, const char* text)>;

struct TmtpChannel {
    std::atomic<int> reconnectCount{0};
    int64_t created = 0;
    // Empty when the argument was absent or empty.
    std::string appName, appKey, token, deviceId;
    std::string serverHost;
    int serverPort = 0;
    ICallback* connectCallback = nullptr;
    // Guards handler and socket; recursive so a callback may re-enter.
    platform::RecursiveMutex lock;
    std::unique_ptr<MyHandler> handler GUARDED_BY(lock);
    std::unique_ptr<CTkSocket> socket GUARDED_BY(lock);
    std::atomic<bool> reconnect{true};
    std::atomic<bool> inMainLoop{false};
    std::atomic<bool> renavigate{false};
    // The server address came from the discovery cache: a server that cannot
    // be reached there is looked up again before anyone hears of a failure.
    std::atomic<bool> navFromCache{false};
    std::atomic<bool> destroying{false};
    std::atomic<int> environment{0};
    std::atomic<int> destroyReason{0};
    std::atomic<bool> threadEnded{false};
    // Of the current connection: a query's answer arrived; an answer over
    // its limit cut it (TMTP_READ_ANSWER_TOO_LARGE). Cleared when it ends.
    std::atomic<bool> answerReceived{false};
    std::atomic<bool> answerTooLarge{false};
    // Wakes the thread's timed waits (reconnect pause) on destroy.
    platform::Mutex waitMutex;
    std::condition_variable waitCv;
    // Held while the connect callback hears from this channel; destroying
    // takes it too, so once DestroyChannel returns the channel tells the
    // callback nothing more (ReportToConnect).
    platform::RecursiveMutex reportLock;
};
using TmtpChannelPtr = std::shared_ptr<TmtpChannel>;

// Runs `report` with the channel's connect callback unless the channel is
// being destroyed, and returns whether it ran. The callback is the client's
// and outlives the channel: a destroyed channel's late news (a CONNACK read
// before its DISCONNECT went out, a failed discovery) would otherwise answer
// the connect that replaced it, with the earlier user's id.
bool ReportToConnect(TmtpChannel& channel, const std::function<void(ICallback&)>& report);

// ---- entry points of the messaging core

TmtpChannelPtr CreateAChannel(const std::string& appName, const std::string& localPath, const std::string& deviceId,
                              const std::string& appKey, const std::string& token, ICallback* connectCallback);
void DestroyChannel(int reason);
void SendPublish(const TmtpChannelPtr& channel, const std::string& topic, const std::string& targetId, int qos,
                 int reserved, const void* payload, uint32_t length, ICallback* callback);
void SendQuery(const TmtpChannelPtr& channel, const std::string& topic, const std::string& targetId, int qos,
               int reserved, const void* payload, uint32_t length, ICallback* callback);
void NotifyEnvironmentChange(const TmtpChannelPtr& channel, int code, const char* data, int reserved,
                             ICallback* callback);
void SetDevInfo(const std::string& manufacturer, const std::string& model, const std::string& osVersion,
                const std::string& network, const std::string& carrier);
int SetPublishCallback(TmtpPublishCallback callback);
int SetStatusCallback(TmtpStatusCallback callback);
int GetEnvEvent(const TmtpChannelPtr& channel);

// ---- process-wide transport state

namespace tmtp_state {
TmtpChannelPtr currentChannel();
// The transport folder (discovery cache, DNS fallback files, partial
// downloads); empty when none is set.
std::string folderPath();
void setFolderPath(const std::string& path);
std::string uploadHost();
int uploadPort();
void setUploadServer(const std::string& host, int port);
TmtpPublishCallback publishCallback();
TmtpStatusCallback statusCallback();
// Calls the status callback when one is installed.
void reportStatus(int code, const char* text);
// Channel threads still running (tests wait for 0 between cases).
int runningThreads();
// Status reported once when connections begin to be cut by an answer over
// its limit (a backlog the wire cannot page); the channel then reconnects
// after 2, 4, 8 ... up to 60 seconds instead of 1, until an answer arrives
// whole again.
inline constexpr int kAnswerTooLargeStatus = 3007;
inline constexpr const char* kAnswerTooLargeText = "answer too large";
}  // namespace tmtp_state

// The built-in navigation URL and upload host (deployment settings).
inline constexpr const char* kDefaultNavUrl = "http://nav.tokalo.com/navi.xml";
inline constexpr const char* kDefaultUploadHost = "upload.tokalo.com";
