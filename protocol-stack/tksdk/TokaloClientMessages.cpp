// TokaloClient: sending, receiving and the pulls.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "protocol-stack/tksdk/MessageCommands.h"
#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/Topics.h"
#include "protocol-stack/tksdk/WireCodec.h"

namespace sdk = com::tokalo::sdk;

// ---- Sending -----------------------------------------------------------------

void TokaloClient::SendMessage(const std::string& targetId, int32_t categoryId, int32_t transferType,
                               const std::string& objectName, const std::string& content, const std::string& pushData,
                               int64_t messageId, Answer<PublishAckListener> listener) {
    uint32_t bits = 0;
    MessageTypeBits(objectName, &bits);
    auto command = std::make_unique<CMessageCommand>();
    command->SetClient(this);
    command->SetArgs(targetId, categoryId, transferType, objectName, content, pushData, messageId,
                     static_cast<int32_t>(bits), std::move(listener));
    CCommand::Launch(std::move(command));
}

// ---- Receiving ---------------------------------------------------------------

bool TokaloClient::OnIncomingPublish(const char* topic, const char*, int, int, const char* payload, uint32_t length,
                                     ICallback* callback) {
    bool stored = true;
    std::string name = topic ? topic : "";
    TkLog(60, "Method:%s\n", name.c_str());
    if (name == topics::kSMsg.name) {
        sdk::DownStreamMessage message;
        // A message that does not parse (an unknown category among others)
        // is dropped: it is neither filed under a wrong conversation nor
        // stored with empty fields.
        if (decodeBody(message, payload, length)) {
            auto record = std::make_unique<CMessageInfo>();
            stored = StoreDownStreamMessage(message, record.get(), false);
            if (record->messageId != -1) {
                ReceivedBatch one;
                one.AddRecord(std::move(record));
                DeliverMessages(std::move(one), nullptr);
            }
        } else {
            TkLog(61, "s_msg does not parse: dropped\n");
        }
    } else if (name == topics::kSNtf.name) {
        sdk::NotifyMsg notice;
        if (decodeBody(notice, payload, length)) {
            if (notice.type() == 1) {
                int64_t s = StoredSyncTime();
                TkLog(62, "s_ntf NtfTime[%lld] SyncTime[%lld]\n", static_cast<long long>(notice.time()),
                      static_cast<long long>(s));
                if (notice.time() > s) {
                    bool queued = false;
                    if (syncInProgress_) {
                        platform::MutexLock g(stateMutex_);
                        if (pendingNotifyTimes_.size() < kMaxPendingNotices)
                            pendingNotifyTimes_.push_back(notice.time());
                        else
                            pendingNotifyTimes_.back() = std::max(pendingNotifyTimes_.back(), notice.time());
                        queued = true;
                    }
                    if (!queued) StartSync(false);
                }
            } else {
                StartChatPull(notice.time(), 0);
            }
        } else {
            TkLog(63, "s_ntf does not parse: ignored\n");
        }
    }
    if (callback) callback->Error(0, "");
    return stored;
}

std::string TokaloClient::TargetIdOf(const sdk::DownStreamMessage& message) {
    switch (static_cast<int32_t>(message.type())) {
        case TK_DISCUSSION:
        case TK_GROUP:
        case TK_CHATROOM:
            return message.groupid();
        default:
            return message.fromuserid();
    }
}

TokaloClient::ReceivedKind TokaloClient::KindOf(const sdk::DownStreamMessage& message, CMessageInfo* record) {
    ReceivedKind kind;
    kind.target = TargetIdOf(message);
    int64_t flags = message.flags();
    uint32_t bits = 0;
    if (MessageTypeBits(message.objectname(), &bits)) {
        kind.persist = bits & 1;
        kind.count = bits & 2;
    } else {
        kind.persist = flags & 0x10;
        kind.count = flags & 0x20;
    }
    record->received = 1;
    if (static_cast<int32_t>(message.type()) == TK_CHATROOM && message.fromuserid() == CurrentUserId()) {
        record->received = 0;
        kind.direction = 0;
    }
    return kind;
}

bool TokaloClient::StoreDownStreamMessage(const sdk::DownStreamMessage& message, CMessageInfo* record, bool fromPull) {
    ReceivedKind kind = KindOf(message, record);
    CStorage& store = Store();
    int64_t row = 0;
    bool failed = false;
    // A live message moves the sync time past it once it is stored: in the
    // message's own transaction when it is saved. While a message pull is in
    // flight it does not: the pull's messages before it may not be stored
    // yet, and a kill meanwhile would leave them behind the sync time; the
    // pull's end moves it (EndSync). The decision and the save happen under
    // syncMutex_, so no pull starts in between.
    const bool live = (message.flags() & 1) && !fromPull;
    platform::MutexLock sync(syncMutex_);
    const bool held = live && syncInProgress_;
    const bool moveSync = live && !held;
    if (kind.persist) {
        row = store.IsOpen()
                  ? store.SaveMessage(kind.target, message.type(), message.objectname(), message.fromuserid(),
                                      message.content(), std::nullopt, kind.direction, kind.count ? 0 : 1, 30, 0,
                                      message.sendtime(), &failed, moveSync ? message.sendtime() : 0)
                  : -1;
        failed = failed || !store.IsOpen();
    }
    if (failed) {
        TkLog(66, "message from [%s] at %lld not stored: store failure\n", message.fromuserid().c_str(),
              static_cast<long long>(message.sendtime()));
    } else if (held) {
        heldSyncTime_ = std::max(heldSyncTime_, message.sendtime());
        lastSyncTime_ = platform::clock().now();
    } else if (moveSync) {
        // The sync time moves past a live message only once it is stored:
        // one the store refused is fetched again by the next pull. A saved
        // message took it with it; a duplicate or a message not kept moves
        // it here.
        lastSyncTime_ = platform::clock().now();
        if (store.IsOpen() && !(kind.persist && row > 0)) store.SetSyncTime(message.sendtime());
    }
    FillMessageInfo(message, record, row);
    return !failed;
}

int64_t TokaloClient::StorePulledMessages(const std::vector<const sdk::DownStreamMessage*>& messages, int64_t syncTime,
                                          const std::atomic<bool>* canceled, ReceivedBatch& received) {
    CStorage& store = Store();
    int64_t firstFailed = INT64_MAX;
    bool syncWritten = false;
    // The records and kinds of one transaction's messages; rows only for
    // the messages that are kept (their targets point into `kinds`, which
    // therefore never grows past its first reservation).
    std::vector<std::unique_ptr<CMessageInfo>> chunk;
    std::vector<ReceivedKind> kinds;
    std::vector<CStorage::ReceivedRow> rows;
    kinds.reserve(kPullChunk);
    std::size_t next = 0;
    while (next < messages.size()) {
        if (canceled && *canceled) return firstFailed;
        const std::size_t end = std::min(messages.size(), next + kPullChunk);
        chunk.clear();
        kinds.clear();
        rows.clear();
        for (std::size_t i = next; i < end; ++i) {
            const sdk::DownStreamMessage& m = *messages[i];
            chunk.push_back(std::make_unique<CMessageInfo>());
            kinds.push_back(KindOf(m, chunk.back().get()));
            const ReceivedKind& kind = kinds.back();
            if (kind.persist)
                rows.push_back({kind.target, static_cast<int32_t>(m.type()), m.objectname(), m.fromuserid(),
                                m.content(), kind.direction, kind.count ? 0 : 1, m.sendtime()});
        }
        const bool last = end == messages.size();
        const int64_t chunkSync = last && firstFailed == INT64_MAX ? syncTime : 0;
        bool saved = rows.empty() || (store.IsOpen() && store.SaveReceivedMessages(rows, chunkSync));
        if (saved && !rows.empty()) syncWritten = chunkSync != 0;
        std::size_t r = 0;
        for (std::size_t i = next; i < end; ++i) {
            const sdk::DownStreamMessage& m = *messages[i];
            const ReceivedKind& kind = kinds[i - next];
            int64_t row = 0;
            if (kind.persist) {
                if (saved) {
                    row = rows[r++].id;
                } else {
                    // The transaction was refused: each message on its own,
                    // so that only the refused ones stay out.
                    bool failed = false;
                    row = store.IsOpen() ? store.SaveMessage(kind.target, m.type(), m.objectname(), m.fromuserid(),
                                                             m.content(), std::nullopt, kind.direction,
                                                             kind.count ? 0 : 1, 30, 0, m.sendtime(), &failed)
                                         : -1;
                    if (failed || !store.IsOpen()) {
                        TkLog(66, "message from [%s] at %lld not stored: store failure\n", m.fromuserid().c_str(),
                              static_cast<long long>(m.sendtime()));
                        firstFailed = std::min(firstFailed, m.sendtime());
                    }
                }
            }
            // A stored message waits for its delivery as its row only.
            if (row > 0) {
                received.AddRow(row);
                continue;
            }
            CMessageInfo* record = chunk[i - next].get();
            FillMessageInfo(m, record, row);
            if (record->messageId != -1) received.AddRecord(std::move(chunk[i - next]));
        }
        next = end;
    }
    // The sync time goes with the last transaction; when that had no row to
    // carry it (or was done message by message), on its own.
    if (firstFailed == INT64_MAX && syncTime != 0 && !syncWritten && store.IsOpen()) store.SetSyncTime(syncTime);
    return firstFailed;
}

void TokaloClient::FillMessageInfo(const sdk::DownStreamMessage& message, CMessageInfo* record, int64_t row) {
    record->messageId = row;
    if (!messageListener_.load()) return;
    record->objectName.Set(message.objectname());
    record->content.Set(message.content());
    record->senderId.Set(message.fromuserid());
    record->categoryId = message.type();
    record->targetId.Set(TargetIdOf(message));
    record->receivedStatus = 1;
    record->receivedTime = NowMs();
    record->sentStatus = 30;
    record->sentTime = message.sendtime();
}

void TokaloClient::NotifyMessageListener(CMessageInfo* record, int left) {
    MessageListener* listener = messageListener_.load();
    if (!listener || !connected_) return;
    TkLog(64,
          "[RM]:targetId:[%s] categoryId:[%d] messageType:[%s] senderId:[%s] sendTime:[%lld] messageId:[%ld] "
          "Direction [%s]\n",
          record->targetId.Text().c_str(), record->categoryId, record->objectName.Text().c_str(),
          record->senderId.Text().c_str(), static_cast<long long>(record->sentTime),
          static_cast<long>(record->messageId), record->received ? "t" : "f");
    listener->OnReceived(record, left);
}

void TokaloClient::ReceivedBatch::AddRow(int64_t row) {
    ++size_;
    if (!parts_.empty() && !parts_.back().record && parts_.back().firstRow + parts_.back().rows == row) {
        ++parts_.back().rows;
        return;
    }
    parts_.push_back(Part{row, 1, nullptr});
}

void TokaloClient::ReceivedBatch::AddRecord(std::unique_ptr<CMessageInfo> record) {
    ++size_;
    parts_.push_back(Part{0, 0, std::move(record)});
}

std::unique_ptr<CMessageInfo> TokaloClient::FirstStoredRecord(int64_t firstRow, int64_t rows, int64_t& row,
                                                              uint64_t& removals) {
    CStorage::StoredMessage stored;
    if (!Store().ReadFirstMessage(firstRow, firstRow + rows - 1, stored)) {
        TkLog(67, "messages %lld to %lld left the store before their delivery\n", static_cast<long long>(firstRow),
              static_cast<long long>(firstRow + rows - 1));
        return nullptr;
    }
    row = stored.id;
    removals = stored.removals;
    if (row > firstRow)
        TkLog(67, "messages %lld to %lld left the store before their delivery\n", static_cast<long long>(firstRow),
              static_cast<long long>(row - 1));
    // The fields FillMessageInfo gives a received message.
    auto record = std::make_unique<CMessageInfo>();
    record->messageId = row;
    record->objectName.Set(stored.objectName);
    record->content.Set(stored.content);
    record->senderId.Set(stored.senderId);
    record->categoryId = stored.category;
    record->targetId.Set(stored.targetId);
    record->received = stored.direction == 0 ? 0 : 1;
    record->receivedStatus = 1;
    record->receivedTime = stored.receiveTime;
    record->sentStatus = 30;
    record->sentTime = stored.sendTime;
    return record;
}

int TokaloClient::SkipRemoved(int count, std::unique_ptr<CMessageInfo>& record, uint64_t* readAt) {
    while (count > 0 && !deliveryStop_ && !deliveries_.empty()) {
        const Delivery& head = deliveries_.front();
        if (head.part.record) return count;  // a record waits in line: it is not removed
        const int64_t first = head.part.firstRow;
        const int64_t rows = head.part.rows;
        int64_t row = 0;
        uint64_t removals = 0;
        deliveryMutex_.unlock();
        std::unique_ptr<CMessageInfo> found = FirstStoredRecord(first, rows, row, removals);
        deliveryMutex_.lock();
        // Stopped meanwhile: the line was dropped.
        if (deliveryStop_ || deliveries_.empty()) return 0;
        // Still the same part: parts are only added at the back meanwhile.
        Delivery& d = deliveries_.front();
        if (found) {
            const auto gone = static_cast<int>(row - first);
            d.part.firstRow = row;
            d.part.rows -= gone;
            d.left -= gone;
            if (gone > 0) d.announced.reset();
            record = std::move(found);
            if (readAt) *readAt = removals;
            return count - gone;
        }
        count -= static_cast<int>(rows);
        deliveries_.pop_front();
    }
    return 0;
}

std::unique_ptr<CMessageInfo> TokaloClient::TakeTurn(int& left, std::shared_ptr<const std::atomic<bool>>& canceled) {
    left = 0;
    Delivery& head = deliveries_.front();
    canceled = head.canceled;
    if (canceled && *canceled) {
        deliveries_.pop_front();
        return nullptr;
    }
    std::unique_ptr<CMessageInfo> announced = std::move(head.announced);
    const uint64_t announcedAt = head.announcedAt;
    std::unique_ptr<CMessageInfo> record;
    int count = 0;
    // The message announced (read from the store when the one before it
    // went) goes as it was read when no message has left the store since:
    // each message of a pull is read once.
    bool unchanged = false;
    if (announced && !head.part.record && announced->messageId == head.part.firstRow) {
        deliveryMutex_.unlock();
        unchanged = Store().MessageRemovals() == announcedAt;
        deliveryMutex_.lock();
        // Stopped meanwhile: the line was dropped. Otherwise the front is
        // still this part: only the holder of the turn takes from it.
        if (deliveryStop_ || deliveries_.empty()) return nullptr;
    }
    if (unchanged) {
        record = std::move(announced);
        count = deliveries_.front().left + 1;
    } else {
        count = SkipRemoved(deliveries_.front().left + 1, record);
        if (deliveryStop_) return nullptr;
        // Nothing of the call is left in the store: the message the one
        // before announced ends it (none was announced when no message of
        // the call went yet, and then nothing is owed).
        if (count == 0) return announced;
    }
    Delivery& d = deliveries_.front();
    if (d.part.record) {
        record = std::move(d.part.record);
        deliveries_.pop_front();
    } else {
        // The first row was read by SkipRemoved; the others stay in line.
        ++d.part.firstRow;
        --d.left;
        d.paced = true;  // only the first message of a call goes unpaced
        if (--d.part.rows == 0) deliveries_.pop_front();
    }
    left = count - 1;
    if (left > 0) {
        // The count goes without those removed already; the next one, read
        // now, is what this message announces.
        std::unique_ptr<CMessageInfo> next;
        uint64_t nextAt = 0;
        left = SkipRemoved(left, next, &nextAt);
        if (deliveryStop_) return nullptr;
        if (next) {
            deliveries_.front().announced = std::move(next);
            deliveries_.front().announcedAt = nextAt;
        }
    }
    return record;
}

void TokaloClient::DeliverMessages(ReceivedBatch received, std::shared_ptr<const std::atomic<bool>> canceled) {
    const std::size_t n = received.Size();
    if (n == 0) return;
    std::unique_ptr<CMessageInfo> now;
    int left = 0;
    bool goesNow = false;
    {
        platform::MutexLock g(deliveryMutex_);
        if (deliveryStop_) return;
        goesNow = deliveries_.empty() && !delivering_;
        std::size_t queued = 0;  // messages of this call before the part
        for (ReceivedBatch::Part& part : received.parts_) {
            const std::size_t count = part.record ? 1 : static_cast<std::size_t>(part.rows);
            deliveries_.push_back(
                Delivery{std::move(part), static_cast<int>(n - 1 - queued), queued > 0, canceled, nullptr, 0});
            queued += count;
        }
        if (goesNow) {
            delivering_ = true;
            std::shared_ptr<const std::atomic<bool>> ignored;
            now = TakeTurn(left, ignored);
        }
        if (!deliveries_.empty() && !deliverer_.joinable()) deliverer_ = std::thread([this] { DeliveryFunc(); });
    }
    if (!goesNow) {
        deliveryCv_.notify_all();
        return;
    }
    if (now && !(canceled && *canceled)) NotifyMessageListener(now.get(), left);
    now.reset();
    {
        platform::MutexLock g(deliveryMutex_);
        delivering_ = false;
    }
    deliveryCv_.notify_all();
}

void TokaloClient::DeliveryFunc() {
    platform::MutexLock lk(deliveryMutex_);
    for (;;) {
        while (!(deliveryStop_ || (!deliveries_.empty() && !delivering_))) lk.wait(deliveryCv_);
        if (deliveryStop_) return;
        delivering_ = true;
        Delivery& next = deliveries_.front();
        bool dropped = next.canceled && *next.canceled;
        // The pause runs with no lock of the channel's held; the message
        // stays first in line meanwhile, so later ones queue behind it.
        if (!dropped && next.paced)
            platform::clock().waitFor(lk.native(), deliveryCv_, 0.010, [&] {
                deliveryMutex_.assertHeld();  // the wait tests it under the lock
                return deliveryStop_;
            });
        if (deliveryStop_) {
            delivering_ = false;
            return;
        }
        int left = 0;
        std::shared_ptr<const std::atomic<bool>> canceled;
        std::unique_ptr<CMessageInfo> record = TakeTurn(left, canceled);
        lk.unlock();
        if (record && !(canceled && *canceled)) NotifyMessageListener(record.get(), left);
        record.reset();
        lk.lock();
        delivering_ = false;
    }
}

void TokaloClient::StopDeliveries() {
    std::deque<Delivery> dropped;
    {
        platform::MutexLock g(deliveryMutex_);
        deliveryStop_ = true;
        dropped.swap(deliveries_);
    }
    deliveryCv_.notify_all();
    if (deliverer_.joinable() && deliverer_.get_id() != std::this_thread::get_id()) deliverer_.join();
}

// ---- Pulls -----------------------------------------------------------------------

void TokaloClient::StartSync(bool force) {
    {
        platform::MutexLock g(syncMutex_);
        // A pull already running takes the notice; the time of the last
        // start stays, so notices never postpone the forced pull.
        if (!force && syncInProgress_) return;
        syncInProgress_ = true;
    }
    lastSyncTime_ = platform::clock().now();
    auto command = std::make_unique<CSyncMessageCommand>();
    command->SetClient(this);
    CCommand::Launch(std::move(command));
}

void TokaloClient::SetSyncInProgress(bool on) {
    platform::MutexLock g(syncMutex_);
    syncInProgress_ = on;
}

void TokaloClient::EndSync(bool stored) {
    platform::MutexLock g(syncMutex_);
    const int64_t held = std::exchange(heldSyncTime_, 0);
    syncInProgress_ = false;
    // Under the lock: a live message after this moves the sync time itself.
    if (stored && held > 0 && Store().IsOpen()) Store().SetSyncTime(held);
}

void TokaloClient::ResumePendingSync() {
    int64_t s = StoredSyncTime();
    for (;;) {
        int64_t t;
        {
            platform::MutexLock g(stateMutex_);
            if (pendingNotifyTimes_.empty()) return;
            t = pendingNotifyTimes_.front();
            pendingNotifyTimes_.pop_front();
        }
        if (t != 0 && t > s) {
            StartSync(false);
            return;
        }
    }
}

void TokaloClient::StartChatPull(int64_t time, int32_t count) {
    auto command = std::make_unique<CChatMessageCommand>();
    command->SetClient(this);
    command->SetArgs(std::make_unique<CChatMessageArgs>(time, ChatRoomId(), count));
    CCommand::Launch(std::move(command));
}

void TokaloClient::AddChatCommand(CChatMessageCommand* command) {
    TkLog(70, "[XX]AddChatCommand::CChatMessageCommand:%p\n", static_cast<void*>(command));
    platform::MutexLock g(stateMutex_);
    activeChatPulls_.push_back(command);
}

void TokaloClient::CancelChatCommand(CChatMessageCommand* command) {
    TkLog(71, "[XX]Enter CancelChatCommand(cmd)\n");
    platform::MutexLock g(stateMutex_);
    auto it = std::find(activeChatPulls_.begin(), activeChatPulls_.end(), command);
    if (it != activeChatPulls_.end()) {
        activeChatPulls_.erase(it);
        TkLog(72, "CancelChatCommand[1]::CChatMessageCommand:%p canceled\n", static_cast<void*>(command));
    }
}

void TokaloClient::CancelChatCommand() {
    TkLog(73, "[XX]Enter CancelChatCommand()\n");
    platform::MutexLock g(stateMutex_);
    for (CChatMessageCommand* c : activeChatPulls_) {
        c->Cancel();
        TkLog(74, "CChatMessageCommand:%p canceled\n", static_cast<void*>(c));
        TkLog(75, "[XX]CancelChatCommand[0]::CChatMessageCommand:%p canceled\n", static_cast<void*>(c));
    }
    activeChatPulls_.clear();
}
