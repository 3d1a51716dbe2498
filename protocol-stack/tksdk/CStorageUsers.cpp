// CStorage: users, groups, discussions, the block-push setting, the sync time
// and the login digest (TKT_USER, TKT_GROUP, TKT_SYNC, TKT_SESSION).
//
// Operations that test for a row and then write it hold the store mutex
// across both, so two threads never both insert the same row.
#include <algorithm>
#include <set>

#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/detail/Statement.h"

using tksdk::detail::Statement;

namespace {

std::string JoinLines(const std::vector<std::string>& ids) {
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) text += '\n';
        text += ids[i];
    }
    return text;
}

bool UsesUserTable(int32_t category) {
    return category == 1 || category == 5;
}

}  // namespace

// Takes the store lock and then runs the lock-free check; the *Locked variants in this file take
// no lock and are called here from methods that already hold it.
bool CStorage::UserExists(const std::string& userId) {
    Lock guard(*this);
    return UserExistsLocked(userId);
}

bool CStorage::UserExistsLocked(const std::string& userId) {
    // A row counts as present as soon as the first step yields one; the selected columns are never
    // read.
    Statement s(db_, "SELECT user_id,category_id FROM TKT_USER WHERE user_id = ?");
    if (!s.Ok()) return false;
    s.BindText(1, userId);
    return s.step() == SQLITE_ROW;
}

// A null id or a null output pointer returns false before the lock is taken.
bool CStorage::GetUserInfo(const std::optional<std::string>& userId, CUserRecord* record) {
    if (!userId || !record) return false;
    Lock guard(*this);
    Statement s(db_,
                "SELECT user_name,portrait_url,remark_name,update_time,block_push FROM TKT_USER WHERE user_id = ? ");
    if (!s.Ok()) return false;
    s.BindText(1, *userId);
    // When no row matches, the loop never runs and the call still returns true with the record
    // untouched, because the query finished with SQLITE_DONE.
    while (s.step() == SQLITE_ROW) {
        record->userId = *userId;
        record->name = s.ColumnText(0);
        record->portraitUrl = s.ColumnText(1);
        record->blockPush = s.ColumnInt(4);
    }
    return s.Status() == SQLITE_DONE;
}

// Holds the lock across the existence check and the write, so the choice between UPDATE and INSERT
// cannot go stale between the two.
bool CStorage::SaveUserInfo(const std::string& userId, const CUserRecord& record) {
    Lock guard(*this);
    bool done;
    {
        // Both statements take their three parameters in the same order (name, portrait, id), so
        // one set of binds below serves either branch.
        Statement s(db_, UserExistsLocked(userId)
                             ? "UPDATE TKT_USER SET  user_name = ? ,portrait_url = ?  WHERE user_id = ? "
                             : "INSERT INTO TKT_USER(user_name,portrait_url,user_id) VALUES (?,?,?)");
        if (!s.Ok()) return false;
        s.BindText(1, record.name);
        s.BindText(2, record.portraitUrl);
        s.BindText(3, userId);
        done = s.StepDone();
    }
    // The title is changed only when a conversation for this user under category 1 already exists;
    // its result does not affect the return value.
    if (ConversationExistsLocked(userId, 1)) SetConversationTitleLocked(userId, 1, record.name);
    return done;
}

bool CStorage::GroupExists(const std::string& groupId, int32_t category) {
    Lock guard(*this);
    return GroupExistsLocked(groupId, category);
}

bool CStorage::GroupExistsLocked(const std::string& groupId, int32_t category) {
    // A group is keyed by the pair (group_id, category_id), so the same id under two categories is
    // two separate rows.
    Statement s(db_, "SELECT group_id,category_id FROM TKT_GROUP WHERE group_id = ? AND category_id = ?");
    if (!s.Ok()) return false;
    s.BindText(1, groupId);
    s.BindInt(2, category);
    return s.step() == SQLITE_ROW;
}

bool CStorage::SaveGroupName(const std::optional<std::string>& groupId, int32_t category,
                             const std::optional<std::string>& name) {
    Lock guard(*this);
    return SaveGroupNameLocked(groupId, category, name);
}

bool CStorage::SaveGroupNameLocked(const std::optional<std::string>& groupId, int32_t category,
                                   const std::optional<std::string>& name) {
    // A missing id writes nothing and returns false; a missing name is stored as an empty string.
    if (!groupId) return false;
    bool done;
    {
        // The create_time expression is the current Unix time in whole seconds times 1000, so its
        // last three digits are always zero.
        Statement s(db_, GroupExistsLocked(*groupId, category)
                             ? "UPDATE TKT_GROUP SET group_name = ?,create_time = cast(strftime('%s','now') as "
                               "INTEGER)*1000 WHERE group_id = ? AND category_id = ?"
                             : "INSERT INTO TKT_GROUP(group_name,group_id,category_id,create_time) "
                               "VALUES(?,?,?,cast(strftime('%s','now') as INTEGER)*1000)");
        if (!s.Ok()) return false;
        s.BindText(1, name.value_or(std::string()));
        s.BindText(2, *groupId);
        s.BindInt(3, category);
        done = s.StepDone();
    }
    // The conversation title is updated whether or not the group write succeeded.
    SetConversationTitleLocked(*groupId, category, name);
    return done;
}

bool CStorage::DeleteGroupLocked(const std::optional<std::string>& groupId, int32_t category) {
    if (!groupId) return false;
    // A group that is not stored counts as deleted: true is returned and its conversation is left
    // alone.
    if (!GroupExistsLocked(*groupId, category)) return true;
    bool done =
        ExecuteForTargetLocked(*groupId, category, "DELETE FROM TKT_GROUP WHERE group_id = ? AND category_id = ? ");
    // The conversation is removed even when the DELETE reports failure.
    RemoveConversationLocked(*groupId, category);
    return done;
}

std::vector<std::string> CStorage::GetAllGroupIds() {
    Lock guard(*this);
    return GetAllGroupIdsLocked();
}

std::vector<std::string> CStorage::GetAllGroupIdsLocked() {
    std::vector<std::string> ids;
    // Returns ids from every category, with no filter on category_id.
    Statement s(db_, "SELECT group_id FROM TKT_GROUP");
    if (!s.Ok()) return ids;
    while (s.step() == SQLITE_ROW) ids.push_back(s.ColumnText(0));
    return ids;
}

// Makes the stored category-3 groups match the entries. For example, stored A, B, C with entries
// B, D: A and C are deleted, then B and D are saved.
bool CStorage::SyncGroups(const std::vector<TargetEntry>& entries) {
    Lock guard(*this);
    std::vector<std::string> stale = GetAllGroupIdsLocked();
    for (const TargetEntry& entry : entries) {
        // Only the first matching id is removed from the stale list per entry.
        auto found = std::find(stale.begin(), stale.end(), entry.Id());
        if (found != stale.end()) stale.erase(found);
    }
    // Stale ids from other categories reach DeleteGroupLocked with category 3, find no category-3
    // row, and are left in place.
    for (const std::string& id : stale) DeleteGroupLocked(id, 3);
    bool result = true;
    // Saving runs after every deletion, all under the same lock.
    for (const TargetEntry& entry : entries) result = SaveGroupNameLocked(entry.Id(), 3, entry.Name());
    return result;
}

// Adds or renames the given groups under category 3 without deleting any.
bool CStorage::AddGroups(const std::vector<TargetEntry>& entries) {
    Lock guard(*this);
    bool result = true;
    for (const TargetEntry& entry : entries) result = SaveGroupNameLocked(entry.Id(), 3, entry.Name());
    return result;
}

bool CStorage::RemoveGroups(const std::vector<TargetEntry>& entries) {
    Lock guard(*this);
    for (const TargetEntry& entry : entries) DeleteGroupLocked(entry.Id(), 3);
    return true;
}

// Holds the lock across the existence check, the write and the title update. Both SQL forms bind
// name, admin, members, invite status, id and category in the same order.
bool CStorage::SaveGroupInfo(const std::string& discussionId, int32_t category, const CDiscussionRecord& record) {
    Lock guard(*this);
    bool done;
    {
        Statement s(db_,
                    GroupExistsLocked(discussionId, category)
                        ? "UPDATE TKT_GROUP SET group_name = ?,admin_id = ?,member_ids = ?,invite_status = "
                          "?,create_time = cast(strftime('%s','now') as INTEGER)*1000 WHERE group_id = ? AND "
                          "category_id = ?"
                        : "INSERT INTO TKT_GROUP(group_name,admin_id,member_ids,invite_status,group_id,category_id,"
                          "create_time) VALUES(?,?,?,?,?,?,cast(strftime('%s','now') as INTEGER)*1000)");
        if (!s.Ok()) return false;
        s.BindText(1, record.name);
        s.BindText(2, record.adminId);
        s.BindText(3, record.memberIds);
        s.BindInt(4, record.inviteStatus);
        s.BindText(5, discussionId);
        s.BindInt(6, category);
        done = s.StepDone();
    }
    SetConversationTitleLocked(discussionId, category, record.name);
    return done;
}

// Unlike GetUserInfo, this returns true only when a row was actually read.
bool CStorage::GetGroupInfo(const std::optional<std::string>& discussionId, int32_t category,
                            CDiscussionRecord* record) {
    if (!discussionId || !record) return false;
    Lock guard(*this);
    Statement s(db_,
                "select group_name,member_ids,admin_id,category_id,invite_status,block_push from TKT_GROUP where "
                "group_id = ? AND category_id = ?");
    if (!s.Ok()) return false;
    s.BindText(1, *discussionId);
    s.BindInt(2, category);
    bool read = false;
    while (s.step() == SQLITE_ROW) {
        record->discussionId = *discussionId;
        record->name = s.ColumnText(0);
        record->memberIds = s.ColumnText(1);
        record->adminId = s.ColumnText(2);
        record->category = s.ColumnInt(3);
        record->inviteStatus = s.ColumnInt(4);
        record->blockPush = s.ColumnInt(5);
        read = true;
    }
    return read;
}

// The category is fixed at 2 both in the existence check and in the bound value. When no row
// exists, the INSERT sets only the invite status and the key, so the other columns get their table
// defaults.
bool CStorage::SetInviteStatus(const std::string& discussionId, int32_t status) {
    Lock guard(*this);
    Statement s(db_, GroupExistsLocked(discussionId, 2)
                         ? "UPDATE TKT_GROUP SET invite_status = ? WHERE group_id = ? AND category_id=?"
                         : "INSERT INTO TKT_GROUP(invite_status,group_id,category_id) VALUES(?,?,?)");
    if (!s.Ok()) return false;
    s.BindInt(1, status);
    s.BindText(2, discussionId);
    s.BindInt(3, 2);
    return s.StepDone();
}

bool CStorage::RenameGroup(const std::string& discussionId, int32_t category, const std::string& name) {
    Lock guard(*this);
    {
        // Only updates; no group row is created here.
        Statement s(db_, "UPDATE TKT_GROUP SET group_name = ? WHERE group_id = ? AND category_id=?");
        if (!s.Ok()) return false;
        s.BindText(1, name);
        s.BindText(2, discussionId);
        s.BindInt(3, category);
        // A failed update returns at once, so the conversation title is changed only after a
        // successful write.
        if (!s.StepDone()) return false;
    }
    SetConversationTitleLocked(discussionId, category, name);
    return true;
}

std::vector<std::string> CStorage::GetMemberIds(const std::string& groupId, int32_t category) {
    Lock guard(*this);
    return GetMemberIdsLocked(groupId, category);
}

std::vector<std::string> CStorage::GetMemberIdsLocked(const std::string& groupId, int32_t category) {
    std::vector<std::string> ids;
    Statement s(db_, "SELECT member_ids FROM TKT_GROUP WHERE group_id = ? AND category_id=?");
    if (!s.Ok()) return ids;
    s.BindText(1, groupId);
    s.BindInt(2, category);
    std::string text;
    while (s.step() == SQLITE_ROW) text = s.ColumnText(0);
    // No row, an empty member_ids value or a failed step all give an empty list.
    if (s.Status() == SQLITE_DONE && !text.empty()) SplitString(text, ids, "\n");
    return ids;
}

// Rewrites the member list and its count together, so member_count always equals the number of
// lines written. For example, {"a","b"} is stored as "a\nb" with a count of 2. Only an existing
// row is updated.
bool CStorage::WriteMembersLocked(const std::string& id, int32_t category, const std::vector<std::string>& ids) {
    Statement s(db_, "UPDATE TKT_GROUP SET member_ids = ?,member_count=? WHERE group_id = ? AND category_id=?");
    if (!s.Ok()) return false;
    // An empty list is stored as an empty string, which GetMemberIdsLocked reads back as no
    // members.
    s.BindText(1, JoinLines(ids));
    s.BindInt(2, static_cast<int32_t>(ids.size()));
    s.BindText(3, id);
    s.BindInt(4, category);
    return s.StepDone();
}

// Keeps the existing order and appends only ids that are not yet present. For example, [a, b] plus
// [b, c] becomes [a, b, c].
bool CStorage::AddMembers(const std::string& discussionId, int32_t category, const std::vector<std::string>& userIds) {
    Lock guard(*this);
    std::vector<std::string> members = GetMemberIdsLocked(discussionId, category);
    for (const std::string& id : userIds) {
        if (std::find(members.begin(), members.end(), id) == members.end()) members.push_back(id);
    }
    return WriteMembersLocked(discussionId, category, members);
}

bool CStorage::RemoveMembers(const std::string& discussionId, int32_t category,
                             const std::vector<std::string>& userIds) {
    Lock guard(*this);
    return RemoveMembersLocked(discussionId, category, userIds);
}

bool CStorage::RemoveMembersLocked(const std::string& id, int32_t category, const std::vector<std::string>& userIds) {
    std::vector<std::string> current = GetMemberIdsLocked(id, category);
    // Going through a std::set drops duplicate ids and sorts the rest. For example, [c, a, b]
    // minus b is written as "a\nc" with a count of 2.
    std::set<std::string> members(current.begin(), current.end());
    for (const std::string& userId : userIds) members.erase(userId);
    return WriteMembersLocked(id, category, std::vector<std::string>(members.begin(), members.end()));
}

bool CStorage::RemoveMember(const std::string& groupId, int32_t category, const std::string& userId) {
    // Takes no lock itself; RemoveMembers takes it.
    return RemoveMembers(groupId, category, {userId});
}

bool CStorage::RemoveOwnMembership(const std::string& groupId, int32_t category) {
    Lock guard(*this);
    // Removes the store's own user id from the member list.
    return RemoveMembersLocked(groupId, category, {ownUserId_});
}

bool CStorage::GetBlockPush(const std::string& targetId, int32_t category, int32_t* value) {
    if (!value) return false;
    Lock guard(*this);
    return ReadBlockPushLocked(targetId, category, value);
}

bool CStorage::ReadBlockPushLocked(const std::string& targetId, int32_t category, int32_t* value) {
    // Categories 1 and 5 read and write TKT_USER; every other category uses TKT_GROUP.
    const bool user = UsesUserTable(category);
    // A missing target returns false and leaves *value unchanged.
    if (user ? !UserExistsLocked(targetId) : !GroupExistsLocked(targetId, category)) return false;
    Statement s(db_, user ? "SELECT block_push FROM TKT_USER WHERE 1=1 AND user_id = ?"
                          : "SELECT block_push FROM TKT_GROUP WHERE category_id =? AND group_id = ?");
    if (!s.Ok()) return false;
    if (user) {
        s.BindText(1, targetId);
    } else {
        s.BindInt(1, category);
        s.BindText(2, targetId);
    }
    while (s.step() == SQLITE_ROW) *value = s.ColumnInt(0);
    // If the stored block_push is NULL, ColumnInt decides the value written to *value.
    return s.Status() == SQLITE_DONE;
}

bool CStorage::SetBlockPush(const std::string& targetId, int32_t category, int32_t value) {
    Lock guard(*this);
    const bool user = UsesUserTable(category);
    const char* sql;
    if (user) {
        sql = UserExistsLocked(targetId) ? "UPDATE TKT_USER SET block_push = ? WHERE user_id = ?"
                                         : "INSERT INTO TKT_USER(block_push,user_id) VALUES(?,?)";
    } else {
        // The group form has a third parameter for category; the user form has only two.
        sql = GroupExistsLocked(targetId, category)
                  ? "UPDATE TKT_GROUP SET block_push = ? WHERE group_id = ? AND category_id=?"
                  : "INSERT INTO TKT_GROUP(block_push,group_id,category_id) VALUES(?,?,?)";
    }
    Statement s(db_, sql);
    if (!s.Ok()) return false;
    // Value and id occupy slots 1 and 2 in all four SQL forms, so only the category bind depends
    // on the table.
    s.BindInt(1, value);
    s.BindText(2, targetId);
    if (!user) s.BindInt(3, category);
    return s.StepDone();
}

bool CStorage::GetSyncTime(int64_t* time) {
    if (!time) return false;
    Lock guard(*this);
    return GetSyncTimeLocked(time);
}

bool CStorage::GetSyncTimeLocked(int64_t* time) {
    // With no open database, the sync time reads as 0 and the call succeeds.
    if (!db_) {
        *time = 0;
        return true;
    }
    Statement s(db_, "SELECT sync_time FROM TKT_SYNC WHERE user_id = ?");
    if (!s.Ok()) return false;
    s.BindText(1, ownUserId_);
    // Returns false when the own user has no TKT_SYNC row yet, leaving *time unchanged.
    if (s.step() != SQLITE_ROW) return false;
    *time = s.ColumnInt64(0);
    return true;
}

bool CStorage::SetSyncTime(int64_t time) {
    // One statement that writes only a later time: the stored time never goes
    // back, even when two threads set it at once. A missing row counts as 0.
    if (time <= 0) return false;
    Lock guard(*this);
    // The prepared save_.sync statement is reused across calls, so it is reset right after
    // stepping to make it ready for the next bind.
    if (!db_ || !PrepareSaveLocked()) return false;
    // SQLITE_STATIC is used because ownUserId_ is not changed while the statement runs under the
    // lock.
    sqlite3_bind_text(save_.sync, 1, ownUserId_.data(), static_cast<int>(ownUserId_.size()), SQLITE_STATIC);
    sqlite3_bind_int64(save_.sync, 2, time);
    int rc = sqlite3_step(save_.sync);
    sqlite3_reset(save_.sync);
    if (rc != SQLITE_DONE) TkLog(22, "Statement::step():%s\n", sqlite3_errmsg(db_));
    // A step that finishes but changes no row, which by the comment above happens when the time is
    // not later than the stored one, returns false.
    return rc == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

bool CStorage::SaveSession(const std::string& digest) {
    Lock guard(*this);
    // REPLACE removes any row that clashes on a unique key before inserting, so saving again for
    // the same key overwrites the earlier digest instead of failing. Category 1 is fixed, and the
    // time is NowMs() at the moment of saving.
    Statement s(db_, "REPLACE INTO TKT_SESSION(target_id,category_id,session_id,session_time) VALUES(?,?,?,?)");
    if (!s.Ok()) return false;
    s.BindText(1, ownUserId_);
    s.BindInt(2, 1);
    s.BindText(3, digest);
    s.BindInt64(4, NowMs());
    return s.StepDone();
}
