// TokaloClient: the one context object of the messaging core. It knows the
// application (key, name, device id, folders), the signed-in user (token,
// user id), the transport channel, the state of message synchronisation, the
// registered message types, the chat room the user is in and the long-lived
// listeners. It receives every transport callback (connect results,
// connection statuses, incoming publishes) and owns the watchdog thread that
// forces a "pullMsg" pull when none started for 180 seconds (and right after
// every connect).
//
// The entry functions (TkEntries.h) create the one process-wide client and
// reach it through Instance(); tests may create their own and destroy it
// (the destructor stops the watchdog, unpublishes the client and completes
// commands whose channel is gone).
//
// Thread contract: every operation may be called from any thread. The flags
// and the last sync time are atomics; texts, the channel, the notice queue,
// the type registry and the list of chat-room pulls are guarded by an
// internal state mutex (never held while calling out). ClientMutex()
// serialises chat-room pull processing. The store locks itself. Listener
// calls come on the transport's thread, or on the caller's thread for answers
// given at once; received messages that wait behind others (the rest of a
// pull, paced 10 ms apart) come on the client's delivery thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ThreadSafety.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/Listeners.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

class CCommand;
class CChatMessageCommand;
class CMessageInfo;
class TokaloClient;

// Conversation categories shared by the store, the entries and the wire.
enum TkCategory : int32_t {
    TK_PRIVATE = 1,
    TK_DISCUSSION = 2,
    TK_GROUP = 3,
    TK_CHATROOM = 4,
    TK_RECEPTION = 5,
};

// The connect callback: one per client, handed to the transport with every
// Connect. It opens the user's store on acceptance and tells the connect
// listener (once) or the exception listener.
class ConnectCallback : public ICallback {
public:
    explicit ConnectCallback(TokaloClient* client) : client_(client) {}
    ~ConnectCallback() override;
    int Callme(const char* data, uint32_t length) override;
    void Error(int code, const char* text) override;
    // Adds a caller waiting for the connection's result. Connects that
    // share one channel (the transport reuses a channel younger than 2 s)
    // each hear the one result.
    void SetListener(Answer<ConnectAckListener> listener);
    // Answers the waiting callers of a connection that is already up.
    void AnswerConnected();
    // Answers the waiting callers with 100 "channel was freed": nothing
    // else will answer them (the client disconnected, is freed or shut down).
    void AnswerFreed();
    bool StoreOpened() const { return storeOpened_; }

private:
    std::mutex mutex_;
    std::vector<Answer<ConnectAckListener>> listeners_;
    TokaloClient* client_;
    std::string userId_;
    std::atomic<bool> storeOpened_{false};
};

// The callback of environment notices: whatever the answer, the listener
// bound on first use hears OnEnvironmentChanged(0, null).
class CEnviormentChangeNotifyCallback : public ICallback {
public:
    CEnviormentChangeNotifyCallback(TokaloClient* client, EnvironmentChangeNotifyListener* listener)
        : client_(client), listener_(listener) {}
    int Callme(const char* data, uint32_t length) override;
    void Error(int code, const char* text) override;

private:
    TokaloClient* client_;
    EnvironmentChangeNotifyListener* listener_;
};

class TokaloClient {
public:
    // Capacities of the text fields, terminator included: longer texts are
    // refused, never cut.
    static constexpr std::size_t kUserIdCapacity = 64;
    static constexpr std::size_t kAppTextCapacity = 255;  // app name, key, device id, local path
    static constexpr std::size_t kTokenCapacity = 512;
    static constexpr std::size_t kDbPathCapacity = 260;
    static constexpr const char* kPlaceholderDeviceId = "p8ksn2vqtm4xa";
    // A file of this name in the local folder turns the debug log on.
    static constexpr const char* kDebugMarkerName = "tkdebug";
    static constexpr const char* kDatabaseVersion = "1.1000";
    static constexpr double kWatchdogSeconds = 180;
    // Notices kept while a pull runs; further ones fold into the newest.
    static constexpr std::size_t kMaxPendingNotices = 256;

    TokaloClient();
    ~TokaloClient();
    TokaloClient(const TokaloClient&) = delete;
    TokaloClient& operator=(const TokaloClient&) = delete;

    // The process-wide client (published by InitClient), or null.
    static TokaloClient* Instance();

    // ---- set-up and connection

    // Upgrades every user's store, keeps the texts, publishes the client,
    // installs the transport callbacks, starts the watchdog and reads the
    // debug marker. False (and nothing done) when a text does not fit its field.
    bool InitClient(const std::string& appKey, const std::string& appName, const std::string& deviceId,
                    const std::string& localPath, const std::string& dbPath) EXCLUDES(stateMutex_);
    // Creates (or reuses) the transport channel; the result comes through
    // `listener` once. A token over 511 bytes is refused: the listener hears
    // 10002 at once and the null channel is returned.
    TmtpChannelPtr Connect(const std::string& token, Answer<ConnectAckListener> listener) EXCLUDES(stateMutex_);
    // Ends the channel; a connect still waiting hears 100.
    void Disconnect(int reason) EXCLUDES(stateMutex_);
    // The end of the process's messaging, before it exits: the channel is
    // destroyed and its thread waited for (at most `seconds` of real time),
    // the watchdog stopped and the store closed. Afterwards no store opens
    // again (SetUserId refuses), so nothing late touches a file.
    void Shutdown(double seconds) EXCLUDES(stateMutex_);
    bool IsShutDown() const { return shutDown_; }
    void SetConnected(bool connected);
    bool IsConnected() const { return connected_; }
    // Opens the store of `userId` (folders made as needed) and records the
    // login digest. False when the store cannot be opened, the id does not
    // fit its field, the folders would not lie under the application home,
    // or the client was shut down.
    bool SetUserId(const std::string& userId) EXCLUDES(stateMutex_);
    // Opens the store of the user who last logged in with the same token.
    void OpenOfflineStore();
    void OnConnectionStatus(int code, const char* text);
    // False when the token does not fit the device id field.
    bool SetDeviceToken(const std::string& token) EXCLUDES(stateMutex_);
    void SetMessageListener(MessageListener* listener) { messageListener_ = listener; }
    void SetExceptionListener(ExceptionListener* listener) { exceptionListener_ = listener; }
    int RegisterMessageType(const std::string& objectName, int operateBits) EXCLUDES(stateMutex_);
    // The registered bits of `objectName`; false when it is not registered.
    bool MessageTypeBits(const std::string& objectName, uint32_t* bits) EXCLUDES(stateMutex_);
    void EnvironmentChangeNotify(int code, const char* data, int length, EnvironmentChangeNotifyListener* listener)
        EXCLUDES(stateMutex_);

    // ---- sending and receiving

    void SendMessage(const std::string& targetId, int32_t categoryId, int32_t transferType,
                     const std::string& objectName, const std::string& content, const std::string& pushData,
                     int64_t messageId, Answer<PublishAckListener> listener);
    // False when a received message could not be stored: the transport then
    // does not acknowledge it (the server keeps it; the next pull fetches it).
    bool OnIncomingPublish(const char* topic, const char* senderId, int qos, int flag, const char* payload,
                           uint32_t length, ICallback* callback) EXCLUDES(stateMutex_);
    // Stores a received message (when its type asks for it) and fills the
    // record; record->messageId is -1 for a duplicate or a refused row. False
    // when the message should have been stored and the store failed: the sync
    // time has then not moved past it.
    bool StoreDownStreamMessage(const com::tokalo::sdk::DownStreamMessage& message, CMessageInfo* record, bool fromPull)
        EXCLUDES(syncMutex_);
    // Received messages handed to the delivery, in order: a message the
    // store holds goes as its row id (runs of consecutive ids as one part)
    // and is read back from the store once, as its turn nears, so a backlog
    // waiting for its paced delivery costs a few bytes per run, not a record
    // per message; a message the store keeps no row of goes as its record.
    class ReceivedBatch {
    public:
        void AddRow(int64_t row);
        void AddRecord(std::unique_ptr<CMessageInfo> record);
        std::size_t Size() const { return size_; }

    private:
        friend class TokaloClient;
        struct Part {
            int64_t firstRow = 0;  // with `rows`: the rows firstRow, firstRow + 1, ...
            int64_t rows = 0;
            std::unique_ptr<CMessageInfo> record;  // or one record
        };
        std::vector<Part> parts_;
        std::size_t size_ = 0;
    };
    // Stores the messages of a pull's answer in transactions of up to
    // kPullChunk messages, `syncTime` (when not 0) with the last of them once
    // every earlier one is stored, and adds each message to `received` (its
    // row, or its record filled as StoreDownStreamMessage fills it when the
    // store keeps no row of it; duplicates and messages not stored are left
    // out).
    // A transaction the store refuses is done again message by message, so
    // only the refused messages stay out. Returns the earliest send time of
    // the messages the store failed to keep (INT64_MAX when none); the sync
    // time has then not moved. `canceled` (may be null) stops before the next
    // transaction.
    int64_t StorePulledMessages(const std::vector<const com::tokalo::sdk::DownStreamMessage*>& messages,
                                int64_t syncTime, const std::atomic<bool>* canceled, ReceivedBatch& received);
    static constexpr std::size_t kPullChunk = 500;
    static std::string TargetIdOf(const com::tokalo::sdk::DownStreamMessage& message);
    void FillMessageInfo(const com::tokalo::sdk::DownStreamMessage& message, CMessageInfo* record, int64_t row);
    void NotifyMessageListener(CMessageInfo* record, int left);
    // Hands received messages (already stored) to the message listener, in
    // the order of the calls, each with the count still to come of its call.
    // The first goes at once on the calling thread when nothing waits before
    // it; the others go from the client's delivery thread, 10 ms apart on
    // the process clock, so the transport's thread (and the channel it
    // holds) never waits for the pacing. Once `canceled` (may be null) is
    // set, the messages of this call not yet handed over are dropped. A
    // message given by its row is read from the store once: as the message
    // before it of its call goes (announced), or at its turn when it is the
    // first or messages left the store since it was read. One removed from
    // the store before its turn is not delivered, and the count a
    // message goes with leaves out those found removed after it, so the
    // last message of a call always goes with 0. A message that went with
    // more to come has promised the next: when by its turn the store holds
    // neither it nor any later one of the call (the conversation cleared
    // meanwhile), that next one goes as it was read when it was announced,
    // with 0, and ends the call.
    void DeliverMessages(ReceivedBatch received, std::shared_ptr<const std::atomic<bool>> canceled)
        EXCLUDES(deliveryMutex_);

    // ---- pulls

    void StartSync(bool force);
    void ResumePendingSync() EXCLUDES(stateMutex_);
    // Starts a chat-room pull of the current chat room.
    void StartChatPull(int64_t time, int32_t count);
    void AddChatCommand(CChatMessageCommand* command) EXCLUDES(stateMutex_);
    void CancelChatCommand(CChatMessageCommand* command) EXCLUDES(stateMutex_);
    void CancelChatCommand() EXCLUDES(stateMutex_);
    // Written by the chat-room join and quit commands.
    void SetChatRoomId(const std::string& chatRoomId) EXCLUDES(stateMutex_);
    std::string ChatRoomId() EXCLUDES(stateMutex_);

    // ---- state read by commands and tests

    TmtpChannelPtr Channel() EXCLUDES(stateMutex_);
    std::string CurrentUserId() EXCLUDES(stateMutex_);
    std::string LoginToken() EXCLUDES(stateMutex_);
    std::string DeviceId() EXCLUDES(stateMutex_);
    std::string LocalPath() EXCLUDES(stateMutex_);
    bool SyncInProgress() const { return syncInProgress_; }
    void SetSyncInProgress(bool on) EXCLUDES(syncMutex_);
    // Ends the message pull (sync in progress becomes false). Live messages
    // stored while it was in flight did not move the sync time; with
    // `stored` (every message of the pull is in the store) it moves past
    // them now, otherwise their times are dropped and the next pull fetches
    // them again (the duplicate test keeps them single).
    void EndSync(bool stored) EXCLUDES(syncMutex_);
    // Seconds on the process clock; 0 = never.
    double LastSyncTime() const { return lastSyncTime_; }
    std::size_t PendingNotifyCount() EXCLUDES(stateMutex_);
    std::size_t ActiveChatPullCount() EXCLUDES(stateMutex_);
    CStorage& Store() { return CStorage::GetInstance(); }
    TkMutex& ClientMutex() { return clientMutex_; }
    // The stored sync time; 0 when the store is closed or holds none.
    int64_t StoredSyncTime();

    // ---- commands in flight (see CCommand.h)

    // Puts the command on the list as being sent; the ticket names this
    // hand-over for SendReturned.
    uint64_t TrackCommand(CCommand* command) EXCLUDES(commandsMutex_);
    // The send call of the hand-over `ticket` has returned (the command
    // itself may be gone by then: it is not touched).
    void SendReturned(const CCommand* command, uint64_t ticket) EXCLUDES(commandsMutex_);
    // Takes the command off the list; false when it was not on it (the
    // reaper or the client's end has it).
    bool UntrackCommand(CCommand* command) EXCLUDES(commandsMutex_);
    // Completes, with 100, the commands whose channel was destroyed and whose
    // channel thread has ended: they will never be answered. A command whose
    // send call has not returned is left to that call, which may answer it
    // itself (a channel already freed).
    void ReapOrphanCommands() EXCLUDES(commandsMutex_);

    // Body of the watchdog thread.
    void ThreadFunc() EXCLUDES(watchdogMutex_);

private:
    void UpgradeStores();
    std::string StoreFolder() EXCLUDES(stateMutex_);  // dbPath[/]appKey
    void WatchdogStep();
    void DeliveryFunc() EXCLUDES(deliveryMutex_);
    // Stops the delivery thread and drops what it had not delivered.
    void StopDeliveries() EXCLUDES(deliveryMutex_);

    platform::Mutex stateMutex_;
    std::string currentUserId_ GUARDED_BY(stateMutex_);
    TmtpChannelPtr channel_ GUARDED_BY(stateMutex_);
    std::deque<int64_t> pendingNotifyTimes_ GUARDED_BY(stateMutex_);
    std::string appName_ GUARDED_BY(stateMutex_);
    std::string appKey_ GUARDED_BY(stateMutex_);
    std::string deviceId_ GUARDED_BY(stateMutex_) = kPlaceholderDeviceId;
    std::string loginToken_ GUARDED_BY(stateMutex_);
    std::string localPath_ GUARDED_BY(stateMutex_);
    std::string dbPath_ GUARDED_BY(stateMutex_);
    std::map<std::string, uint32_t> messageTypes_ GUARDED_BY(stateMutex_);
    std::vector<CChatMessageCommand*> activeChatPulls_ GUARDED_BY(stateMutex_);
    std::string chatRoomId_ GUARDED_BY(stateMutex_);
    std::unique_ptr<ConnectCallback> connectCallback_ GUARDED_BY(stateMutex_);
    std::unique_ptr<CEnviormentChangeNotifyCallback> environmentCallback_;

    std::atomic<double> lastSyncTime_{0};
    // Set and cleared under syncMutex_ (read without it): a live message
    // decides under it whether its save moves the sync time, so no pull
    // starts between that decision and the save.
    std::atomic<bool> syncInProgress_{false};
    platform::Mutex syncMutex_;
    // The latest send time of the live messages stored while a pull was in
    // flight: the sync time they would have taken.
    int64_t heldSyncTime_ GUARDED_BY(syncMutex_) = 0;
    // Which fields of a received message decide how it is stored.
    struct ReceivedKind {
        std::string target;
        bool persist = false;
        bool count = false;
        int32_t direction = 1;
    };
    ReceivedKind KindOf(const com::tokalo::sdk::DownStreamMessage& message, CMessageInfo* record);
    std::atomic<bool> connected_{false};
    std::atomic<MessageListener*> messageListener_{nullptr};
    std::atomic<ExceptionListener*> exceptionListener_{nullptr};
    TkMutex clientMutex_;

    struct TrackedCommand {
        CCommand* command = nullptr;
        uint64_t ticket = 0;
        bool sending = true;
    };
    // The commands in the transport's hands, at most one entry a command:
    // few at a time, so a flat list kept in place (no allocation per
    // command) searched from its newest end.
    platform::Mutex commandsMutex_;
    std::vector<TrackedCommand> commands_ GUARDED_BY(commandsMutex_);
    uint64_t lastTicket_ GUARDED_BY(commandsMutex_) = 0;
    // The entry of `command`, or null.
    TrackedCommand* FindTrackedLocked(const CCommand* command) REQUIRES(commandsMutex_);

    std::thread watchdog_;
    platform::Mutex watchdogMutex_;
    std::condition_variable watchdogCv_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> shutDown_{false};

    // A part of a delivery call still waiting: its next message is paced
    // (or not) and has `left` messages of its call after it.
    struct Delivery {
        ReceivedBatch::Part part;
        int left = 0;
        bool paced = false;
        std::shared_ptr<const std::atomic<bool>> canceled;
        // The part's next message (a row) as read when the message before it
        // went announcing it: goes in its place when no message left the
        // store since (CStorage::MessageRemovals() still `announcedAt`), and
        // to end the call when by its turn the store holds none of the
        // call's messages.
        std::unique_ptr<CMessageInfo> announced;
        uint64_t announcedAt = 0;
    };
    // One turn of the delivery, taken by the holder of the turn
    // (`delivering_`): the next message of the front call that the store
    // still holds, with the count to hand over with it; null when nothing
    // of the call is to go (dropped, removed, or the delivery stops). The
    // lock is let go while the store is read.
    std::unique_ptr<CMessageInfo> TakeTurn(int& left, std::shared_ptr<const std::atomic<bool>>& canceled)
        REQUIRES(deliveryMutex_);
    // Drops what the store no longer holds from the head of the front call,
    // whose next `count` messages are in line: returns how many of them are
    // still to go (0 when none; the call's parts are then out of the line);
    // a row at the head is read into `record` (with the store's
    // MessageRemovals() at the read in `readAt`, when given). The lock is
    // let go while the store is read; only the holder of the turn takes
    // from the front.
    int SkipRemoved(int count, std::unique_ptr<CMessageInfo>& record, uint64_t* readAt = nullptr)
        REQUIRES(deliveryMutex_);
    // The record of the first stored received message among `rows` rows from
    // `firstRow`, read back from the store for its delivery (its row in
    // `row`, the store's MessageRemovals() at the read in `removals`); null
    // when the store holds none of them.
    std::unique_ptr<CMessageInfo> FirstStoredRecord(int64_t firstRow, int64_t rows, int64_t& row, uint64_t& removals);
    platform::Mutex deliveryMutex_;
    std::condition_variable deliveryCv_;
    std::deque<Delivery> deliveries_ GUARDED_BY(deliveryMutex_);
    bool delivering_ GUARDED_BY(deliveryMutex_) = false;  // a record is on its way to the listener
    bool deliveryStop_ GUARDED_BY(deliveryMutex_) = false;
    std::thread deliverer_;
};
