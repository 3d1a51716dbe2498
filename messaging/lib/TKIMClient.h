// TKIMClient: the object interface of the messaging library. One
// process-wide object through which the application and the chat kit start
// the messaging core, register content types, connect and disconnect, learn
// the state of the connection, send, store and read messages and
// conversations, and transfer media.
//
// Every method is a thin layer over the core's entry functions
// (protocol-stack/tksdk/TkEntries.h and friends): it checks its arguments,
// calls one entry and, where the core answers later, hands it a listener
// adapter (TKIMListeners.h) that carries the caller's delegate or callbacks.
//
// Thread contract: methods may be called from any thread (the application
// calls them on the main thread). Store operations answer on the caller's
// thread. Delegates and callbacks are called on the thread the core answers
// on: the transport's thread for server answers, the caller's thread for
// answers given at once (refusals, store answers), a transfer's thread for
// media. Nothing is moved to the main queue: delegates that touch the user
// interface switch threads themselves. Reachability changes arrive on the
// main loop; the background wait runs on the global queue.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/lib/TKConversation.h"
#include "messaging/lib/TKDiscussion.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKMessage.h"
#include "messaging/lib/TKMessageContent.h"
#include "messaging/lib/TKUserInfo.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Window.h"

// The caller's opaque object, handed back unchanged with every delegate call.
using TKObject = std::any;

// ---- Delegate protocols ----------------------------------------------------------

class TKConnectDelegate {
public:
    virtual ~TKConnectDelegate() = default;
    virtual void responseConnectSuccess(const std::string& userId) = 0;
    virtual void responseConnectError(int64_t code) = 0;
};

class TKConnectionStatusDelegate {
public:
    virtual ~TKConnectionStatusDelegate() = default;
    // A connection status (TKIMClient::connectionStatusForCode).
    virtual void responseConnectionStatus(int64_t status) = 0;
};

class TKReconnectStatusDelegate {
public:
    virtual ~TKReconnectStatusDelegate() = default;
    // 0 = connected again.
    virtual void reconnectStatus(int32_t code) = 0;
};

class TKReceiveMessageDelegate {
public:
    virtual ~TKReceiveMessageDelegate() = default;
    // `left`: messages of the same batch still to come (0 for the last).
    virtual void responseOnReceived(std::shared_ptr<TKMessage> message, int32_t left, const TKObject& object) = 0;
};

class TKSendMessageDelegate {
public:
    virtual ~TKSendMessageDelegate() = default;
    // The send's result, once; except that a send reported failed with 900
    // (its acknowledgement did not come in time) is told a second time, with
    // the accepted status (0, 21405, 22405 or 23405), when that
    // acknowledgement still comes on the same connection: the message was
    // sent after all, and its stored row says so.
    virtual void responseSendMessageStatus(int64_t status, int64_t messageId, const TKObject& object) = 0;
    // Upload progress and failure of a media message (optional).
    virtual void responseProgress(int32_t percent, int64_t messageId, const TKObject& object) {}
    virtual void responseError(int32_t code, int64_t messageId, const TKObject& object) {}
};

class TKDownloadMediaDelegate {
public:
    virtual ~TKDownloadMediaDelegate() = default;
    virtual void responseProgress(int32_t percent, const TKObject& object) = 0;
    virtual void responseSuccess(const std::string& localPath) = 0;
    virtual void responseError(int32_t code, const TKObject& object) = 0;
};

class TKGetUserInfoDelegate {
public:
    virtual ~TKGetUserInfoDelegate() = default;
    virtual void responseGetUserInfoSuccess(std::shared_ptr<TKUserInfo> userInfo) = 0;
    virtual void responseGetUserInfoError(int64_t code) = 0;
};

class TKGetDiscussionDelegate {
public:
    virtual ~TKGetDiscussionDelegate() = default;
    virtual void responseDiscussionInfoSuccess(std::shared_ptr<TKDiscussion> discussion, const TKObject& object) = 0;
    virtual void responseDiscussionInfoError(int64_t code, const TKObject& object) = 0;
};

class TKCreateDiscussionDelegate {
public:
    virtual ~TKCreateDiscussionDelegate() = default;
    virtual void responseCreateDiscussionSuccess(std::shared_ptr<TKDiscussion> discussion, const TKObject& object) = 0;
    virtual void responseCreateDiscussionError(int64_t code) = 0;
};

// Declared for the kit's screens; the library never calls it.
class TKOperationDelegate {
public:
    virtual ~TKOperationDelegate() = default;
    virtual void responseOperateSuccess(const TKObject& object) = 0;
    virtual void responseOperateError(int64_t code, const TKObject& object) = 0;
};

// ---- The client --------------------------------------------------------------------

// The application notifications the client observes.
using platform::kApplicationDidEnterBackgroundNotification;
using platform::kApplicationWillEnterForegroundNotification;

class TKGroup;

class TKIMClient {
public:
    using CodeBlock = std::function<void(int32_t code)>;
    using VoidBlock = std::function<void()>;
    using ErrorBlock = std::function<void(int32_t code)>;
    using DiscussionBlock = std::function<void(std::shared_ptr<TKDiscussion> discussion)>;
    using StatusBlock = std::function<void(bool notify)>;
    using UserInfoBlock = std::function<void(std::shared_ptr<TKUserInfo> userInfo)>;
    using EnvironmentBlock = std::function<void(int32_t code, const std::optional<std::string>& text)>;

    // User-defaults keys.
    static constexpr const char* kDeviceTokenKey = "Tokalo_SDK_DeviceToken";
    static constexpr const char* kSuspendDelayDateKey = "Tokalo_SuspendDelayDate";
    // Seconds in background before the transport is told to disconnect (107).
    static constexpr double kBackgroundDisconnectDelay = 120.0;
    // Login token refused by the object API (empty, or white space at an end).
    static constexpr int kTokenRefused = -1000;
    // What a connect refused for a failed discovery (3002) is reported as.
    static constexpr int kDiscoveryRefusedCode = 2004;
    static constexpr std::size_t kMaxDeleteIds = 500;
    static constexpr std::size_t kMaxConversationTypes = 50;
    static constexpr std::size_t kMaxUserIds = 500;
    static constexpr std::size_t kMaxGroups = 100;
    // Discussion names are cut to these many characters (UTF-16 units).
    static constexpr std::size_t kDiscussionNameOnCreate = 20;
    static constexpr std::size_t kDiscussionNameOnRename = 40;

    static TKIMClient& sharedTKIMClient();

    TKIMClient(const TKIMClient&) = delete;
    TKIMClient& operator=(const TKIMClient&) = delete;

    // ---- set-up and connection

    // Starts the core with the application key and the push device token
    // (raw bytes; nothing: the stored one); registers the built-in content
    // types and observes the application's background notifications. An
    // empty key does nothing.
    static void init(const std::string& appKey, const std::optional<std::string>& deviceToken);
    static void registerMessageType(const TKContentClass& contentClass);
    static void connect(const std::optional<std::string>& token, std::shared_ptr<TKConnectDelegate> delegate);
    // Connects again with the kept token; without one nothing happens.
    static void reconnect(std::shared_ptr<TKConnectDelegate> delegate);
    // Connects again with the kept token; the callback receives the connect
    // result (2004 at once without a kept token).
    void reconnect(CodeBlock completion);
    void disconnect();
    // Reason 2 (YES) or 4 (NO).
    void disconnect(bool isReceivePush);
    // The end of messaging before the process exits (main thread): the
    // connection closed, the transport's and the core's threads ended (at
    // most `seconds` of waiting), the store closed; nothing opens it again.
    void shutdown(double seconds = 3.0);
    // What the transport is doing now (any thread).
    enum class ConnectionState { Connected, Connecting, Offline };
    ConnectionState connectionState() const;
    void setDeviceToken(const std::optional<std::string>& deviceToken);
    void setDeviceInfo();
    void setConnectionStatusDelegate(std::shared_ptr<TKConnectionStatusDelegate> delegate);
    void setReconnectionStatusDelegate(std::weak_ptr<TKReconnectStatusDelegate> delegate);
    void setEnviromentChangedListener(uint32_t code, const std::optional<std::string>& attachment,
                                      EnvironmentBlock completion);
    void responseEnvChangedNotify(int64_t code, const std::string& attachment) {}
    void reachabilityChanged(const platform::Notification& notification);
    void performDelayReconnect();
    void handleAppSuspend();
    void handleAppResume();
    // 0 after a successful connect, 9 otherwise.
    uint64_t getCurrentConnectionstatus();
    static std::string getLibraryVersion() { return "1.3.4"; }
    std::shared_ptr<TKUserInfo> getCurrentUserInfo();

    // The connection status reported for a core code, and for a reachability
    // status.
    static int64_t connectionStatusForCode(int code);
    static int64_t connectionStatusForReachability(int32_t reachabilityStatus);

    // ---- messages and conversations

    std::shared_ptr<TKMessage> sendMessage(uint64_t conversationType, const std::string& targetId,
                                           std::shared_ptr<TKMessageContent> content,
                                           std::shared_ptr<TKSendMessageDelegate> delegate, TKObject object);
    std::shared_ptr<TKMessage> sendNotification(uint64_t conversationType, const std::string& targetId,
                                                std::shared_ptr<TKMessageContent> content,
                                                std::shared_ptr<TKSendMessageDelegate> delegate, TKObject object);
    std::shared_ptr<TKMessage> sendStatus(uint64_t conversationType, const std::string& targetId,
                                          std::shared_ptr<TKMessageContent> content,
                                          std::shared_ptr<TKSendMessageDelegate> delegate, TKObject object);
    std::shared_ptr<TKMessage> insertMessage(uint64_t conversationType, const std::string& targetId,
                                             const std::string& senderId, std::shared_ptr<TKMessageContent> content);
    void setReceiveMessageDelegate(std::weak_ptr<TKReceiveMessageDelegate> delegate, TKObject object);
    // Newest first; nothing when refused or the store did not answer.
    std::optional<std::vector<std::shared_ptr<TKMessage>>> getHistoryMessages(uint64_t conversationType,
                                                                              const std::string& targetId,
                                                                              int64_t oldestMessageId, int32_t count);
    std::optional<std::vector<std::shared_ptr<TKMessage>>> getHistoryMessages(uint64_t conversationType,
                                                                              const std::string& targetId,
                                                                              const std::string& objectName,
                                                                              int64_t oldestMessageId, int32_t count);
    std::optional<std::vector<std::shared_ptr<TKMessage>>> getLatestMessages(uint64_t conversationType,
                                                                             const std::string& targetId,
                                                                             int32_t count);
    bool deleteMessages(const std::vector<int64_t>& messageIds);
    bool clearMessages(uint64_t conversationType, const std::string& targetId);
    bool clearMessagesUnreadStatus(uint64_t conversationType, const std::string& targetId);
    bool setMessageExtra(int64_t messageId, const std::string& value);
    bool setMessageReceivedStatus(int64_t messageId, uint64_t receivedStatus);
    bool removeConversation(uint64_t conversationType, const std::string& targetId);
    bool saveTextMessageDraft(uint64_t conversationType, const std::string& targetId,
                              const std::optional<std::string>& content);
    std::optional<std::string> getTextMessageDraft(uint64_t conversationType, const std::string& targetId);
    bool clearTextMessageDraft(uint64_t conversationType, const std::string& targetId);
    std::optional<std::vector<std::shared_ptr<TKConversation>>> getConversationList(
        const std::vector<int32_t>& conversationTypes);
    bool clearConversations(const std::vector<int32_t>& conversationTypes);
    std::shared_ptr<TKConversation> getConversation(uint64_t conversationType, const std::string& targetId);
    bool setConversationToTop(uint64_t conversationType, const std::string& targetId, bool isTop);
    int64_t getTotalUnreadCount();
    int64_t getUnreadCount(uint64_t conversationType, const std::string& targetId);
    int64_t getUnreadCount(const std::vector<int32_t>& conversationTypes);

    // ---- media

    // Stores the image message, keeps the full image locally, uploads the
    // scaled image and sends the message with its address.
    std::shared_ptr<TKMessage> uploadMediaFile(const std::string& targetId, uint64_t conversationType,
                                               std::shared_ptr<TKImageMessage> content,
                                               std::shared_ptr<TKSendMessageDelegate> delegate, TKObject userInfo);
    void downloadMedia(uint64_t conversationType, const std::string& targetId, int32_t mediaType,
                       const std::optional<std::string>& imageUrl, std::shared_ptr<TKDownloadMediaDelegate> delegate,
                       TKObject object);

    // ---- groups, chat rooms, discussions, blacklist, notification settings, user info
    //
    // Refused calls (empty ids, empty lists) do nothing and call nothing.
    // Ids or names that do not fit the core's records (ids over 63 bytes,
    // group names over 255 bytes) and lists over their limits (500 user ids,
    // 100 groups) are answered error(10002).

    void syncGroups(const std::vector<std::shared_ptr<TKGroup>>& groups, VoidBlock completion, ErrorBlock error);
    void joinGroup(const std::string& groupId, const std::optional<std::string>& groupName, VoidBlock completion,
                   ErrorBlock error);
    void quitGroup(const std::string& groupId, VoidBlock completion, ErrorBlock error);
    // Pulls `messageCount` recent messages after the join (0 allowed).
    void joinChatRoom(const std::string& chatRoomId, int32_t messageCount, VoidBlock completion, ErrorBlock error);
    // The room's stored messages are cleared once the server accepts.
    void quitChatRoom(const std::string& chatRoomId, VoidBlock completion, ErrorBlock error);
    void createDiscussion(const std::string& name, const std::vector<std::string>& userIdList,
                          DiscussionBlock completion, ErrorBlock error);
    void createDiscussion(const std::string& name, const std::vector<std::string>& userIdList,
                          std::shared_ptr<TKCreateDiscussionDelegate> delegate, TKObject object);
    void addMemberToDiscussion(const std::string& discussionId, const std::vector<std::string>& userIdList,
                               DiscussionBlock completion, ErrorBlock error);
    void removeMemberFromDiscussion(const std::string& discussionId, const std::string& userId,
                                    DiscussionBlock completion, ErrorBlock error);
    // completion(nullptr) on success.
    void quitDiscussion(const std::string& discussionId, DiscussionBlock completion, ErrorBlock error);
    void getDiscussion(const std::string& discussionId, DiscussionBlock completion, ErrorBlock error);
    // Asks the server when a discussion changed since the last call.
    void getDiscussion(const std::string& discussionId, std::shared_ptr<TKGetDiscussionDelegate> delegate,
                       TKObject object);
    void setDiscussionName(const std::string& discussionId, const std::optional<std::string>& name,
                           VoidBlock completion, ErrorBlock error);
    // Without a completion nothing is reported.
    void setDiscussionInviteStatus(const std::string& discussionId, bool isOpen, VoidBlock completion,
                                   ErrorBlock error);
    // completion(true) when pushes are on, false when blocked.
    void setConversationNotificationStatus(uint64_t conversationType, const std::string& targetId, bool isBlocked,
                                           StatusBlock completion, ErrorBlock error);
    void getConversationNotificationStatus(uint64_t conversationType, const std::string& targetId,
                                           StatusBlock completion, ErrorBlock error);
    void addToBlacklist(const std::string& userId, VoidBlock completion, ErrorBlock error);
    void removeFromBlacklist(const std::string& userId, VoidBlock completion, ErrorBlock error);
    // completion(101) when blacklisted, 0 when not.
    void getBlacklistStatus(const std::string& userId, std::function<void(int32_t)> completion, ErrorBlock error);
    // completion(nothing) when the list is empty.
    void getBlacklist(std::function<void(std::optional<std::vector<std::string>>)> completion, ErrorBlock error);
    void setConversationNotificationQuietHours(const std::optional<std::string>& startTime, int32_t spanMins,
                                               VoidBlock completion, ErrorBlock error);
    void removeConversationNotificationQuietHours(VoidBlock completion, ErrorBlock error);
    void getConversationNotificationQuietHours(
        std::function<void(std::optional<std::string> startTime, int32_t spanMins)> completion, ErrorBlock error);
    void getUserInfo(const std::string& userId, UserInfoBlock completion, ErrorBlock error);
    void getUserInfo(const std::string& userId, std::shared_ptr<TKGetUserInfoDelegate> delegate, TKObject object);

    // Reads a discussion from the server so that the store's copy follows a
    // change; the answer goes to the callbacks (either may be empty).
    void refreshDiscussion(const std::string& discussionId, DiscussionBlock completion, ErrorBlock error);

private:
    friend struct TKIMClientTesting;
    TKIMClient();
    // Process-wide state set up by the constructor (and again by tests).
    void setUp();
    void observeApplication();
};

// Tests only: back to the state of a fresh process (reachability watcher,
// observers, flags, kept token, user info, delegates, the decoded thumbnails
// kept), keeping the object.
struct TKIMClientTesting {
    static void reset();
};
