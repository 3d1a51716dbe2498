// CStorage: the rows of TKT_CONVERSATION and everything the conversation list
// needs (JSON of conversations, unread counts, drafts, pinning, removal).
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/Json.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/detail/JsonText.h"
#include "protocol-stack/tksdk/detail/Statement.h"

using tksdk::detail::JsonText;
using tksdk::detail::kMaxBoundList;
using tksdk::detail::Placeholders;
using tksdk::detail::Statement;

namespace {

struct Conversation {
    std::string targetId;
    int32_t category = 0;
    std::string title;
    int32_t isTop = 0;
    std::string draft;
    std::string content;
    std::string push;
    int64_t lastMessageId = -1;
    int32_t unreadCount = 0;
    int32_t direction = 0;
    int32_t readStatus = 0;
    int64_t receiveTime = 0;
    int64_t sendTime = 0;
    std::string objectName;
    int32_t sendStatus = 0;
    std::string senderId;
    std::string senderName;
    std::string senderPortrait;
    int64_t lastTime = 0;
    int32_t blockPush = 0;
    int32_t groupStatus = 0;
};

using ConversationKey = std::pair<std::string, int32_t>;
using ConversationMap = std::map<ConversationKey, Conversation>;

const char* const kLastMessageColumns =
    "SELECT target_id,'' AS content,IFNULL(clazz_name,''),IFNULL(sender_id,''),IFNULL(MAX(id),-1),IFNULL(message_"
    "direction,0),category_id,IFNULL(read_status,1),IFNULL(send_status,30),IFNULL(SUM(CASE extra_column1 WHEN 0 THEN "
    "1 ELSE 0 END),0) AS unread_count, IFNULL(receive_time,0),IFNULL(send_time,0),IFNULL(extra_column4,'') FROM "
    "TKT_MESSAGE WHERE ";

// Runs `sqlHead` + "(?,?,...)" + `sqlTail` over `values` in bounded chunks,
// calling `row` for each result row. False when a chunk fails.
template <typename T>
bool ForEachInList(sqlite3* db, TkMutex& mutex, const std::string& sqlHead, const std::vector<T>& values,
                   const std::function<void(Statement&)>& row) {
    bool ok = true;
    for (size_t at = 0; at < values.size(); at += kMaxBoundList) {
        size_t end = std::min(values.size(), at + kMaxBoundList);
        Statement s(db, sqlHead + "(" + Placeholders(end - at) + ")", mutex, false);
        if (!s.Ok()) return false;
        for (size_t i = at; i < end; ++i) {
            if constexpr (std::is_same_v<T, std::string>) {
                s.BindText(static_cast<int>(i - at + 1), values[i]);
            } else {
                s.BindInt64(static_cast<int>(i - at + 1), values[i]);
            }
        }
        while (s.step() == SQLITE_ROW) row(s);
        ok = ok && s.Status() == SQLITE_DONE;
    }
    return ok;
}

// Categories as a bounded, duplicate-free list; empty when unusable.
std::vector<int32_t> CategoryList(const std::vector<int32_t>& categories) {
    std::vector<int32_t> list;
    std::set<int32_t> seen;
    for (int32_t category : categories) {
        if (seen.insert(category).second) list.push_back(category);
    }
    if (list.size() > kMaxBoundList) list.clear();
    return list;
}

bool ReadConversationRows(Statement& s, ConversationMap& map, bool withGroupStatus) {
    while (s.step() == SQLITE_ROW) {
        Conversation c;
        c.targetId = s.ColumnText(0);
        c.title = s.ColumnText(1);
        c.draft = s.ColumnText(2);
        c.category = s.ColumnInt(3);
        c.isTop = s.ColumnInt(4);
        c.lastTime = s.ColumnInt64(5);
        if (withGroupStatus) c.groupStatus = s.ColumnInt(6);
        map[{c.targetId, c.category}] = std::move(c);
    }
    if (s.Status() != SQLITE_DONE) {
        TkLog(50, "sqlite3_step Error:%d\n", s.Status());
        return false;
    }
    return true;
}

int32_t ReportedBlockPush(int32_t stored) {
    return stored == 1 ? 0 : stored;
}

}  // namespace

bool CStorage::ConversationExists(const std::string& targetId, int32_t category, bool lock) {
    Statement s(db_, "SELECT target_id,category_id FROM TKT_CONVERSATION WHERE target_id = ? AND category_id = ?",
                mutex_, lock);
    if (!s.Ok()) return false;
    s.BindText(1, targetId);
    s.BindInt(2, category);
    return s.step() == SQLITE_ROW;
}

bool CStorage::AddConversation(const std::optional<std::string>& targetId, int32_t category, bool lock) {
    if (!targetId) return false;
    std::unique_lock<TkMutex> guard(mutex_, std::defer_lock);
    if (lock) guard.lock();
    if (ConversationExists(*targetId, category, false)) return true;
    Statement s(db_, "INSERT INTO TKT_CONVERSATION(target_id,category_id,last_time) VALUES(?,?,?)", mutex_, false);
    if (!s.Ok()) return false;
    s.BindText(1, *targetId);
    s.BindInt(2, category);
    s.BindInt64(3, NowMs());
    return s.StepDone();
}

bool CStorage::SetConversationTitle(const std::string& targetId, int32_t category,
                                    const std::optional<std::string>& title, bool lock) {
    std::unique_lock<TkMutex> guard(mutex_, std::defer_lock);
    if (lock) guard.lock();
    bool exists = ConversationExists(targetId, category, false);
    Statement s(db_,
                exists ? "UPDATE TKT_CONVERSATION SET conversation_title = ? WHERE target_id = ? AND category_id = ?"
                       : "INSERT INTO TKT_CONVERSATION(conversation_title,target_id,category_id,last_time) "
                         "VALUES(?,?,?,cast(strftime('%s','now') as INTEGER)*1000)",
                mutex_, false);
    if (!s.Ok()) return false;
    s.BindText(1, title);
    s.BindText(2, targetId);
    s.BindInt(3, category);
    return s.StepDone();
}

bool CStorage::GetConversationList(const std::vector<int32_t>& categories, CTextBuffer& out) {
    std::vector<int32_t> list = CategoryList(categories);
    if (list.empty()) return false;
    return ConversationsJson(&list, nullptr, 0, out);
}

bool CStorage::GetConversation(const std::string& targetId, int32_t category, CTextBuffer& out) {
    return ConversationsJson(nullptr, &targetId, category, out);
}

// One conversation (targetId set) or the conversations of some categories.
bool CStorage::ConversationsJson(const std::vector<int32_t>* categories, const std::string* targetId, int32_t category,
                                 CTextBuffer& out) {
    std::lock_guard<TkMutex> guard(mutex_);
    const bool one = targetId != nullptr;
    ConversationMap map;
    {
        std::string sql =
            "SELECT target_id,conversation_title, IFNULL(draft_message,''),category_id,IFNULL(is_top,0),IFNULL(last_"
            "time,cast(strftime('%s','now') as INTEGER)*1000)";
        if (one) {
            sql += " FROM TKT_CONVERSATION WHERE target_id=? AND category_id = ?";
        } else {
            sql += ",extra_column1 FROM TKT_CONVERSATION WHERE category_id IN(" + Placeholders(categories->size()) +
                   ") ORDER BY IFNULL(is_top,0) DESC";
        }
        Statement s(db_, sql, mutex_, false);
        if (!s.Ok()) return false;
        if (one) {
            s.BindText(1, *targetId);
            s.BindInt(2, category);
        } else {
            s.BindInts(1, *categories);
        }
        if (!ReadConversationRows(s, map, !one)) return false;
    }
    {
        std::string sql = kLastMessageColumns;
        if (one) {
            sql += "target_id = ? AND category_id = ?";
        } else {
            sql += "category_id IN(" + Placeholders(categories->size()) + ")GROUP BY target_id,category_id";
        }
        Statement s(db_, sql, mutex_, false);
        if (!s.Ok()) return false;
        if (one) {
            s.BindText(1, *targetId);
            s.BindInt(2, category);
        } else {
            s.BindInts(1, *categories);
        }
        while (s.step() == SQLITE_ROW) {
            // Messages of a target without a conversation row make no entry.
            if (s.ColumnIsNull(0)) continue;
            auto found = map.find({s.ColumnText(0), s.ColumnInt(6)});
            if (found == map.end()) continue;
            Conversation& c = found->second;
            c.content = s.ColumnText(1);
            c.objectName = s.ColumnText(2);
            c.senderId = s.ColumnText(3);
            c.lastMessageId = s.ColumnInt64(4);
            c.direction = s.ColumnInt(5);
            c.category = s.ColumnInt(6);
            c.readStatus = s.ColumnInt(7);
            c.sendStatus = s.ColumnInt(8);
            c.unreadCount = s.ColumnInt(9);
            c.receiveTime = s.ColumnInt64(10);
            c.sendTime = s.ColumnInt64(11);
            c.push = s.ColumnText(12);
        }
        if (s.Status() != SQLITE_DONE) return false;
    }

    // Sender names and portraits, block-push settings and last contents: a
    // fixed number of lookups with bound id lists, whatever the list size.
    std::vector<std::string> senders, users, groups;
    std::vector<int64_t> lastIds;
    {
        std::set<std::string> seenSenders, seenUsers, seenGroups;
        for (auto& [key, c] : map) {
            if (c.lastMessageId != -1) {
                if (seenSenders.insert(c.senderId).second) senders.push_back(c.senderId);
                lastIds.push_back(c.lastMessageId);
            }
            if (c.category == 1 && seenUsers.insert(c.targetId).second) users.push_back(c.targetId);
            if ((c.category == 2 || c.category == 3) && seenGroups.insert(c.targetId).second) {
                groups.push_back(c.targetId);
            }
        }
    }
    std::multimap<std::string, Conversation*> bySender, byTarget;
    std::map<int64_t, Conversation*> byLastId;
    for (auto& [key, c] : map) {
        if (c.lastMessageId != -1) {
            bySender.emplace(c.senderId, &c);
            byLastId[c.lastMessageId] = &c;
        }
        byTarget.emplace(c.targetId, &c);
    }
    ForEachInList<std::string>(
        db_, mutex_, "SELECT user_id,ifnull(user_name,''), IFNULL(portrait_url,'') FROM TKT_USER WHERE user_id IN",
        senders, [&](Statement& s) {
            auto range = bySender.equal_range(s.ColumnText(0));
            for (auto it = range.first; it != range.second; ++it) {
                it->second->senderName = s.ColumnText(1);
                it->second->senderPortrait = s.ColumnText(2);
            }
        });
    ForEachInList<std::string>(db_, mutex_, "SELECT user_id,block_push FROM TKT_USER WHERE user_id IN", users,
                               [&](Statement& s) {
                                   auto range = byTarget.equal_range(s.ColumnText(0));
                                   for (auto it = range.first; it != range.second; ++it) {
                                       if (it->second->category == 1) {
                                           it->second->blockPush = ReportedBlockPush(s.ColumnInt(1));
                                       }
                                   }
                               });
    ForEachInList<std::string>(db_, mutex_, "SELECT group_id,category_id,block_push FROM TKT_GROUP WHERE group_id IN",
                               groups, [&](Statement& s) {
                                   auto range = byTarget.equal_range(s.ColumnText(0));
                                   for (auto it = range.first; it != range.second; ++it) {
                                       if (it->second->category == s.ColumnInt(1))
                                           it->second->blockPush = ReportedBlockPush(s.ColumnInt(2));
                                   }
                               });
    ForEachInList<int64_t>(db_, mutex_, "SELECT id, IFNULL(content,'') FROM TKT_MESSAGE WHERE id IN", lastIds,
                           [&](Statement& s) {
                               auto found = byLastId.find(s.ColumnInt64(0));
                               if (found != byLastId.end()) found->second->content = s.ColumnText(1);
                           });

    if (!one) map.erase({kGroupSummaryTarget, 3});
    std::vector<Conversation*> ordered;
    ordered.reserve(map.size());
    for (auto& [key, c] : map) ordered.push_back(&c);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Conversation* a, const Conversation* b) {
        if (a->isTop != b->isTop) return a->isTop > b->isTop;
        int64_t ta = a->lastMessageId != -1 ? a->sendTime : a->lastTime;
        int64_t tb = b->lastMessageId != -1 ? b->sendTime : b->lastTime;
        return ta > tb;
    });

    JsonText json;
    for (Conversation* c : ordered) {
        if (c->lastMessageId == -1) c->sendTime = c->lastTime;
        int32_t sendStatus = (c->sendStatus == 10 && !pending_.count(c->lastMessageId)) ? 20 : c->sendStatus;
        json.BeginItem();
        json.Str("target_id", c->targetId);
        json.Int64("last_message_id", c->lastMessageId);
        json.Str("conversation_title", c->title);
        json.Int("unread_count", c->unreadCount);
        json.Int("conversation_category", c->category);
        json.Int("is_top", c->isTop);
        json.Str("content", c->content);
        json.Str("push", c->push);
        if (one) json.Int("message_direction", c->direction);
        json.Int("read_status", c->readStatus);
        json.Int64("receive_time", c->receiveTime);
        json.Int64("send_time", c->sendTime);
        json.Str("object_name", c->objectName);
        json.Int("send_status", sendStatus);
        json.Str("sender_user_id", c->senderId);
        json.Str("sender_user_name", c->senderName);
        json.Str("draft_message", c->draft);
        json.Str("sender_user_portrait", c->senderPortrait);
        json.Int("block_push", c->blockPush);
        json.Int("group_status", c->groupStatus);
        json.EndItem();
    }
    TkLog(51, "Json result:%d records\n\n", static_cast<int>(ordered.size()));
    json.Finish(out);
    return !ordered.empty();
}

bool CStorage::RemoveConversation(const std::string& targetId, int32_t category, bool lock) {
    std::unique_lock<TkMutex> guard(mutex_, std::defer_lock);
    if (lock) guard.lock();
    ExecuteForTarget(targetId, category, "DELETE FROM TKT_CONVERSATION WHERE target_id = ? AND category_id = ?", false);
    return MarkConversationReadLocked(targetId, category);
}

bool CStorage::ClearUnread(const std::string& targetId, int32_t category) {
    std::lock_guard<TkMutex> guard(mutex_);
    return MarkConversationReadLocked(targetId, category);
}

bool CStorage::MarkConversationReadLocked(const std::string& targetId, int32_t category) {
    // Every message still counted as unread stops counting, whatever its read
    // status (one set to 1 or 2 through SetReadStatus included); those not
    // yet read become read.
    ExecuteForTarget(targetId, category,
                     "UPDATE TKT_MESSAGE SET extra_column1 = 1 WHERE target_id = ? AND category_id=? AND "
                     "extra_column1 < 1",
                     false);
    return ExecuteForTarget(targetId, category,
                            "UPDATE TKT_MESSAGE SET extra_column1 = 1,read_status=1 WHERE target_id = ? AND "
                            "category_id=? AND read_status = 0",
                            false);
}

bool CStorage::SetIsTop(const std::string& targetId, int32_t category, int32_t isTop) {
    Statement s(db_,
                "UPDATE TKT_CONVERSATION SET is_top=?,last_time = CAST(strftime('%s','now') AS INTEGER)*1000  WHERE "
                "target_id = ? AND category_id=?",
                mutex_, true);
    if (!s.Ok()) return false;
    s.BindInt(1, isTop);
    s.BindText(2, targetId);
    s.BindInt(3, category);
    return s.StepDone();
}

namespace {

// The count of a COUNT(*) select, 0 unless its steps end with done.
int32_t CountOf(Statement& s) {
    if (!s.Ok()) return 0;
    int32_t count = 0;
    while (s.step() == SQLITE_ROW) count = s.ColumnInt(0);
    return s.Status() == SQLITE_DONE ? count : 0;
}

}  // namespace

int32_t CStorage::GetTotalUnreadCount() {
    Statement s(db_, "SELECT COUNT(*) FROM TKT_MESSAGE WHERE extra_column1 = 0 AND category_id NOT IN (4,5) ", mutex_,
                true);
    return CountOf(s);
}

int32_t CStorage::GetUnreadCount(const std::string& targetId, int32_t category) {
    Statement s(db_, "SELECT COUNT(*) FROM TKT_MESSAGE WHERE extra_column1 = 0 AND target_id=? AND category_id = ?",
                mutex_, true);
    s.BindText(1, targetId);
    s.BindInt(2, category);
    return CountOf(s);
}

int32_t CStorage::GetCateUnreadCount(const std::vector<int32_t>& categories) {
    std::vector<int32_t> list = CategoryList(categories);
    if (list.empty()) return 0;
    Statement s(db_,
                "select count(*) from TKT_MESSAGE WHERE extra_column1 = 0 AND category_id IN(" +
                    Placeholders(list.size()) + ")",
                mutex_, true);
    s.BindInts(1, list);
    return CountOf(s);
}

bool CStorage::GetTextMessageDraft(const std::string& targetId, int32_t category, CTextBuffer& out) {
    Statement s(db_, "SELECT draft_message FROM TKT_CONVERSATION WHERE target_id = ? AND category_id =? ", mutex_,
                true);
    if (!s.Ok()) return false;
    s.BindText(1, targetId);
    s.BindInt(2, category);
    if (s.step() != SQLITE_ROW) return false;
    out.Set(s.ColumnText(0));
    return true;
}

bool CStorage::SetTextMessageDraft(const std::string& targetId, int32_t category,
                                   const std::optional<std::string>& draft) {
    Statement s(db_, "UPDATE TKT_CONVERSATION SET draft_message=? WHERE target_id = ? AND category_id = ?", mutex_,
                true);
    if (!s.Ok()) return false;
    s.BindText(1, draft);
    s.BindText(2, targetId);
    s.BindInt(3, category);
    return s.StepDone();
}

bool CStorage::ClearConversations(const std::vector<int32_t>& categories, bool lock) {
    std::vector<int32_t> list = CategoryList(categories);
    if (list.empty()) return false;
    std::unique_lock<TkMutex> guard(mutex_, std::defer_lock);
    if (lock) guard.lock();
    {
        Statement s(db_, "DELETE FROM TKT_CONVERSATION WHERE category_id IN (" + Placeholders(list.size()) + ")",
                    mutex_, false);
        if (!s.Ok()) return false;
        s.BindInts(1, list);
        if (!s.StepDone()) return false;
    }
    Statement s(db_, "DELETE FROM TKT_MESSAGE WHERE category_id IN (" + Placeholders(list.size()) + ")", mutex_, false);
    if (!s.Ok()) return false;
    s.BindInts(1, list);
    return s.StepDone();
}
