#include "protocol-stack/Sockets/TmtpChannel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Clock.h"
#include "protocol-stack/Sockets/CTkSocket.h"
#include "protocol-stack/Sockets/NavDiscovery.h"
#include "protocol-stack/Sockets/detail/BlockingSocket.h"

// ---------------------------------------------------------------- process-wide state

namespace {
struct ChannelState {
    platform::Mutex mutex;
    TmtpChannelPtr current GUARDED_BY(mutex);
    std::string folder GUARDED_BY(mutex);
    std::string uploadHost GUARDED_BY(mutex) = kDefaultUploadHost;
    int uploadPort GUARDED_BY(mutex) = 80;
    TmtpPublishCallback publish GUARDED_BY(mutex);
    TmtpStatusCallback status GUARDED_BY(mutex);
};
// Never destroyed: a channel's thread runs detached and may take its last
// steps (which use this state) while the process exits.
ChannelState& state() {
    static ChannelState* const s = new ChannelState;
    return *s;
}
std::atomic<int> g_threads{0};

}  // namespace

namespace tmtp_state {
TmtpChannelPtr currentChannel() {
    platform::MutexLock g(state().mutex);
    return state().current;
}
std::string folderPath() {
    platform::MutexLock g(state().mutex);
    return state().folder;
}
void setFolderPath(const std::string& path) {
    platform::MutexLock g(state().mutex);
    state().folder = path;
}
std::string uploadHost() {
    platform::MutexLock g(state().mutex);
    return state().uploadHost;
}
int uploadPort() {
    platform::MutexLock g(state().mutex);
    return state().uploadPort;
}
void setUploadServer(const std::string& host, int port) {
    platform::MutexLock g(state().mutex);
    state().uploadHost = host;
    state().uploadPort = port;
}
TmtpPublishCallback publishCallback() {
    platform::MutexLock g(state().mutex);
    return state().publish;
}
TmtpStatusCallback statusCallback() {
    platform::MutexLock g(state().mutex);
    return state().status;
}
void reportStatus(int code, const char* text) {
    if (auto cb = statusCallback()) cb(code, text);
}
int runningThreads() {
    return g_threads.load();
}
}  // namespace tmtp_state

int SetPublishCallback(TmtpPublishCallback callback) {
    platform::MutexLock g(state().mutex);
    state().publish = std::move(callback);
    return 1;
}

int SetStatusCallback(TmtpStatusCallback callback) {
    platform::MutexLock g(state().mutex);
    state().status = std::move(callback);
    return 1;
}

void SetDevInfo(const std::string& manufacturer, const std::string& model, const std::string& osVersion,
                const std::string& network, const std::string& carrier) {
    TMTP_LOG("manufacturer:%s,model:%s,osVersion:%s,network:%s,operator:%s", manufacturer.c_str(), model.c_str(),
             osVersion.c_str(), network.c_str(), carrier.c_str());
    std::string info = manufacturer + "|" + model + "|" + osVersion + "|" + network + "|" + carrier;
    for (char& c : info)
        if (c == '-') c = '_';
    SetDeviceInfoText(info);
    TMTP_LOG("devinfo is :%s", info.c_str());
}

// ---------------------------------------------------------------- the channel's thread

namespace {

// A new handler and socket for the next connection attempt.
void MakeSocket(TmtpChannel& ch, int marker) REQUIRES(ch.lock) {
    ch.handler = std::make_unique<MyHandler>();
    ch.socket = std::make_unique<CTkSocket>(*ch.handler, ch);
    ch.socket->SetReconnectMarker(marker);
}

void FreeSocketObjectLocked(TmtpChannel& ch) REQUIRES(ch.lock) {
    if (ch.socket) {
        TMTP_LOG("close socket(%d)", ch.socket->GetSocket());
        if (ch.socket->GetSocket() >= 0) ch.socket->Close();
    }
    ch.socket.reset();
    ch.handler.reset();
}

void FreeSocketObject(TmtpChannel& ch) EXCLUDES(ch.lock) {
    platform::RecursiveMutexLock g(ch.lock);
    FreeSocketObjectLocked(ch);
}

// The destroy path, run by the channel's own thread so that nothing it frees
// is still in use: DISCONNECT with the reason while a connection stands,
// then close. Packets still waiting get no answer (the core fails its own
// pending messages when it disconnects).
void ReleaseSocket(TmtpChannel& ch, int reason) EXCLUDES(ch.lock) {
    platform::RecursiveMutexLock g(ch.lock);
    TMTP_LOG("prepare release sockets %p, %p(%d)", static_cast<void*>(ch.socket.get()),
             static_cast<void*>(ch.handler.get()), reason);
    ch.reconnect = false;
    if (ch.socket) {
        if (ch.inMainLoop) ch.socket->SendTmtpDisconnect(reason);
        ch.socket->DiscardWaittingList();
    }
    FreeSocketObjectLocked(ch);
}

// Waits `seconds` on the process clock; false when the channel is being
// destroyed meanwhile.
bool PauseUnlessDestroyed(TmtpChannel& ch, double seconds) {
    platform::MutexLock lk(ch.waitMutex);
    platform::clock().waitFor(lk.native(), ch.waitCv, seconds, [&] { return ch.destroying.load(); });
    return !ch.destroying;
}

// Connections in a row cut by an answer over its limit, over every channel
// of the process (a new channel meets the same backlog).
std::atomic<int> g_answerTooLargeCuts{0};

// Seconds before the next connection: 1, or after a connection cut by an
// oversized answer 2, 4, 8 ... up to 60, as the connection keeper waits
// after refused connections (the answer would come again at once, and a
// pull's backlog is answered in one frame that cannot be paged). The first
// such cut is reported once; a connection that had an answer arrive whole
// ends the series.
double PauseAfterConnection(bool answerTooLarge, bool answerReceived) {
    if (!answerTooLarge) {
        if (answerReceived) g_answerTooLargeCuts = 0;
        return 1;
    }
    const int cuts = ++g_answerTooLargeCuts;
    if (cuts == 1) tmtp_state::reportStatus(tmtp_state::kAnswerTooLargeStatus, tmtp_state::kAnswerTooLargeText);
    return std::min(60.0, std::ldexp(1.0, std::min(cuts, 6)));
}

void EndThread(const TmtpChannelPtr& ch) {
    TMTP_LOG("deconstruction ");
    if (ch->destroying) ReleaseSocket(*ch, ch->destroyReason);
    FreeSocketObject(*ch);
    ch->inMainLoop = false;
    {
        platform::MutexLock g(state().mutex);
        if (state().current == ch) state().current.reset();
        // The folder stays while a newer channel may use it.
        if (!state().current) state().folder.clear();
    }
    ch->threadEnded = true;
}

void TmtpThread(TmtpChannelPtr ch) {
    ch->reconnectCount = 0;
    try {
        bool discover = true;
        while (true) {
            if (discover) {
                if (ch->destroying) break;
                TMTP_LOG("GetNavData()....");
                if (!GetNavData(*ch)) {
                    TMTP_LOG("==!!== nav response is incorrect ==!!==");
                    break;
                }
                // The redirect is served by this one fresh discovery.
                ch->renavigate = false;
                discover = false;
            }
            if (!ch->reconnect) {
                TMTP_LOG("GetReconnect is false, exit");
                break;
            }
            if (ch->destroying) break;
            MyHandler* handler;
            CTkSocket* socket;
            {
                platform::RecursiveMutexLock g(ch->lock);
                if (!ch->socket) MakeSocket(*ch, 1);
                handler = ch->handler.get();
                socket = ch->socket.get();
                TMTP_LOG(">>> Socket.Open: %s:%d", ch->serverHost.c_str(), ch->serverPort);
                socket->Open(ch->serverHost, static_cast<uint16_t>(ch->serverPort));
                handler->Add(socket);
            }
            double lastPing = platform::clock().now();
            TMTP_LOG(">>> Enter mainloop");
            ch->inMainLoop = true;
            // Lock order: the channel lock, then the handler's. The wait runs
            // without the channel lock (senders on other threads go on); the
            // callbacks, which may send again, run holding it.
            handler->Poll(0, 0);
            {
                platform::RecursiveMutexLock g(ch->lock);
                handler->Dispatch();
            }
            while (handler->SocketCount() != 0) {
                if (ch->destroying) {
                    TMTP_LOG("will be destroy, exit select thread");
                    break;
                }
                handler->Poll(1, 0);
                platform::RecursiveMutexLock g(ch->lock);
                handler->Dispatch();
                if (platform::clock().now() - lastPing >= 181) {
                    socket->SendTmtpPing();
                    lastPing = platform::clock().now();
                }
                socket->CheckPingResp();
                socket->CheckTmtpConnectState();
                socket->ScanWaittingList();
            }
            TMTP_LOG(">>> Leaving mainloop");
            const bool tooLarge = ch->answerTooLarge.exchange(false);
            const double pause = PauseAfterConnection(tooLarge, ch->answerReceived.exchange(false));
            int env = GetEnvEvent(ch);
            if (ch->destroying) break;
            if (!(ch->reconnect || env == 102 || ch->renavigate)) break;
            TMTP_LOG("need reconnect to server, sleep %d seconds ", static_cast<int>(pause));
            if (!PauseUnlessDestroyed(*ch, pause)) break;
            FreeSocketObject(*ch);
            {
                platform::RecursiveMutexLock g(ch->lock);
                MakeSocket(*ch, 1);
            }
            if (ch->renavigate) {
                discover = true;
                continue;
            }
            // A connection cut by an oversized answer is not a failure of
            // the network: the channel keeps trying, at the slower pace.
            if (!tooLarge && ++ch->reconnectCount >= 5) {
                ReportToConnect(*ch, [](ICallback& c) { c.Error(3001, "net_unavaliable"); });
                break;
            }
        }
    } catch (const std::exception& e) {
        TMTP_LOG("std::exception: %s", e.what());
    }
    EndThread(ch);
    g_threads.fetch_sub(1);
}

void StartTmtpThread(const TmtpChannelPtr& ch) {
    g_threads.fetch_add(1);
    std::thread t(TmtpThread, ch);
    TMTP_LOG("this: %p created theadId is: %p", static_cast<void*>(ch.get()), static_cast<void*>(&t));
    t.detach();
}

}  // namespace

// ---------------------------------------------------------------- entry points

TmtpChannelPtr CreateAChannel(const std::string& appName, const std::string& localPath, const std::string& deviceId,
                              const std::string& appKey, const std::string& token, ICallback* connectCallback) {
    TMTP_LOG("LocalPath is: %s", localPath.c_str());
    std::string folder = localPath;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    double now = platform::clock().now();
    if (auto cur = tmtp_state::currentChannel()) {
        if (!cur->destroying) {
            double age = now - static_cast<double>(cur->created);
            // A young channel is shared only by connects with its token: a
            // new token (a refused one replaced) needs a connection of its own.
            if (age > 2 || cur->token != token) {
                DestroyChannel(3);
                // A short pause so the old connection's DISCONNECT goes first.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            } else {
                TMTP_LOG("Create channel time interval is: %ld s", static_cast<long>(age));
                return cur;
            }
        }
    }
    auto ch = std::make_shared<TmtpChannel>();
    ch->appName = appName;
    ch->appKey = appKey;
    ch->token = token;
    ch->deviceId = deviceId;
    ch->connectCallback = connectCallback;
    ch->created = static_cast<int64_t>(now);
    {
        platform::RecursiveMutexLock g(ch->lock);
        MakeSocket(*ch, 0);
    }
    {
        // Set together, so that a replaced channel's ending thread (which
        // clears the folder when no channel is current) cannot take the
        // folder from this one.
        platform::MutexLock g(state().mutex);
        if (!folder.empty()) state().folder = folder;
        state().current = ch;
    }
    StartTmtpThread(ch);
    TMTP_LOG("create channel new at %p", static_cast<void*>(ch.get()));
    return ch;
}

bool ReportToConnect(TmtpChannel& channel, const std::function<void(ICallback&)>& report) {
    platform::RecursiveMutexLock g(channel.reportLock);
    if (channel.destroying || !channel.connectCallback) return false;
    report(*channel.connectCallback);
    return true;
}

void DestroyChannel(int reason) {
    TMTP_LOG("DestroyChannel for %d", reason);
    TmtpChannelPtr ch;
    {
        platform::MutexLock g(state().mutex);
        ch = std::move(state().current);
        state().current.reset();
    }
    if (!ch) return;
    TMTP_LOG("destroy channel at %p, for %d ", static_cast<void*>(ch.get()), reason);
    {
        platform::MutexLock lk(ch->waitMutex);
        ch->destroyReason = reason;
        ch->reconnect = false;
        ch->destroying = true;
    }
    // A report under way ends before the caller goes on (to answer the
    // connects still waiting, or to start another).
    { platform::RecursiveMutexLock reporting(ch->reportLock); }
    ch->waitCv.notify_all();
    // A discovery in progress (even a connect the host never answers) ends now.
    tmtp_detail::InterruptSockets(&ch->destroying);
    platform::RecursiveMutexLock g(ch->lock);
    if (ch->handler) ch->handler->Wake();
}

namespace {
// Whether a call may go on to `channel` (the callback told when due).
bool Admit(const TmtpChannel* channel, ICallback* callback) {
    if (!tmtp_state::currentChannel()) {
        TMTP_LOG("instance was freed");
        if (callback) callback->Error(100, "channel was freed!");
        return false;
    }
    if (!channel) return false;
    if (channel->destroying) {
        TMTP_LOG("will be destroy, not allow call");
        return false;
    }
    return true;
}

// Runs `send` on the channel's socket under the channel lock, after the
// entry guards.
template <class Send>
void WithSocket(const TmtpChannelPtr& channel, ICallback* callback, Send send) {
    if (!channel) {
        Admit(nullptr, callback);
        return;
    }
    platform::RecursiveMutexLock g(channel->lock);
    if (Admit(channel.get(), callback) && channel->socket) send(*channel->socket);
}
}  // namespace

void SendPublish(const TmtpChannelPtr& channel, const std::string& topic, const std::string& targetId, int qos,
                 int reserved, const void* payload, uint32_t length, ICallback* callback) {
    WithSocket(channel, callback,
               [&](CTkSocket& s) { s.SendTmtpPublish(topic, targetId, qos, reserved, payload, length, callback); });
}

void SendQuery(const TmtpChannelPtr& channel, const std::string& topic, const std::string& targetId, int qos,
               int reserved, const void* payload, uint32_t length, ICallback* callback) {
    WithSocket(channel, callback,
               [&](CTkSocket& s) { s.SendTmtpQuery(topic, targetId, qos, reserved, payload, length, callback); });
}

void NotifyEnvironmentChange(const TmtpChannelPtr& channel, int code, const char* data, int reserved,
                             ICallback* callback) {
    (void)reserved;
    if (!channel) {
        Admit(nullptr, callback);
        return;
    }
    platform::RecursiveMutexLock g(channel->lock);
    if (!Admit(channel.get(), callback)) return;
    channel->environment = code;
    if (channel->socket) channel->socket->NotifyEnvironmentChange(code, data, callback);
}

int GetEnvEvent(const TmtpChannelPtr& channel) {
    int env = channel ? channel->environment.load() : 0;
    TMTP_LOG("current environment: %d", env);
    return env;
}
