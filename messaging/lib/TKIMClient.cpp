// TKIMClient: the shared object, start-up, connection, status, reachability,
// device information and the background and foreground handling.
#include "messaging/lib/TKIMClient.h"

#include <cctype>

#include "messaging/lib/TKIMListeners.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKMessageMapper.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKReachability.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKUtilities.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/detail/ContentJson.h"
#include "messaging/lib/detail/TKIMState.h"
#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "platform/DeviceInfo.h"
#include "platform/Dispatch.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/TkEntries.h"

namespace tkdetail {

// Created on first use through thread-safe static initialization. Its mutex guards the user info,
// kept token, delegates and reachability watcher. In this file, the flags and codes (connected,
// lastConnectionCode, environmentState, backgroundTaskId) are read and written without it.
TKIMState& imState() {
    // Lives for the whole process: transport threads may still report late.
    static TKIMState* state = new TKIMState();
    return *state;
}

std::string currentUserId() {
    // The id is copied out while the lock is held, so a later setCurrentUser cannot change the
    // returned string.
    platform::MutexLock g(imState().mutex);
    return imState().currentUserInfo->userId;
}

void setCurrentUser(const std::string& userId, const std::optional<std::string>& name,
                    const std::optional<std::string>& portrait) {
    // The new user is built before the lock is taken, so the lock covers only the pointer swap.
    // Callers already holding the old shared pointer keep their object.
    auto user = TKUserInfo::initWithUserId(userId, name, portrait);
    platform::MutexLock g(imState().mutex);
    imState().currentUserInfo = user;
}

void noteConnectResult(int code) {
    // Folds every connect result into two values: 0 for success and 101 for any failure. For
    // example, 2004 is stored as 101, and getCurrentConnectionstatus then maps it to 9.
    imState().lastConnectionCode = code == 0 ? 0 : 101;
}

}  // namespace tkdetail

using tkdetail::imState;

namespace {

// The device token's description without "<", ">" and spaces: lower-case hex.
std::string tokenText(const std::string& bytes) {
    // Each byte becomes two characters, high nibble first. A byte 0xAB gives "ab", a 32-byte token
    // gives 64 characters, and an empty input gives an empty string.
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

bool isBlank(char c) {
    // The cast to unsigned char keeps std::isspace defined for bytes above 127, which a plain char
    // could pass as a negative value.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// An environment notice for the transport; the answer is not used.
void notifyEnvironment(uint32_t code, const std::optional<std::string>& attachment) {
    // Going through the shared client's setter replaces whatever completion the shared environment
    // listener held with this no-op one.
    TKIMClient::sharedTKIMClient().setEnviromentChangedListener(code, attachment, [](int32_t, const auto&) {});
}

int64_t nextBackgroundTaskId() {
    // Starts at 1 and increases atomically, so each suspend gets a distinct nonzero id even across
    // threads. 0 is what resume and the finished wait store.
    static std::atomic<int64_t> next{1};
    return next++;
}

}  // namespace

// The first call runs the constructor, and with it setUp, once. init, connect and the environment
// notices all reach the client through here.
TKIMClient& TKIMClient::sharedTKIMClient() {
    // Never freed while the process runs.
    static TKIMClient* client = new TKIMClient();
    return *client;
}

TKIMClient::TKIMClient() {
    setUp();
}

// Marks the environment state as 103, the value handleAppResume also sets. It then starts a
// reachability watcher and records its status as the baseline that reachabilityChanged compares
// against. If the watcher is null, no status is recorded.
void TKIMClient::setUp() {
    auto& s = imState();
    s.environmentState = 103;
    auto reachability = TKReachability::reachabilityForInternetConnection();
    if (reachability) {
        reachability->startNotifier();
        s.lastReachabilityStatus = reachability->currentReachabilityStatus();
    }
    {
        platform::MutexLock g(s.mutex);
        s.reachability = reachability;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing before adding lets setUp run again, as TKIMClientTesting::reset does, without a
    // second observer for the same notification.
    center.removeObserver(this, kNetworkReachabilityChangedNotification);
    center.addObserver(
        kNetworkReachabilityChangedNotification, [this](const platform::Notification& n) { reachabilityChanged(n); },
        this);
}

void TKIMClient::observeApplication() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // The same remove-then-add keeps one observer per notification even when init runs more than
    // once.
    center.removeObserver(this, kApplicationDidEnterBackgroundNotification);
    center.removeObserver(this, kApplicationWillEnterForegroundNotification);
    center.addObserver(
        kApplicationDidEnterBackgroundNotification, [this](const platform::Notification&) { handleAppSuspend(); },
        this);
    center.addObserver(
        kApplicationWillEnterForegroundNotification, [this](const platform::Notification&) { handleAppResume(); },
        this);
}

void TKIMClient::init(const std::string& appKey, const std::optional<std::string>& deviceToken) {
    if (appKey.empty()) return;
    auto& defaults = platform::UserDefaults::standard();
    // Uses the given raw bytes turned into hex, or else the hex stored by setDeviceToken. With
    // neither, an empty string goes to the core.
    std::string token =
        deviceToken ? tokenText(*deviceToken) : defaults.stringForKey(kDeviceTokenKey).value_or(std::string());
    std::string local = TKUtilities::applicationDocumentsDirectory();
    // The documents directory is created before InitClient, which receives it as both of its local
    // paths.
    platform::fs_util::createDirectories(local);
    InitClient(appKey.c_str(), platform::DeviceInfo::bundleIdentifier().c_str(), token.c_str(), local.c_str(),
               local.c_str());
    // The built-in content classes are registered only after InitClient, since registerMessageType
    // passes each one to the core as well as to the mapper.
    for (const TKContentClass* c :
         {&TKTextMessage::contentClass(), &TKImageMessage::contentClass(), &TKVoiceMessage::contentClass(),
          &TKDiscussionNotification::contentClass(), &TKRichContentMessage::contentClass(),
          &TKGroupNotificationMessage::contentClass(), &TKContactNotificationMessage::contentClass(),
          &TKProfileNotificationMessage::contentClass(), &TKCommandNotificationMessage::contentClass(),
          &TKInformationNotificationMessage::contentClass(), &TKLocationMessage::contentClass()}) {
        registerMessageType(*c);
    }
    sharedTKIMClient().observeApplication();
}

void TKIMClient::registerMessageType(const TKContentClass& contentClass) {
    // A class without an object name is registered with the mapper under an empty name and with
    // the core under a null name. A missing persistent flag is sent as 0.
    TKMessageMapper::sharedMapper().registerMessageType(contentClass, contentClass.objectName.value_or(""));
    RegisterMessageType(contentClass.objectName ? contentClass.objectName->c_str() : nullptr,
                        static_cast<int>(contentClass.persistentFlag.value_or(0)));
}

void TKIMClient::connect(const std::optional<std::string>& token, std::shared_ptr<TKConnectDelegate> delegate) {
    // A refused token reaches the delegate at once, on the caller's thread, as kTokenRefused and
    // is not kept. For example, " abc" fails for its leading space, while "a b" passes.
    if (!token || token->empty() || isBlank(token->front()) || isBlank(token->back())) {
        if (delegate) delegate->responseConnectError(kTokenRefused);
        return;
    }
    sharedTKIMClient().setDeviceInfo();
    {
        platform::MutexLock g(imState().mutex);
        // Kept before connecting, whatever the result, so both reconnect overloads can reuse it.
        imState().keptToken = token;
    }
    // The listener takes the delegate and goes to the core, which answers through it later.
    connectTo(token->c_str(), std::make_unique<TKConnectAckListener>(std::move(delegate), nullptr));
}

void TKIMClient::reconnect(std::shared_ptr<TKConnectDelegate> delegate) {
    std::optional<std::string> token;
    {
        platform::MutexLock g(imState().mutex);
        token = imState().keptToken;
    }
    // This overload goes back through connect, so the token is checked again and device info is
    // resent. The completion overload below calls connectTo directly and does neither.
    if (token) connect(token, std::move(delegate));
}

void TKIMClient::reconnect(CodeBlock completion) {
    std::optional<std::string> token;
    {
        platform::MutexLock g(imState().mutex);
        token = imState().keptToken;
    }
    if (!token) {
        // No connect is attempted, and the completion runs on the caller's thread.
        if (completion) completion(kDiscoveryRefusedCode);
        return;
    }
    connectTo(token->c_str(), std::make_unique<TKConnectAckListener>(nullptr, std::move(completion)));
}

void TKIMClient::disconnect() {
    disconnect(true);
}

void TKIMClient::disconnect(bool isReceivePush) {
    ::disconnect(isReceivePush ? 2 : 4);
    // connected is cleared without waiting for the core, so reachabilityChanged stops reporting
    // statuses and scheduling reconnects immediately.
    imState().connected = false;
}

void TKIMClient::shutdown(double seconds) {
    ShutdownClient(seconds);
    imState().connected = false;
}

TKIMClient::ConnectionState TKIMClient::connectionState() const {
    // Only the core's 0 and 1 are named; any other value counts as Offline.
    switch (::ConnectionState()) {
        case 0:
            return ConnectionState::Connected;
        case 1:
            return ConnectionState::Connecting;
        default:
            return ConnectionState::Offline;
    }
}

void TKIMClient::setDeviceToken(const std::optional<std::string>& deviceToken) {
    if (!deviceToken) return;
    std::string token = tokenText(*deviceToken);
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(kDeviceTokenKey, token);
    defaults.synchronize();
    SetDeviceToken(token.c_str());
}

void TKIMClient::setDeviceInfo() {
    std::optional<std::string> network = TKUtilities::currentNetWork();
    SetDevInfo("Apple", TKUtilities::currentDeviceModel().c_str(), TKUtilities::currentSystemVersion().c_str(),
               network ? network->c_str() : nullptr, TKUtilities::currentCarrier().c_str());
}

void TKIMClient::setConnectionStatusDelegate(std::shared_ptr<TKConnectionStatusDelegate> delegate) {
    TKExceptionListener::shared().setDelegate(delegate);
    {
        platform::MutexLock g(imState().mutex);
        imState().connectionStatusDelegate = delegate;
    }
    SetExceptionListener(&TKExceptionListener::shared());
}

void TKIMClient::setReconnectionStatusDelegate(std::weak_ptr<TKReconnectStatusDelegate> delegate) {
    platform::MutexLock g(imState().mutex);
    imState().reconnectionStatusDelegate = std::move(delegate);
}

void TKIMClient::setEnviromentChangedListener(uint32_t code, const std::optional<std::string>& attachment,
                                              EnvironmentBlock completion) {
    auto& listener = TKEnvironmentChangeNotifyListener::shared();
    listener.setCompletion(std::move(completion));
    EnvironmentChangeNotify(static_cast<int>(code), attachment ? attachment->c_str() : nullptr,
                            attachment ? static_cast<int>(attachment->size()) : 0, &listener);
}

int64_t TKIMClient::connectionStatusForCode(int code) {
    // Several core codes share one status; for example, 2001, 2002 and 2004 all give 9. A code not
    // listed gives -1.
    switch (code) {
        case 10004:
            return 0;
        case 100:
        case 3001:
        case 9002:
            return 1;
        case 3:
            return 3;
        case 2:
            return 4;
        case 1:
            return 5;
        case 1001:
            return 6;
        case 2003:
        case 3002:
            return 8;
        case 2001:
        case 2002:
        case 2004:
            return 9;
        case tk_code::kAnswerTooLarge:
            return 10;
        default:
            return -1;
    }
}

int64_t TKIMClient::connectionStatusForReachability(int32_t status) {
    // Any status not listed gives -1, which is still passed to the delegate by
    // reachabilityChanged.
    switch (status) {
        case TKNotReachable:
            return 1;
        case TKReachableViaWiFi:
            return 5;
        case TKReachableVia3G:
            return 4;
        case TKReachableVia2G:
            return 3;
        default:
            return -1;
    }
}

void TKIMClient::reachabilityChanged(const platform::Notification& notification) {
    auto& s = imState();
    std::shared_ptr<TKReachability> watcher;
    // The watcher carried by the notification is preferred; otherwise the one stored by setUp is
    // read under the mutex.
    if (auto* w = notification.objectAs<std::shared_ptr<TKReachability>>()) watcher = *w;
    if (!watcher) {
        platform::MutexLock g(s.mutex);
        watcher = s.reachability;
    }
    if (!watcher) return;
    int32_t status = watcher->currentReachabilityStatus();
    // A notification whose status equals the baseline does nothing, including sending no
    // environment notice.
    if (status == s.lastReachabilityStatus) return;
    // The range check relies on the enum placing the WiFi-to-4G statuses between these two bounds.
    bool reachable = status >= TKReachableViaWiFi && status <= TKReachableVia4G;
    notifyEnvironment(101, std::string(reachable ? "1" : "0"));
    // Status reports and reconnects happen only while connected. The delegate is copied under the
    // mutex and called after the lock is released.
    if (s.connected) {
        std::shared_ptr<TKConnectionStatusDelegate> delegate;
        {
            platform::MutexLock g(s.mutex);
            delegate = s.connectionStatusDelegate;
        }
        if (delegate) delegate->responseConnectionStatus(connectionStatusForReachability(status));
        // A reconnect is scheduled one second later on the main loop, unless the last recorded
        // connect result equals kKicked.
        if (reachable && s.lastConnectionCode != tk_code::kKicked) {
            platform::RunLoop::main().schedule(platform::clock().now() + 1.0, [this] { performDelayReconnect(); });
        }
    }
    // The baseline is updated whether or not the client was connected.
    s.lastReachabilityStatus = status;
}

void TKIMClient::performDelayReconnect() {
    // The result is first stored by noteConnectResult, then passed on only if the weak
    // reconnection delegate still locks. Without a kept token the code is 2004.
    reconnect([](int32_t code) {
        tkdetail::noteConnectResult(code);
        std::shared_ptr<TKReconnectStatusDelegate> delegate;
        {
            platform::MutexLock g(imState().mutex);
            delegate = imState().reconnectionStatusDelegate.lock();
        }
        if (delegate) delegate->reconnectStatus(code);
    });
}

void TKIMClient::handleAppSuspend() {
    auto& s = imState();
    notifyEnvironment(102, std::nullopt);
    s.environmentState = 102;
    auto& defaults = platform::UserDefaults::standard();
    // The suspend time is written to user defaults, which the wait below reads again on each pass.
    defaults.setDouble(kSuspendDelayDateKey, platform::clock().now());
    defaults.synchronize();
    int64_t task = nextBackgroundTaskId();
    s.backgroundTaskId = task;
    // The wait blocks its thread for two minutes: it runs on a queue of its
    // own, so that it never holds one of the global queue's few threads
    // (the application-server requests start there).
    static platform::DispatchQueue* waits = new platform::DispatchQueue("messaging background wait", 1);
    // With a suspend at time 1000 and another at 1100, the first wait's loop runs until about
    // 1220, which is 120 seconds after the later date.
    waits->async([] {
        auto& st = imState();
        auto& d = platform::UserDefaults::standard();
        // Each pass reads the date again: a later suspend moves the end.
        while (platform::clock().now() - d.doubleForKey(kSuspendDelayDateKey) < kBackgroundDisconnectDelay) {
            SleepMs(1000);
        }
        // If the app has resumed (state 103) by the time the loop ends, no 107 notice is sent.
        // Otherwise the notice goes out and the wait sleeps one more second before clearing the
        // task id.
        if (st.environmentState != 103) {
            notifyEnvironment(107, std::nullopt);
            SleepMs(1000);
        }
        st.backgroundTaskId = 0;
    });
}

void TKIMClient::handleAppResume() {
    // A running wait is not stopped here; it checks environmentState only after its loop ends.
    notifyEnvironment(103, std::nullopt);
    imState().environmentState = 103;
    imState().backgroundTaskId = 0;
}

uint64_t TKIMClient::getCurrentConnectionstatus() {
    // Reads the code stored by noteConnectResult; any nonzero value, such as 101, gives 9.
    return imState().lastConnectionCode == 0 ? 0 : 9;
}

std::shared_ptr<TKUserInfo> TKIMClient::getCurrentUserInfo() {
    // The pointer is returned under the mutex. A later setCurrentUser replaces the pointer rather
    // than changing the user already returned.
    platform::MutexLock g(imState().mutex);
    return imState().currentUserInfo;
}

void TKIMClientTesting::reset() {
    // Mutex-guarded state is cleared in one locked block and the flags after it. The shared
    // listeners are then emptied and setUp runs again, because the client object itself is never
    // recreated.
    auto& s = imState();
    {
        platform::MutexLock g(s.mutex);
        s.currentUserInfo = TKUserInfo::initWithUserId("", std::string(), std::string());
        s.keptToken.reset();
        s.connectionStatusDelegate.reset();
        s.reconnectionStatusDelegate.reset();
        s.reachability.reset();
    }
    s.connected = false;
    s.lastConnectionCode = 0;
    s.backgroundTaskId = 0;
    s.fetchDiscussionFromServer = false;
    TKExceptionListener::shared().setDelegate(nullptr);
    TKReceiveMessageListener::shared().setDelegate({}, {});
    TKEnvironmentChangeNotifyListener::shared().setCompletion(nullptr);
    // Runs after s.reachability was reset, so the newly created watcher is the one stored.
    TKIMClient::sharedTKIMClient().setUp();
    tkdetail::forgetReceivedThumbnails();
}
