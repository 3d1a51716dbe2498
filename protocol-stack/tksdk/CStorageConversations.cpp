// CStorage: the rows of TKT_CONVERSATION and everything the conversation list
// needs (JSON of conversations, unread counts, drafts, pinning, removal).
#include <optional>
#include <set>
#include <string_view>

#include "platform/Json.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/detail/JsonText.h"
#include "protocol-stack/tksdk/detail/Statement.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"

using tksdk::detail::JsonText;
using tksdk::detail::kMaxBoundList;
using tksdk::detail::Placeholders;
using tksdk::detail::Statement;

namespace {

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

int32_t ReportedBlockPush(int32_t stored) {
    return stored == 1 ? 0 : stored;
}

}  // namespace

bool CStorage::ConversationExists(const std::string& targetId, int32_t category) {
    Lock guard(*this);
    return ConversationExistsLocked(targetId, category);
}

bool CStorage::ConversationExistsLocked(const std::string& targetId, int32_t category) {
    Statement s(db_, "SELECT target_id,category_id FROM TKT_CONVERSATION WHERE target_id = ? AND category_id = ?");
    if (!s.Ok()) return false;
    s.BindText(1, targetId);
    s.BindInt(2, category);
    return s.step() == SQLITE_ROW;
}

bool CStorage::AddConversation(const std::optional<std::string>& targetId, int32_t category) {
    if (!targetId) return false;
    Lock guard(*this);
    if (ConversationExistsLocked(*targetId, category)) return true;
    Statement s(db_, "INSERT INTO TKT_CONVERSATION(target_id,category_id,last_time) VALUES(?,?,?)");
    if (!s.Ok()) return false;
    s.BindText(1, *targetId);
    s.BindInt(2, category);
    s.BindInt64(3, NowMs());
    return s.StepDone();
}

bool CStorage::SetConversationTitle(const std::string& targetId, int32_t category,
                                    const std::optional<std::string>& title) {
    Lock guard(*this);
    return SetConversationTitleLocked(targetId, category, title);
}

bool CStorage::SetConversationTitleLocked(const std::string& targetId, int32_t category,
                                          const std::optional<std::string>& title) {
    bool exists = ConversationExistsLocked(targetId, category);
    Statement s(db_, exists
                         ? "UPDATE TKT_CONVERSATION SET conversation_title = ? WHERE target_id = ? AND category_id = ?"
                         : "INSERT INTO TKT_CONVERSATION(conversation_title,target_id,category_id,last_time) "
                           "VALUES(?,?,?,cast(strftime('%s','now') as INTEGER)*1000)");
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

namespace {

// Lists of up to this many categories keep their prepared statement.
constexpr size_t kCachedCategoryLists = 8;

}  // namespace

// One conversation (targetId set) or the conversations of some categories,
// written row by row from one statement.
bool CStorage::ConversationsJson(const std::vector<int32_t>* categories, const std::string* targetId, int32_t category,
                                 CTextBuffer& out) {
    Lock guard(*this);
    const bool one = targetId != nullptr;
    std::string sql =
        one ? tksdk::detail::OneConversationSql() : tksdk::detail::ConversationListSql(categories->size());
    std::optional<Statement> cached, plain;
    if (one || categories->size() <= kCachedCategoryLists) {
        cached.emplace(db_, *cache_, sql);
    } else {
        plain.emplace(db_, sql);
    }
    Statement& s = cached ? *cached : *plain;
    if (!s.Ok()) return false;
    if (one) {
        s.BindText(1, *targetId);
        s.BindInt(2, category);
    } else {
        int next = s.BindInts(1, *categories);
        s.BindText(next, kGroupSummaryTarget);
    }
    JsonText json(json_);
    int rows = 0;
    while (s.step() == SQLITE_ROW) {
        ++rows;
        const bool hasMessage = !s.ColumnIsNull(7);
        const int64_t lastMessageId = hasMessage ? s.ColumnInt64(7) : -1;
        const int32_t rowCategory = s.ColumnInt(3);
        int64_t sendTime = hasMessage ? s.ColumnInt64(15) : s.ColumnInt64(5);
        int32_t sendStatus = hasMessage ? ReportedStatusLocked(lastMessageId, s.ColumnInt(13), &sendTime) : 0;
        int32_t blockPush = 0;
        if (rowCategory == 1 || rowCategory == 2 || rowCategory == 3) blockPush = ReportedBlockPush(s.ColumnInt(20));
        std::string_view target = s.ColumnView(0), title = s.ColumnView(1), draft = s.ColumnView(2);
        std::string_view content, push, objectName, sender, senderName, portrait;
        if (hasMessage) {
            content = s.ColumnView(8), push = s.ColumnView(16), objectName = s.ColumnView(9);
            sender = s.ColumnView(10), senderName = s.ColumnView(18), portrait = s.ColumnView(19);
        }
        json.BeginItem(21, target.size() + title.size() + draft.size() + content.size() + push.size() +
                               objectName.size() + sender.size() + senderName.size() + portrait.size());
        json.Str("target_id", target);
        json.Int("last_message_id", lastMessageId);
        json.Str("conversation_title", title);
        json.Int("unread_count", hasMessage ? s.ColumnInt(17) : 0);
        json.Int("conversation_category", rowCategory);
        json.Int("is_top", s.ColumnInt(4));
        json.Str("content", content);
        json.Str("push", push);
        if (one) json.Int("message_direction", hasMessage ? s.ColumnInt(11) : 0);
        json.Int("read_status", hasMessage ? s.ColumnInt(12) : 0);
        json.Int("receive_time", hasMessage ? s.ColumnInt64(14) : 0);
        json.Int("send_time", sendTime);
        json.Str("object_name", objectName);
        json.Int("send_status", sendStatus);
        json.Str("sender_user_id", sender);
        json.Str("sender_user_name", senderName);
        json.Str("draft_message", draft);
        json.Str("sender_user_portrait", portrait);
        json.Int("block_push", blockPush);
        json.Int("group_status", one ? 0 : s.ColumnInt(6));
        json.EndItem();
    }
    if (s.Status() != SQLITE_DONE) {
        TkLog(50, "sqlite3_step Error:%d\n", s.Status());
        return false;
    }
    TkLog(51, "Json result:%d records\n\n", rows);
    json.Finish(out);
    return rows > 0;
}

bool CStorage::RemoveConversation(const std::string& targetId, int32_t category) {
    Lock guard(*this);
    return RemoveConversationLocked(targetId, category);
}

bool CStorage::RemoveConversationLocked(const std::string& targetId, int32_t category) {
    ExecuteForTargetLocked(targetId, category, "DELETE FROM TKT_CONVERSATION WHERE target_id = ? AND category_id = ?");
    return MarkConversationReadLocked(targetId, category);
}

bool CStorage::ClearUnread(const std::string& targetId, int32_t category) {
    Lock guard(*this);
    return MarkConversationReadLocked(targetId, category);
}

bool CStorage::MarkConversationReadLocked(const std::string& targetId, int32_t category) {
    // Every message still counted as unread stops counting, whatever its read
    // status (one set to 1 or 2 through SetReadStatus included); those not
    // yet read become read. Both statements go through partial indexes of
    // the rows they change: an open chat marks itself read on every message
    // it shows, and a class group keeps years of messages.
    ExecuteForTargetLocked(targetId, category, tksdk::detail::kMarkCountedReadSql);
    return ExecuteForTargetLocked(targetId, category, tksdk::detail::kMarkNotReadReadSql);
}

bool CStorage::SetIsTop(const std::string& targetId, int32_t category, int32_t isTop) {
    Lock guard(*this);
    Statement s(db_,
                "UPDATE TKT_CONVERSATION SET is_top=?,last_time = CAST(strftime('%s','now') AS INTEGER)*1000  WHERE "
                "target_id = ? AND category_id=?");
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
    Lock guard(*this);
    Statement s(db_, tksdk::detail::kTotalUnreadSql);
    return CountOf(s);
}

int32_t CStorage::GetUnreadCount(const std::string& targetId, int32_t category) {
    Lock guard(*this);
    Statement s(db_, "SELECT COUNT(*) FROM TKT_MESSAGE WHERE extra_column1 = 0 AND target_id=? AND category_id = ?");
    s.BindText(1, targetId);
    s.BindInt(2, category);
    return CountOf(s);
}

int32_t CStorage::GetCateUnreadCount(const std::vector<int32_t>& categories) {
    std::vector<int32_t> list = CategoryList(categories);
    if (list.empty()) return 0;
    Lock guard(*this);
    Statement s(db_, "select count(*) from TKT_MESSAGE WHERE extra_column1 = 0 AND category_id IN(" +
                         Placeholders(list.size()) + ")");
    s.BindInts(1, list);
    return CountOf(s);
}

bool CStorage::GetTextMessageDraft(const std::string& targetId, int32_t category, CTextBuffer& out) {
    Lock guard(*this);
    Statement s(db_, "SELECT draft_message FROM TKT_CONVERSATION WHERE target_id = ? AND category_id =? ");
    if (!s.Ok()) return false;
    s.BindText(1, targetId);
    s.BindInt(2, category);
    if (s.step() != SQLITE_ROW) return false;
    out.Set(s.ColumnText(0));
    return true;
}

bool CStorage::SetTextMessageDraft(const std::string& targetId, int32_t category,
                                   const std::optional<std::string>& draft) {
    Lock guard(*this);
    Statement s(db_, "UPDATE TKT_CONVERSATION SET draft_message=? WHERE target_id = ? AND category_id = ?");
    if (!s.Ok()) return false;
    s.BindText(1, draft);
    s.BindText(2, targetId);
    s.BindInt(3, category);
    return s.StepDone();
}

bool CStorage::ClearConversations(const std::vector<int32_t>& categories) {
    std::vector<int32_t> list = CategoryList(categories);
    if (list.empty()) return false;
    Lock guard(*this);
    const std::string inList = "category_id IN (" + Placeholders(list.size()) + ")";
    auto run = [&](const std::string& sql) REQUIRES(mutex_) {
        Statement s(db_, sql);
        if (!s.Ok()) return false;
        s.BindInts(1, list);
        return s.StepDone();
    };
    return RemoveMessagesLocked(
        [&]() REQUIRES(mutex_) {
            Statement s(db_, tksdk::detail::kRemovedKeySelect + inList + " ORDER BY send_time DESC LIMIT ?");
            s.BindInt(s.BindInts(1, list), kRemovedKeysKept);
            return KeepRemovedKeysLocked(s);
        },
        [&]() REQUIRES(mutex_) {
            return run("DELETE FROM TKT_CONVERSATION WHERE " + inList) &&
                   run("DELETE FROM TKT_MESSAGE WHERE " + inList);
        });
}
