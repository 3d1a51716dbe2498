#include "protocol-stack/tksdk/TokaloClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "protocol-stack/Sockets/TransportUtil.h"
#include "protocol-stack/Sockets/UpDown.h"
#include "protocol-stack/tksdk/CDatabase.h"
#include "protocol-stack/tksdk/MessageCommands.h"

namespace {
std::atomic<TokaloClient*> g_client{nullptr};

bool Fits(const std::string& text, std::size_t capacity) {
    return text.size() < capacity && text.find('\0') == std::string::npos;
}

double NowSeconds() {
    return platform::clock().now();
}

// The channel a destroyed client ends goes as a process ending would (the
// server keeps pushing), and its thread is given this long to end.
constexpr int kClosingReason = 2;
constexpr int kClosingWaitSeconds = 5;
// True when `path` lies inside the application home: the store and the
// caches never go anywhere else, whatever text reached them.
bool UnderHome(const std::string& path) {
    namespace fs = std::filesystem;
    std::string home = platform::AppHome::home();
    if (home.empty() || path.empty()) return false;
    // A relative path is taken only from a relative home (ZORVO_HOME=home):
    // both are then read from the current folder.
    if (path.front() != '/' && home.front() == '/') return false;
    std::error_code ec;
    fs::path normal = fs::absolute(path, ec).lexically_normal();
    fs::path root = fs::absolute(home, ec).lexically_normal();
    if (ec) return false;
    fs::path relative = normal.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}
}  // namespace

// ---- Connect and environment callbacks --------------------------------------

int ConnectCallback::Callme(const char* data, uint32_t length) {
    if (data && length > 0) {
        std::lock_guard<std::mutex> g(mutex_);
        userId_.assign(data, length);
    }
    return 1;
}

ConnectCallback::~ConnectCallback() {
    // Callers still waiting when the client goes hear that there is no
    // channel, once; nothing else will answer them.
    AnswerFreed();
}

void ConnectCallback::AnswerFreed() {
    std::vector<Answer<ConnectAckListener>> listeners;
    {
        std::lock_guard<std::mutex> g(mutex_);
        listeners.swap(listeners_);
    }
    for (auto& l : listeners) l.answer(&ConnectAckListener::OnConnectAck, tk_code::kChannelFreed, nullptr);
}

void ConnectCallback::SetListener(Answer<ConnectAckListener> listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> g(mutex_);
    // A caller's own listener handed twice waits once, and hears one answer.
    ConnectAckListener* target = listener.target();
    for (const auto& waiting : listeners_) {
        if (waiting.target() == target) {
            static_cast<void>(listener.release());
            return;
        }
    }
    listeners_.push_back(std::move(listener));
}

void ConnectCallback::AnswerConnected() {
    std::vector<Answer<ConnectAckListener>> listeners;
    std::string userId;
    {
        std::lock_guard<std::mutex> g(mutex_);
        listeners.swap(listeners_);
        userId = userId_;
    }
    const int code = storeOpened_ ? tk_code::kOk : tk_code::kStoreNotOpened;
    for (auto& l : listeners) l.answer(&ConnectAckListener::OnConnectAck, code, userId.c_str());
}

void ConnectCallback::Error(int code, const char* text) {
    std::vector<Answer<ConnectAckListener>> listeners;
    std::string userId;
    {
        // A listener hears at most one result.
        std::lock_guard<std::mutex> g(mutex_);
        listeners.swap(listeners_);
        userId = userId_;
    }
    if (code != 0) {
        client_->OpenOfflineStore();
        if (!listeners.empty())
            for (auto& l : listeners) l.answer(&ConnectAckListener::OnConnectAck, code, text);
        else
            client_->OnConnectionStatus(code, tk_code::kConnectionNotice);
        client_->SetConnected(false);
        return;
    }
    bool opened = client_->SetUserId(userId);
    storeOpened_ = opened;
    bool firstConnect = text && std::strcmp(text, "0") == 0;
    // Connected before anyone hears it: a caller that stores a message on
    // the answer stores it as sending, not as failed.
    client_->SetConnected(true);
    // Every waiting caller hears the result, even when it comes as the
    // channel's own reconnect; a caller is never left waiting (and leaked).
    const int answer = opened ? tk_code::kOk : tk_code::kStoreNotOpened;
    for (auto& l : listeners) l.answer(&ConnectAckListener::OnConnectAck, answer, userId.c_str());
    if (listeners.empty() || !firstConnect) {
        client_->OnConnectionStatus(opened ? tk_code::kReconnected : tk_code::kStoreNotOpened,
                                    tk_code::kConnectionNotice);
    }
}

int CEnviormentChangeNotifyCallback::Callme(const char*, uint32_t) {
    if (listener_) listener_->OnEnvironmentChanged(0, nullptr);
    return 1;
}

void CEnviormentChangeNotifyCallback::Error(int, const char*) {
    if (listener_) listener_->OnEnvironmentChanged(0, nullptr);
}

// ---- Life ----------------------------------------------------------------------

TokaloClient::TokaloClient() = default;

TokaloClient::~TokaloClient() {
    stop_ = true;
    watchdogCv_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    StopDeliveries();
    TokaloClient* self = this;
    if (g_client.compare_exchange_strong(self, nullptr)) {
        SetPublishCallback(nullptr);
        SetStatusCallback(nullptr);
    }
    // The client's channel ends with it: once the channel's thread has ended
    // nothing can answer a command, call the connect callback or return from
    // a send into this client any more. Whatever those commands start next
    // finds no channel and ends at once.
    TmtpChannelPtr held;
    {
        platform::MutexLock g(stateMutex_);
        held = std::move(channel_);
        channel_ = nullptr;
        pendingNotifyTimes_.clear();
    }
    if (held && held == tmtp_state::currentChannel()) DestroyChannel(kClosingReason);
    // Every request still waiting then hears 100, once (an answer the
    // channel gives while it ends comes first and is the only one).
    // Bounded: a client destroyed on its own channel's thread would wait for
    // itself.
    const auto settled = [&] {
        if (held && !held->threadEnded) return false;
        platform::MutexLock g(commandsMutex_);
        for (const TrackedCommand& tracked : commands_) {
            const TmtpChannelPtr& ch = tracked.command->Channel();
            if (tracked.sending || (ch && !(ch->destroying && ch->threadEnded))) return false;
        }
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kClosingWaitSeconds);
    while (!settled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReapOrphanCommands();
    // What is left is still in a live transport's hands (see the README):
    // it is not deleted under the transport, and the connect callback the
    // channel holds stays too.
    std::size_t left;
    {
        platform::MutexLock g(commandsMutex_);
        left = commands_.size();
        commands_.clear();
    }
    if (left > 0 || (held && !held->threadEnded)) {
        TkLog(2, "*** client destroyed while its channel still runs: %zu requests left unanswered\n", left);
        static_cast<void>(connectCallback_.release());
    }
    // The commands that retired, the reaped ones included, go with the
    // client (a command still running a call is freed at a later safe point).
    CCommand::FreeRetired();
}

TokaloClient* TokaloClient::Instance() {
    return g_client.load();
}

std::string TokaloClient::StoreFolder() {
    platform::MutexLock g(stateMutex_);
    std::string path = dbPath_;
    if (path.empty() || path.back() != '/') path += "/";
    return path + appKey_;
}

void TokaloClient::UpgradeStores() {
    TkLog(1, "CC-Biz:upadate database latestVersion:%s\n\n", kDatabaseVersion);
    CDatabase db;
    db.UpgradeAll(StoreFolder(), kDatabaseVersion, "1200");
}

bool TokaloClient::InitClient(const std::string& appKey, const std::string& appName, const std::string& deviceId,
                              const std::string& localPath, const std::string& dbPath) {
    if (!Fits(appKey, kAppTextCapacity) || !Fits(appName, kAppTextCapacity) || !Fits(deviceId, kAppTextCapacity) ||
        !Fits(localPath, kAppTextCapacity) || !Fits(dbPath, kDbPathCapacity))
        return false;
    {
        platform::MutexLock g(stateMutex_);
        appKey_ = appKey;
        dbPath_ = dbPath;
    }
    UpgradeStores();
    {
        platform::MutexLock g(stateMutex_);
        localPath_ = localPath;
        deviceId_ = deviceId;
        appName_ = appName;
    }
    g_client = this;
    SetPublishCallback([](TmtpChannel*, const char* topic, const char* sender, int qos, int flag, const char* payload,
                          uint32_t length, void*) {
        if (TokaloClient* c = Instance())
            return c->OnIncomingPublish(topic, sender, qos, flag, payload, length, nullptr) ? 0 : -1;
        return 0;
    });
    SetStatusCallback([](int code, const char* text) {
        if (TokaloClient* c = Instance()) c->OnConnectionStatus(code, text);
        return 0;
    });
    if (!watchdog_.joinable()) {
        stop_ = false;
        watchdog_ = std::thread([this] { ThreadFunc(); });
    }
    std::string marker = localPath + "/" + kDebugMarkerName;
    if (PathExists(marker)) {
        TkSetDebugLog(true);
        DebugLogEnabled = true;
    }
    return true;
}

// ---- Connection ------------------------------------------------------------------

TmtpChannelPtr TokaloClient::Connect(const std::string& token, Answer<ConnectAckListener> listener) {
    if (!Fits(token, kTokenCapacity)) {
        AnswerRefusal(listener, tk_code::kParameterError);
        return nullptr;
    }
    std::string appName, localPath, deviceId, appKey;
    ConnectCallback* callback;
    {
        platform::MutexLock g(stateMutex_);
        loginToken_ = token;
        if (!connectCallback_) connectCallback_ = std::make_unique<ConnectCallback>(this);
        callback = connectCallback_.get();
        appName = appName_;
        localPath = localPath_;
        deviceId = deviceId_;
        appKey = appKey_;
    }
    TmtpChannelPtr previous;
    {
        platform::MutexLock g(stateMutex_);
        previous = channel_;
    }
    callback->SetListener(std::move(listener));
    TmtpChannelPtr channel = CreateAChannel(appName, localPath, deviceId, appKey, token, callback);
    {
        platform::MutexLock g(stateMutex_);
        channel_ = channel;
    }
    // A reused channel that is already connected sends no new CONNACK: the
    // caller hears the connection's result now.
    if (channel && channel == previous && connected_) callback->AnswerConnected();
    return channel;
}

void TokaloClient::Disconnect(int reason) {
    bool held;
    {
        platform::MutexLock g(stateMutex_);
        held = channel_ != nullptr;
        channel_ = nullptr;
        pendingNotifyTimes_.clear();
    }
    if (held) DestroyChannel(reason);
    connected_ = false;
    lastSyncTime_ = 0;
    Store().FailSendingMessages();
    // A connect still waiting was on the channel just ended: it hears 100
    // now, not the result of some later connect.
    ConnectCallback* callback;
    {
        platform::MutexLock g(stateMutex_);
        callback = connectCallback_.get();
    }
    if (callback) callback->AnswerFreed();
}

void TokaloClient::Shutdown(double seconds) {
    shutDown_ = true;
    Disconnect(2);
    // The channel's thread may still be reporting (a connect result opens
    // the store): it ends promptly once destroyed, and the process waits for
    // it in real time, whatever clock drives the channel.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (tmtp_state::runningThreads() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Then the file transfers (their results write the store), within what
    // is left of the time.
    double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
    StopTransfers(std::max(left, 0.5));
    stop_ = true;
    watchdogCv_.notify_all();
    if (watchdog_.joinable() && watchdog_.get_id() != std::this_thread::get_id()) watchdog_.join();
    StopDeliveries();
    ConnectCallback* callback;
    {
        platform::MutexLock g(stateMutex_);
        callback = connectCallback_.get();
    }
    // The callback lives as long as the client; no listener is called under
    // the state lock.
    if (callback) callback->AnswerFreed();
    CCommand::FreeRetired();
    Store().Close();
}

void TokaloClient::SetConnected(bool connected) {
    connected_ = connected;
    lastSyncTime_ = 0;
    if (!connected) Store().FailSendingMessages();
}

bool TokaloClient::SetUserId(const std::string& userId) {
    if (shutDown_) return false;
    if (!Fits(userId, kUserIdCapacity)) {
        TkLog(2, "*** SetUserId refused: %zu bytes\n", userId.size());
        return false;
    }
    // The id names the user's folders: one that could leave the database
    // folder ("../x", "a/b") is refused, and no store opens.
    if (!platform::fs_util::isSafePathComponent(userId)) {
        TkLog(2, "*** SetUserId refused: not a folder name\n");
        return false;
    }
    std::string localPath, dbPath, appKey, token;
    {
        platform::MutexLock g(stateMutex_);
        currentUserId_ = userId;
        localPath = localPath_;
        dbPath = dbPath_;
        appKey = appKey_;
        token = loginToken_;
    }
    TkLog(3, "*** SetUserId:[%s]\n", userId.c_str());
    std::string cache = localPath + "/" + userId + "/Cache/";
    std::string folder = dbPath + "/" + appKey + "/" + userId + "/";
    if (!UnderHome(cache) || !UnderHome(folder)) {
        TkLog(2, "*** SetUserId refused: folders outside the application home\n");
        return false;
    }
    if (!PathExists(cache)) MakeDirs(cache, 0777);
    TkLog(4, "Database Dir %s\n", folder.c_str());
    if (!PathExists(folder)) MakeDirs(folder, 0777);
    if (!Store().Open(dbPath + "/" + appKey, userId)) return false;
    Store().SaveSession(CMd5(token).HexDigest());
    return true;
}

void TokaloClient::OpenOfflineStore() {
    std::string token = LoginToken();
    CDatabase db;
    std::string user = db.FindUserBySession(StoreFolder(), CMd5(token).HexDigest());
    if (!user.empty()) SetUserId(user);
}

void TokaloClient::OnConnectionStatus(int code, const char* text) {
    if (code == 0) return;
    if (ExceptionListener* l = exceptionListener_.load()) l->OnException(code, text);
    if (code == tk_code::kKicked || code == tk_code::kNetUnavailable) {
        connected_ = false;
        lastSyncTime_ = 0;
        Store().FailSendingMessages();
    }
}

bool TokaloClient::SetDeviceToken(const std::string& token) {
    if (!Fits(token, kAppTextCapacity)) return false;
    platform::MutexLock g(stateMutex_);
    deviceId_ = token;
    return true;
}

int TokaloClient::RegisterMessageType(const std::string& objectName, int operateBits) {
    platform::MutexLock g(stateMutex_);
    messageTypes_[objectName] = static_cast<uint32_t>(operateBits);
    return 1;
}

bool TokaloClient::MessageTypeBits(const std::string& objectName, uint32_t* bits) {
    platform::MutexLock g(stateMutex_);
    auto it = messageTypes_.find(objectName);
    if (it == messageTypes_.end()) return false;
    if (bits) *bits = it->second;
    return true;
}

void TokaloClient::EnvironmentChangeNotify(int code, const char* data, int length,
                                           EnvironmentChangeNotifyListener* listener) {
    CEnviormentChangeNotifyCallback* callback;
    TmtpChannelPtr channel;
    {
        platform::MutexLock g(stateMutex_);
        if (!environmentCallback_)
            environmentCallback_ = std::make_unique<CEnviormentChangeNotifyCallback>(this, listener);
        callback = environmentCallback_.get();
        channel = channel_;
    }
    NotifyEnvironmentChange(channel, code, data, length, callback);
}

// ---- State ---------------------------------------------------------------------

TmtpChannelPtr TokaloClient::Channel() {
    platform::MutexLock g(stateMutex_);
    return channel_;
}

std::string TokaloClient::CurrentUserId() {
    platform::MutexLock g(stateMutex_);
    return currentUserId_;
}

std::string TokaloClient::LoginToken() {
    platform::MutexLock g(stateMutex_);
    return loginToken_;
}

std::string TokaloClient::DeviceId() {
    platform::MutexLock g(stateMutex_);
    return deviceId_;
}

std::string TokaloClient::LocalPath() {
    platform::MutexLock g(stateMutex_);
    return localPath_;
}

std::size_t TokaloClient::PendingNotifyCount() {
    platform::MutexLock g(stateMutex_);
    return pendingNotifyTimes_.size();
}

std::size_t TokaloClient::ActiveChatPullCount() {
    platform::MutexLock g(stateMutex_);
    return activeChatPulls_.size();
}

int64_t TokaloClient::StoredSyncTime() {
    int64_t s = 0;
    if (!Store().IsOpen() || !Store().GetSyncTime(&s)) return 0;
    return s;
}

void TokaloClient::SetChatRoomId(const std::string& chatRoomId) {
    platform::MutexLock g(stateMutex_);
    chatRoomId_ = chatRoomId;
}

std::string TokaloClient::ChatRoomId() {
    platform::MutexLock g(stateMutex_);
    return chatRoomId_;
}

// ---- Commands in flight -------------------------------------------------------

TokaloClient::TrackedCommand* TokaloClient::FindTrackedLocked(const CCommand* command) {
    for (auto t = commands_.rbegin(); t != commands_.rend(); ++t)
        if (t->command == command) return &*t;
    return nullptr;
}

uint64_t TokaloClient::TrackCommand(CCommand* command) {
    platform::MutexLock g(commandsMutex_);
    uint64_t ticket = ++lastTicket_;
    if (TrackedCommand* tracked = FindTrackedLocked(command))
        *tracked = {command, ticket, true};
    else
        commands_.push_back({command, ticket, true});
    return ticket;
}

void TokaloClient::SendReturned(const CCommand* command, uint64_t ticket) {
    platform::MutexLock g(commandsMutex_);
    // Another command may have taken the same address since: the ticket
    // tells them apart.
    if (TrackedCommand* tracked = FindTrackedLocked(command); tracked && tracked->ticket == ticket)
        tracked->sending = false;
}

bool TokaloClient::UntrackCommand(CCommand* command) {
    platform::MutexLock g(commandsMutex_);
    TrackedCommand* tracked = FindTrackedLocked(command);
    if (!tracked) return false;
    *tracked = commands_.back();
    commands_.pop_back();
    return true;
}

void TokaloClient::ReapOrphanCommands() {
    std::vector<CCommand*> orphans;
    {
        platform::MutexLock g(commandsMutex_);
        std::erase_if(commands_, [&](const TrackedCommand& tracked) {
            const TmtpChannelPtr& ch = tracked.command->Channel();
            if (tracked.sending || !ch || !ch->destroying || !ch->threadEnded) return false;
            orphans.push_back(tracked.command);
            return true;
        });
    }
    for (CCommand* c : orphans) c->Finish(tk_code::kChannelFreed, "channel was freed!");
}

// ---- Watchdog ------------------------------------------------------------------

void TokaloClient::WatchdogStep() {
    double last = lastSyncTime_;
    if (connected_ && NowSeconds() - last > kWatchdogSeconds) StartSync(true);
    ReapOrphanCommands();
    // The commands retired since the last command started are freed here at
    // the latest.
    CCommand::FreeRetired();
}

void TokaloClient::ThreadFunc() {
    while (!stop_) {
        WatchdogStep();
        // Hold the clock for the wait: a test may install another one meanwhile.
        std::shared_ptr<platform::Clock> clock = platform::currentClock();
        platform::MutexLock lock(watchdogMutex_);
        clock->waitFor(lock.native(), watchdogCv_, 1.0, [this] { return stop_.load(); });
    }
}
