/*
 * Tests of the store's user, group, discussion, member, block-push, sync-time and session
 * operations, each run through the fixture's store_ and then checked by opening the database file
 * at Path() with RawDb. Most checks read rows back with SQL that joins columns using '/', so one
 * string per row pins down both the key columns and the stored value. Receive, from the fixture,
 * gives a target a message (and so a conversation) before the store calls whose effect on
 * conversations is under test.
 */
#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace storetest {
namespace {

class UsersGroupsStoreTest : public StoreTest {
protected:
    // Builds TargetEntry values from (id, name) pairs through TargetEntry::Make; a pair Make
    // refuses fails the calling test through EXPECT_TRUE, but is still appended in whatever state
    // Make left it.
    static std::vector<TargetEntry> Entries(const std::vector<std::pair<std::string, std::string>>& pairs) {
        std::vector<TargetEntry> entries;
        for (const auto& [id, name] : pairs) {
            TargetEntry entry;
            EXPECT_TRUE(TargetEntry::Make(id, name, entry));
            entries.push_back(entry);
        }
        return entries;
    }
};

// Only alice has a conversation here (from Receive), so saving bob's info adds no conversation
// row, and re-saving alice replaces the title, leaving exactly the one row "alice/Alice B".
TEST_F(UsersGroupsStoreTest, UserInfoRetitlesAnExistingPrivateConversationOnly) {
    Receive("alice", 1, "alice", "hi", 1);
    ASSERT_TRUE(store_->SaveUserInfo("alice", {"alice", "Alice", "a.png", 0}));
    ASSERT_TRUE(store_->SaveUserInfo("bob", {"bob", "Bob", "b.png", 0}));
    ASSERT_TRUE(store_->SaveUserInfo("alice", {"alice", "Alice B", "a2.png", 0}));
    RawDb raw(Path());
    EXPECT_EQ(raw.Column("SELECT target_id||'/'||conversation_title FROM TKT_CONVERSATION"),
              (std::vector<std::string>{"alice/Alice B"}));

    // GetUserInfo reports true for an id with no row and leaves the record as it was, which the
    // "keep" values make visible; the only false result shown is for a nullopt id.
    CUserRecord record{"keep", "keep", "keep", 7};
    EXPECT_TRUE(store_->GetUserInfo(std::string("nobody"), &record));  // no row: untouched
    EXPECT_EQ(record.name, "keep");
    EXPECT_TRUE(store_->GetUserInfo(std::string("alice"), &record));
    EXPECT_EQ(record.name, "Alice B");
    EXPECT_EQ(record.portraitUrl, "a2.png");
    EXPECT_FALSE(store_->GetUserInfo(std::nullopt, &record));
}

// Rows are keyed by id and category together: group "42" in category 3 and discussion "42" in
// category 2 each get their own TKT_GROUP row and their own conversation.
TEST_F(UsersGroupsStoreTest, GroupAndDiscussionWithTheSameIdAreSeparateRows) {
    ASSERT_TRUE(store_->SaveGroupName(std::string("42"), 3, std::string("Class 3")));
    CDiscussionRecord trip{"42", "Trip", "me", "me\nu1", 2, 1, 0};
    ASSERT_TRUE(store_->SaveGroupInfo("42", 2, trip));
    CDiscussionRecord read;
    ASSERT_TRUE(store_->GetGroupInfo(std::string("42"), 2, &read));
    EXPECT_EQ(read.name, "Trip");
    EXPECT_EQ(read.memberIds, "me\nu1");
    EXPECT_EQ(read.adminId, "me");
    EXPECT_EQ(read.category, 2);
    RawDb raw(Path());
    EXPECT_EQ(raw.Column("SELECT category_id||'/'||group_name FROM TKT_GROUP ORDER BY category_id"),
              (std::vector<std::string>{"2/Trip", "3/Class 3"}));
    // Both conversations exist with their names.
    EXPECT_EQ(raw.Column("SELECT category_id||'/'||conversation_title FROM TKT_CONVERSATION ORDER BY category_id"),
              (std::vector<std::string>{"2/Trip", "3/Class 3"}));
    // An id with no row in that category makes GetGroupInfo return false.
    EXPECT_FALSE(store_->GetGroupInfo(std::string("43"), 2, &read));
}

// SyncGroups replaces the category-3 groups with the list: g1 is renamed, g2 is deleted, g3 is
// added, and discussion d1 (category 2) is untouched; g2 loses its conversation, but its message
// row stays.
TEST_F(UsersGroupsStoreTest, SyncGroupsDeletesMissingGroupsButKeepsTheirMessagesAndDiscussions) {
    ASSERT_TRUE(store_->AddGroups(Entries({{"g1", "One"}, {"g2", "Two"}})));
    ASSERT_TRUE(store_->SaveGroupInfo("d1", 2, {"d1", "Disc", "me", "me", 2, 1, 0}));
    Receive("g2", 3, "x", "kept", 1);
    ASSERT_TRUE(store_->SyncGroups(Entries({{"g1", "One again"}, {"g3", "Three"}})));
    RawDb raw(Path());
    EXPECT_EQ(raw.Column("SELECT group_id||'/'||category_id||'/'||group_name FROM TKT_GROUP ORDER BY group_id"),
              (std::vector<std::string>{"d1/2/Disc", "g1/3/One again", "g3/3/Three"}));
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_CONVERSATION WHERE target_id='g2'"), 0);
    EXPECT_EQ(raw.Text("SELECT content||'/'||extra_column1 FROM TKT_MESSAGE WHERE target_id='g2'"), "kept/1");

    // After removing g1, syncing to an empty list removes g3 as well, so only the discussion d1 is
    // left.
    ASSERT_TRUE(store_->RemoveGroups(Entries({{"g1", ""}})));
    ASSERT_TRUE(store_->SyncGroups({}));  // an empty list deletes every group
    EXPECT_EQ(raw.Column("SELECT group_id FROM TKT_GROUP"), (std::vector<std::string>{"d1"}));
}

// AddMembers appends only ids not yet present, in the order given: "me\nzed" plus {zed, bob, amy,
// bob} gives me, zed, bob, amy and a member_count of 4; RemoveMembers and RemoveOwnMembership
// (which drops "me" here) write the list back sorted.
TEST_F(UsersGroupsStoreTest, MembersAreAppendedInOrderAndRemovedIntoASortedList) {
    ASSERT_TRUE(store_->SaveGroupInfo("d1", 2, {"d1", "Disc", "me", "me\nzed", 2, 1, 0}));
    ASSERT_TRUE(store_->AddMembers("d1", 2, {"zed", "bob", "amy", "bob"}));
    EXPECT_EQ(store_->GetMemberIds("d1", 2), (std::vector<std::string>{"me", "zed", "bob", "amy"}));
    RawDb raw(Path());
    EXPECT_EQ(raw.Int("SELECT member_count FROM TKT_GROUP WHERE group_id='d1'"), 4);
    ASSERT_TRUE(store_->RemoveMembers("d1", 2, {"zed"}));
    EXPECT_EQ(store_->GetMemberIds("d1", 2), (std::vector<std::string>{"amy", "bob", "me"}));
    ASSERT_TRUE(store_->RemoveOwnMembership("d1", 2));
    EXPECT_EQ(store_->GetMemberIds("d1", 2), (std::vector<std::string>{"amy", "bob"}));
    EXPECT_EQ(raw.Int("SELECT member_count FROM TKT_GROUP WHERE group_id='d1'"), 2);
    // AddMembers on a discussion with no row changes nothing and still returns true.
    EXPECT_TRUE(store_->AddMembers("nothing", 2, {"x"}));  // no row: nothing changes, still done
    ASSERT_TRUE(store_->RenameGroup("d1", 2, "Renamed"));
    EXPECT_EQ(raw.Text("SELECT conversation_title FROM TKT_CONVERSATION WHERE target_id='d1'"), "Renamed");
    ASSERT_TRUE(store_->SetInviteStatus("d1", 0));
    EXPECT_EQ(raw.Int("SELECT invite_status FROM TKT_GROUP WHERE group_id='d1'"), 0);
}

// GetBlockPush fails until the target has a row, then reads 0 for a newly saved user; each case
// sets a value and reads it back for its own category, and the same id under another category has
// no setting.
TEST_F(UsersGroupsStoreTest, BlockPushSetting) {
    int32_t value = -1;
    EXPECT_FALSE(store_->GetBlockPush("u1", 1, &value));
    ASSERT_TRUE(store_->SaveUserInfo("u1", {"u1", "U", "", 0}));
    EXPECT_TRUE(store_->GetBlockPush("u1", 1, &value));
    EXPECT_EQ(value, 0);
    struct Case {
        const char* target;
        int32_t category;
        int32_t value;
    } cases[] = {{"u1", 1, 100}, {"cs", 5, 1}, {"g1", 3, 100}, {"d1", 2, 1}, {"room", 4, 100}};
    for (const auto& c : cases) {
        ASSERT_TRUE(store_->SetBlockPush(c.target, c.category, c.value));
        value = -1;
        EXPECT_TRUE(store_->GetBlockPush(c.target, c.category, &value));
        EXPECT_EQ(value, c.value) << c.target;
    }
    EXPECT_FALSE(store_->GetBlockPush("g1", 2, &value));  // same id, other category
}

// SetSyncTime only accepts a value above the stored one: both a smaller value and an equal one
// return false and leave 5000000000000 in place. A second SaveSession replaces the first, so
// TKT_SESSION keeps one row for target "me" in category 1.
TEST_F(UsersGroupsStoreTest, SyncTimeNeverGoesBackAndSessionDigest) {
    int64_t time = -1;
    EXPECT_FALSE(store_->GetSyncTime(&time));
    EXPECT_TRUE(store_->SetSyncTime(5000000000000));
    EXPECT_FALSE(store_->SetSyncTime(4000000000000));
    EXPECT_FALSE(store_->SetSyncTime(5000000000000));
    EXPECT_TRUE(store_->GetSyncTime(&time));
    EXPECT_EQ(time, 5000000000000);

    ASSERT_TRUE(store_->SaveSession("0123456789abcdef0123456789abcdef"));
    ASSERT_TRUE(store_->SaveSession("ffffffffffffffffffffffffffffffff"));
    RawDb raw(Path());
    EXPECT_EQ(raw.Column("SELECT target_id||'/'||category_id||'/'||session_id||'/'||session_time FROM TKT_SESSION"),
              (std::vector<std::string>{"me/1/ffffffffffffffffffffffffffffffff/1700000000000"}));

    // A CStorage that was never opened still reports success for GetSyncTime, with a time of 0.
    CStorage closed;
    EXPECT_TRUE(closed.GetSyncTime(&time));
    EXPECT_EQ(time, 0);
}

// Make accepts an id of up to 63 characters and a name of up to 255; at 64 or 256 it returns false
// and leaves the output entry exactly as the previous successful call set it.
TEST_F(UsersGroupsStoreTest, TargetEntryRefusesTextsThatDoNotFit) {
    TargetEntry entry;
    ASSERT_TRUE(TargetEntry::Make(std::string(63, 'i'), std::string(255, 'n'), entry));
    EXPECT_EQ(entry.Id().size(), 63u);
    EXPECT_FALSE(TargetEntry::Make(std::string(64, 'i'), "n", entry));
    EXPECT_FALSE(TargetEntry::Make("i", std::string(256, 'n'), entry));
    EXPECT_EQ(entry.Id(), std::string(63, 'i'));  // unchanged
}

}  // namespace
}  // namespace storetest
