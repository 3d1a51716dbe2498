// TKIM: the one object through which the application reaches the chat kit.
// It initialises and connects the messaging library's object API
// (TKIMClient), keeps the application's providers and receive delegate in
// the kit's data centre, passes conversation and setting operations straight
// through to TKIMClient, and is itself the library's connect, connection
// status and receive delegate.
//
// Receive path (responseOnReceived), for every message, on the library's
// thread: the application's receive delegate; "TKDidReceiveMessageNotification"
// (object the TKMessage, user info {"left": count still to come}) for the
// displayed kinds; for the last message of a batch the new-message sound
// (foreground) or one local notification (background), each only when the
// conversation's notifications are on. A batch's last message that the store
// no longer holds (its conversation cleared meanwhile) reaches the delegate
// only.
//
// Thread contract: set-up, connect and the pass-throughs on the main thread;
// connect results reach the success and error blocks on the main loop,
// never before connectWithToken() returns. The receive path and status
// changes run on the library's threads; their observers move to the main
// loop themselves. The facade's own fields are guarded by its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/lib/TKIMClient.h"
#include "platform/RunLoop.h"
#include "platform/ThreadSafety.h"

class TKChatListViewController;
class TKChatViewController;
class TKVoipCallMessage;
namespace platform {
class ViewController;
}

inline constexpr const char* TKDidReceiveMessageNotification = "TKDidReceiveMessageNotification";
inline constexpr const char* KConnectionStateChangeNotification = "KConnectionStateChangeNotification";
inline constexpr const char* ConverationDidClearNotification = "ConverationDidClearNotification";

class TKIM : public TKConnectDelegate,
             public TKConnectionStatusDelegate,
             public TKReceiveMessageDelegate,
             public std::enable_shared_from_this<TKIM> {
public:
    using SuccessBlock = std::function<void(const std::string& userId)>;
    using ErrorBlock = std::function<void(std::int64_t code)>;
    using Completion = std::function<void()>;

    // The user-info entry that marks the kit's own local notification.
    static constexpr const char* kLocalNotificationKey = "key1";
    static constexpr int kLocalNotificationMark = 9999;

    static std::shared_ptr<TKIM> sharedTKIM();

    // ---- set-up and connection
    // Starts the library with the key (and push token, raw bytes), registers
    // the kit's and the calls' contents, observes background and foreground
    // and becomes the library's receive delegate.
    static void initWithAppKey(const std::string& appKey, const std::optional<std::string>& deviceToken);
    // A blank token is refused at once (-1000 to the error block) and the
    // connection is still tried. The blocks of the latest call receive every
    // later answer.
    //
    // From then on the facade keeps the connection: whenever the library is
    // offline (the transport gave up, a connect failed) it connects again
    // with the token, checking after 2 s, then 4, 8 … up to 60 s of the
    // process clock while it stays offline, and from 2 s again once
    // connected. A refused token (2004, 2005) is not tried again until a new
    // connectWithToken; disconnect() and shutdown() stop the keeping.
    static void connectWithToken(const std::string& token, SuccessBlock completion, ErrorBlock error);
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kLongestRetrySeconds = 60;
    // Connects at once when the library is offline and a usable token is
    // kept (the Message tab opening, a text being sent). Main thread.
    void connectIfOffline();
    void disconnect(bool isReceivePush);
    void disconnect() { disconnect(true); }
    // Before the process exits: messaging stops for good (TKIMClient::shutdown).
    void shutdown();
    void setDeviceToken(const std::string& deviceToken);
    static void registerMessageType(const TKContentClass& contentClass);
    static std::string getLibraryVersion() { return "1.3.4"; }

    // What the facade was given (empty before initWithAppKey / setDeviceToken).
    std::string appKey() const;
    std::optional<std::string> deviceToken() const;
    bool isInitialized() const;

    // ---- the application's providers and callbacks
    static void setUserInfoFetcherWithDelegate(std::shared_ptr<TKIMUserInfoFetcherDelegagte> provider,
                                               bool isCacheUserInfo);
    static void setFriendsFetcherWithDelegate(std::shared_ptr<TKIMFriendsFetcherDelegate> provider);
    static void setGroupInfoFetcherWithDelegate(std::shared_ptr<TKIMGroupInfoFetcherDelegate> provider);
    void setReceiveMessageDelegate(std::shared_ptr<TKIMReceiveMessageDelegate> delegate);
    void setUserPortraitClickEvent(TKKitDataCenter::PortraitClickBlock block);
    // Makes the facade the library's status delegate and relays to `delegate`.
    void setConnectionStatusDelegate(std::shared_ptr<TKConnectionStatusDelegate> delegate);

    // ---- settings of the receive path
    std::atomic<bool> messageBeep{true};
    std::atomic<bool> messageNotDisturb{false};
    // 1 in the foreground (from initialisation on), 0 in the background.
    static bool isInForeground();
    void appEnterBackgroud();
    void appEnterForegroud();

    // ---- pass-throughs to TKIMClient
    std::shared_ptr<TKMessage> sendMessage(std::uint64_t conversationType, const std::string& targetId,
                                           std::shared_ptr<TKMessageContent> content,
                                           std::shared_ptr<TKSendMessageDelegate> delegate);
    std::int64_t getTotalUnreadCount();
    std::int64_t totalUnreadCount() { return getTotalUnreadCount(); }
    std::int64_t getUnreadCount(std::uint64_t conversationType, const std::string& targetId);
    std::vector<std::shared_ptr<TKConversation>> getConversationList(const std::vector<std::int32_t>& types);
    // Posts ConverationDidClearNotification when the store removed it.
    bool removeConversation(std::uint64_t conversationType, const std::string& targetId);
    bool clearMessages(std::uint64_t conversationType, const std::string& targetId);
    bool setConversationToTop(std::uint64_t conversationType, const std::string& targetId, bool isTop);
    bool clearConversations(const std::vector<std::int32_t>& types);
    void syncGroups(const std::vector<std::shared_ptr<TKGroup>>& groups, TKIMClient::VoidBlock completion,
                    TKIMClient::ErrorBlock error);
    void getConversationNotificationStatus(std::uint64_t conversationType, const std::string& targetId,
                                           TKIMClient::StatusBlock completion, TKIMClient::ErrorBlock error);
    void setConversationNotificationStatus(std::uint64_t conversationType, const std::string& targetId, bool isBlocked,
                                           TKIMClient::StatusBlock completion, TKIMClient::ErrorBlock error);

    // ---- chat launchers (main thread). Creators return the new chat screen
    // for the caller to push; launchers push it on `from`'s stack.
    std::shared_ptr<TKChatViewController> createPrivateChat(const std::string& userId, const std::string& title,
                                                            Completion completion);
    void launchPrivateChat(const std::shared_ptr<platform::ViewController>& from, const std::string& userId,
                           const std::string& title, Completion completion);
    std::shared_ptr<TKChatViewController> createGroupChat(const std::string& groupId, const std::string& title,
                                                          Completion completion);
    void launchGroupChat(const std::shared_ptr<platform::ViewController>& from, const std::string& groupId,
                         const std::string& title, Completion completion);
    std::shared_ptr<TKChatViewController> createDiscussionChat(const std::string& discussionId,
                                                               const std::string& title, Completion completion);
    // Sends a hand-shake to the service account before returning.
    std::shared_ptr<TKChatViewController> createCustomerService(const std::string& userId, const std::string& title,
                                                                Completion completion);
    // Pushes, then sends the hand-shake.
    void launchCustomerServiceChat(const std::shared_ptr<platform::ViewController>& from, const std::string& userId,
                                   const std::string& title, Completion completion);
    // A new conversation list; the completion runs first.
    std::shared_ptr<TKChatListViewController> createConversationList(Completion completion);
    // Pushes a new conversation list on `from`'s stack, then the completion.
    void launchConversationList(const std::shared_ptr<platform::ViewController>& from, Completion completion);

    // ---- incoming calls
    // The incoming-call screen for a call message and the caller's id; set
    // by the calls layer at start-up (without one a call message opens
    // nothing). The one factory the conversation list and the open chat use.
    using IncomingCallScreen = std::function<std::shared_ptr<platform::ViewController>(
        std::shared_ptr<TKVoipCallMessage> call, const std::string& fromId)>;
    static IncomingCallScreen& incomingCallScreen();
    static constexpr std::int64_t kCallMessageLifetime = 60;
    // A call message (exactly that content) of a private chat sent less than
    // a minute ago (whole seconds of its sent time), while no call runs.
    static bool isFreshCall(const TKMessage& message);
    // Presents the incoming-call screen for `message` from `presenter` (its
    // navigation stack when it has one; null: the key window's topmost
    // screen), in a navigation stack of its own, on the main loop, when
    // isFreshCall holds; any thread. The screen's other party is the
    // message's sender; a call whose "fromId" names someone else opens
    // nothing. One received call opens one screen, however many of the
    // open chat, the conversation list and the signed-in session hand it on.
    static void invokeVoIPCall(const std::shared_ptr<platform::ViewController>& presenter,
                               const std::shared_ptr<TKMessage>& message);

    // ---- the library's delegate calls
    void responseConnectSuccess(const std::string& userId) override;
    void responseConnectError(std::int64_t code) override;
    void responseConnectionStatus(std::int64_t status) override;
    void responseOnReceived(std::shared_ptr<TKMessage> message, std::int32_t left, const TKObject& object) override;

    // ---- the receive path's parts
    // The digest of a message (its content's one-line text).
    static std::string formatPhraseByRules(const std::shared_ptr<TKMessage>& message);
    // Schedules the kit's one local notification with `text` (one second
    // from now), replacing a pending one.
    static void postLocalNotification(const std::string& text);
    // Cancels the kit's scheduled local notifications (and no other).
    static void cancelLocalNotification();

    // Back to a fresh process state (tests).
    static void resetForTesting();

private:
    void connectWithTokenImpl(const std::string& token, SuccessBlock completion, ErrorBlock error) EXCLUDES(mutex_);
    void armConnectionWatch() EXCLUDES(mutex_);
    void watchConnection() EXCLUDES(mutex_);
    void connectAgain() EXCLUDES(mutex_);
    void stopKeeping() EXCLUDES(mutex_);
    void composeLocalNotification(const std::shared_ptr<TKMessage>& message);
    // Whether the store still holds a received message (true when it cannot tell).
    static bool stillStored(const TKMessage& message);

    mutable platform::Mutex mutex_;
    std::string appKey_ GUARDED_BY(mutex_);
    std::optional<std::string> deviceToken_ GUARDED_BY(mutex_);
    bool initialized_ GUARDED_BY(mutex_) = false;
    SuccessBlock connectSuccessBlock_ GUARDED_BY(mutex_);
    ErrorBlock connectErrorBlock_ GUARDED_BY(mutex_);
    std::shared_ptr<TKIMReceiveMessageDelegate> receiveDelegate_ GUARDED_BY(mutex_);
    std::shared_ptr<TKConnectionStatusDelegate> statusDelegate_ GUARDED_BY(mutex_);
    // The kept connection (main thread, under the lock).
    std::string token_ GUARDED_BY(mutex_);
    bool keep_ GUARDED_BY(mutex_) = false;
    bool tokenRefused_ GUARDED_BY(mutex_) = false;
    double retryDelay_ GUARDED_BY(mutex_) = kFirstRetrySeconds;
    std::optional<platform::RunLoop::TimerId> watchTimer_ GUARDED_BY(mutex_);
};
