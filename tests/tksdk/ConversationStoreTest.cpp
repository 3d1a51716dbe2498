/*
 * Tests the conversation store through the StoreTest fixture's Receive, List and One: the exact
 * JSON of a listed and a single conversation, pinning and recency order, block-push per target and
 * category, unread counts, drafts, titles, clearing, removal, and hostile ids. Several tests open
 * the database file directly with RawDb and run the schema's statements through SQLite's EXPLAIN
 * QUERY PLAN. PlanOf collects the plan steps, ScansMessages flags a full read of TKT_MESSAGE, and
 * Joined prints a plan for failure messages and substring checks of index names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoreFixture.h"
#include "protocol-stack/tksdk/detail/StoreSchema.h"

namespace storetest {
namespace {

// An empty subclass, so these tests run as their own suite on the shared fixture.
class ConversationStoreTest : public StoreTest {};

// The details of SQLite's query plan for `sql`, one per step.
std::vector<std::string> PlanOf(RawDb& raw, const std::string& sql) {
    std::vector<std::string> plan;
    sqlite3_stmt* s = nullptr;
    // If the statement fails to prepare, the test is marked failed and the plan is empty.
    if (sqlite3_prepare_v2(raw.db(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(raw.db()) << " in " << sql;
        return plan;
    }
    while (sqlite3_step(s) == SQLITE_ROW) plan.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
    return plan;
}

// A step that reads the whole of TKT_MESSAGE (under its name or one of the
// aliases the statements give it) rather than searching an index.
bool ScansMessages(const std::string& step) {
    // `rfind(…, 0)` checks the "SCAN" prefix. For example, "SCAN m" counts as a full read, while
    // "SCAN m USING INDEX i" and "SEARCH TKT_MESSAGE USING INDEX i" do not.
    if (step.rfind("SCAN", 0) != 0 || step.find("INDEX") != std::string::npos) return false;
    if (step.find("TKT_MESSAGE") != std::string::npos) return true;
    for (const char* alias : {"SCAN x", "SCAN y", "SCAN m"}) {
        if (step == alias) return true;
    }
    return false;
}

std::string Joined(const std::vector<std::string>& plan) {
    std::string all;
    // Each step ends with a newline, so a check for "name\n" can match an index name at the end of
    // a step.
    for (const std::string& step : plan) all += step + "\n";
    return all;
}

TEST_F(ConversationStoreTest, ListJsonIsExactWithSenderAndBlockPush) {
    CUserRecord alice{"alice", "Alice", "http://p/a.png", 0};
    ASSERT_TRUE(store_->SaveUserInfo("alice", alice));
    ASSERT_TRUE(store_->SetBlockPush("alice", 1, 100));
    Receive("alice", 1, "alice", "hello", 1699999990000);
    ASSERT_TRUE(store_->SetTextMessageDraft("alice", 1, std::string("draft")));
    clock_->advance(5);
    ASSERT_TRUE(store_->AddConversation(std::string("empty"), 1));

    // "empty" lists first because its send_time is 5000 ms after the clock time alice's message
    // got as receive_time, which is later than alice's send_time. It has no message, so
    // last_message_id is -1.
    EXPECT_EQ(List({1}),
              R"({"result":[)"
              R"({"target_id":"empty","last_message_id":-1,"conversation_title":"","unread_count":0,)"
              R"("conversation_category":1,"is_top":0,"content":"","push":"","read_status":0,"receive_time":0,)"
              R"("send_time":1700000005000,"object_name":"","send_status":0,"sender_user_id":"",)"
              R"("sender_user_name":"","draft_message":"","sender_user_portrait":"","block_push":0,)"
              R"("group_status":0},)"
              R"({"target_id":"alice","last_message_id":1,"conversation_title":"","unread_count":1,)"
              R"("conversation_category":1,"is_top":0,"content":"hello","push":"","read_status":0,)"
              R"("receive_time":1700000000000,"send_time":1699999990000,"object_name":"TK:TxtMsg",)"
              R"("send_status":30,"sender_user_id":"alice","sender_user_name":"Alice","draft_message":"draft",)"
              R"("sender_user_portrait":"http://p/a.png","block_push":100,"group_status":0}]})");

    // The single conversation also carries message_direction, which the list leaves out.
    EXPECT_EQ(One("alice", 1),
              R"({"result":[)"
              R"({"target_id":"alice","last_message_id":1,"conversation_title":"","unread_count":1,)"
              R"("conversation_category":1,"is_top":0,"content":"hello","push":"","message_direction":1,)"
              R"("read_status":0,"receive_time":1700000000000,"send_time":1699999990000,"object_name":"TK:TxtMsg",)"
              R"("send_status":30,"sender_user_id":"alice","sender_user_name":"Alice","draft_message":"draft",)"
              R"("sender_user_portrait":"http://p/a.png","block_push":100,"group_status":0}]})");
}

TEST_F(ConversationStoreTest, PinnedFirstThenMostRecent) {
    Receive("old", 1, "old", "x", 1000);
    Receive("new", 1, "new", "x", 3000);
    Receive("pinned", 1, "pinned", "x", 500);
    Receive("g", 3, "bob", "x", 2000);
    ASSERT_TRUE(store_->SetIsTop("pinned", 1, 1));
    // "pinned" comes first despite the oldest time (500). The rest go newest first: 3000, 2000,
    // 1000.
    std::string list = List({1, 3});
    std::vector<std::string> order;
    for (size_t at = list.find("\"target_id\":\""); at != std::string::npos;
         at = list.find("\"target_id\":\"", at + 1)) {
        // 13 is the length of `"target_id":"`, so `start` points at the id's first character.
        size_t start = at + 13;
        order.push_back(list.substr(start, list.find('"', start) - start));
    }
    // The group summary conversation is never listed.
    EXPECT_EQ(order, (std::vector<std::string>{"pinned", "new", "g", "old"}));
    // Pinning a conversation that does not exist still reports success.
    EXPECT_TRUE(store_->SetIsTop("missing", 1, 1));
    // The group summary conversation can be read on its own, and it carries its fixed title.
    EXPECT_NE(One(CStorage::kGroupSummaryTarget, 3).find("我的群组"), std::string::npos);
    // The summary's title is its own: the next new conversation has none.
    Receive("next", 1, "next", "x", 4000);
    EXPECT_NE(One("next", 1).find("\"conversation_title\":\"\""), std::string::npos) << One("next", 1);
}

TEST_F(ConversationStoreTest, EmptyAndUnknownCategoryLists) {
    CTextBuffer out;
    out.Set("untouched");
    // An empty category list fails without touching the output. A category with no conversations
    // also returns false but writes an empty result.
    EXPECT_FALSE(store_->GetConversationList({}, out));
    EXPECT_EQ(out.Text(), "untouched");
    EXPECT_FALSE(store_->GetConversationList({2}, out));
    EXPECT_EQ(out.Text(), R"({"result":[]})");
    EXPECT_FALSE(store_->GetConversation("nobody", 1, out));
}

TEST_F(ConversationStoreTest, BlockPushIsReportedPerTargetAndCategory) {
    ASSERT_TRUE(store_->SetBlockPush("u1", 1, 1));
    // The expected values are what the store reports. The id shared by categories 2 and 3 keeps a
    // separate value in each, and the chat room's 100 is reported as 0.
    ASSERT_TRUE(store_->SetBlockPush("same", 2, 100));  // a discussion and a group share an id
    ASSERT_TRUE(store_->SetBlockPush("same", 3, 1));
    ASSERT_TRUE(store_->SetBlockPush("room", 4, 100));
    for (auto [target, category] :
         std::vector<std::pair<std::string, int>>{{"u1", 1}, {"same", 2}, {"same", 3}, {"room", 4}}) {
        Receive(target, category, "x", "m", 1);
    }
    struct Case {
        const char* target;
        int32_t category;
        const char* blockPush;
    } cases[] = {{"u1", 1, R"("block_push":0)"},
                 {"same", 2, R"("block_push":100)"},
                 {"same", 3, R"("block_push":0)"},
                 {"room", 4, R"("block_push":0)"}};
    for (const auto& c : cases) {
        EXPECT_NE(One(c.target, c.category).find(c.blockPush), std::string::npos) << c.target << c.category;
    }
    EXPECT_NE(List({2}).find(R"("block_push":100)"), std::string::npos);
}

TEST_F(ConversationStoreTest, UnreadCountsByConversationCategoryAndTotal) {
    Receive("u1", 1, "u1", "a", 1);
    Receive("u1", 1, "u1", "b", 2);
    Receive("g1", 3, "x", "c", 3);
    Receive("cs", 5, "cs", "d", 4);
    Receive("room", 4, "x", "e", 5);
    EXPECT_EQ(store_->GetUnreadCount("u1", 1), 2);
    // The total counts 2 from u1 and 1 from g1. The category count for {1, 5} counts u1's 2 and
    // cs's 1, and no categories counts 0.
    EXPECT_EQ(store_->GetTotalUnreadCount(), 3);  // customer service and chat rooms left out
    EXPECT_EQ(store_->GetCateUnreadCount({1, 5}), 3);
    EXPECT_EQ(store_->GetCateUnreadCount({}), 0);
}

// A store grows for years: listing the conversations and counting the unread
// messages read the unread rows through TKI_MESSAGE_UNREAD and each
// conversation's last message through an index, never every message.
TEST_F(ConversationStoreTest, ListingAndUnreadCountsReadNoReadMessage) {
    Receive("u1", 1, "u1", "a", 1);
    Receive("u1", 1, "u1", "b", 2, 1);
    RawDb raw(Path());
    struct Case {
        const char* name;
        std::string sql;
    };
    // Each statement must have a plan, no step may read every message, and TKI_MESSAGE_UNREAD must
    // be named either before a space or at the end of a step.
    for (const Case& c :
         {Case{"list", tksdk::detail::ConversationListSql(3)}, Case{"one", tksdk::detail::OneConversationSql()},
          Case{"total unread", tksdk::detail::kTotalUnreadSql}}) {
        std::vector<std::string> plan = PlanOf(raw, c.sql);
        ASSERT_FALSE(plan.empty()) << c.name;
        for (const std::string& step : plan) EXPECT_FALSE(ScansMessages(step)) << c.name << ": " << Joined(plan);
        const std::string all = Joined(plan);
        EXPECT_TRUE(all.find("INDEX TKI_MESSAGE_UNREAD ") != std::string::npos ||
                    all.find("INDEX TKI_MESSAGE_UNREAD\n") != std::string::npos)
            << c.name << ": " << all;
    }
}

// An open chat marks its conversation read whenever it shows a message:
// both statements find the rows they change through a partial index of those
// rows, never every message of the conversation.
TEST_F(ConversationStoreTest, MarkingAConversationReadVisitsOnlyItsUnreadRows) {
    Receive("u1", 1, "u1", "a", 1);
    RawDb raw(Path());
    struct Case {
        const char* sql;
        const char* index;
    };
    for (const Case& c : {Case{tksdk::detail::kMarkCountedReadSql, "TKI_MESSAGE_UNREAD"},
                          Case{tksdk::detail::kMarkNotReadReadSql, "TKI_MESSAGE_NOT_READ"}}) {
        // "USING INDEX name (" means the index is searched with a constraint, not walked whole.
        const std::string all = Joined(PlanOf(raw, c.sql));
        EXPECT_NE(all.find(std::string("USING INDEX ") + c.index + " ("), std::string::npos) << c.sql << ": " << all;
    }
}

// Every opening fails the messages still sending and stops counting the
// messages of removed conversations: a parent's store keeps years of
// messages, so both go through partial indexes of the rows they change.
TEST_F(ConversationStoreTest, TheOpeningVisitsOnlyTheRowsItChanges) {
    Receive("u1", 1, "u1", "a", 1);
    RawDb raw(Path());
    struct Case {
        const char* sql;
        const char* index;
    };
    for (const Case& c : {Case{tksdk::detail::kFailSendingSql, "TKI_MESSAGE_SENDING"},
                          Case{tksdk::detail::kUncountOrphansSql, "TKI_MESSAGE_UNREAD"}}) {
        const std::vector<std::string> plan = PlanOf(raw, c.sql);
        for (const std::string& step : plan) EXPECT_FALSE(ScansMessages(step)) << c.sql << ": " << Joined(plan);
        EXPECT_NE(Joined(plan).find(std::string("INDEX ") + c.index), std::string::npos)
            << c.sql << ": " << Joined(plan);
    }
}

TEST_F(ConversationStoreTest, ClearUnreadMarksEveryUnreadMessageRead) {
    int64_t a = Receive("u1", 1, "u1", "a", 1);
    int64_t b = Receive("u1", 1, "u1", "b", 2);
    Receive("u1", 1, "u1", "c", 3);
    Receive("u2", 1, "u2", "d", 4);
    // read_status 1 still counts as unread and 2 also counts, so u1 starts at 3. Clearing sets
    // only the third message to 1, and b keeps 2.
    ASSERT_TRUE(store_->SetReadStatus(a, 1));  // read, still counted
    ASSERT_TRUE(store_->SetReadStatus(b, 2));  // listened to
    ASSERT_EQ(store_->GetUnreadCount("u1", 1), 3);
    ASSERT_TRUE(store_->ClearUnread("u1", 1));
    EXPECT_EQ(store_->GetUnreadCount("u1", 1), 0);
    EXPECT_EQ(store_->GetUnreadCount("u2", 1), 1);
    RawDb raw(Path());
    EXPECT_EQ(raw.Column("SELECT read_status FROM TKT_MESSAGE WHERE target_id='u1' ORDER BY id"),
              (std::vector<std::string>{"1", "2", "1"}));
}

TEST_F(ConversationStoreTest, RemoveKeepsMessagesAndStopsCountingThem) {
    int64_t listened = Receive("u1", 1, "u1", "a", 1);
    Receive("u1", 1, "u1", "b", 2);
    ASSERT_TRUE(store_->SetReadStatus(listened, 2));
    ASSERT_TRUE(store_->RemoveConversation("u1", 1));
    RawDb raw(Path());
    // Both rows are kept with their read_status, and each now has extra_column1 1. No unread
    // message is counted and the list is empty.
    EXPECT_EQ(raw.Column("SELECT read_status||'/'||extra_column1 FROM TKT_MESSAGE ORDER BY id"),
              (std::vector<std::string>{"2/1", "1/1"}));
    EXPECT_EQ(store_->GetTotalUnreadCount(), 0);
    EXPECT_EQ(List({1}), R"({"result":[]})");
    Receive("u1", 1, "u1", "c", 3);  // a new message brings the conversation back
    // Only the new message is counted when the conversation comes back.
    EXPECT_NE(List({1}).find(R"("unread_count":1)"), std::string::npos);
}

TEST_F(ConversationStoreTest, DraftsTitlesAndClearing) {
    Receive("u1", 1, "u1", "a", 1);
    Receive("g1", 3, "x", "b", 2);
    CTextBuffer draft;
    EXPECT_TRUE(store_->GetTextMessageDraft("u1", 1, draft));
    EXPECT_EQ(draft.Text(), "");
    ASSERT_TRUE(store_->SetTextMessageDraft("u1", 1, std::string("half a sentence")));
    EXPECT_TRUE(store_->GetTextMessageDraft("u1", 1, draft));
    EXPECT_EQ(draft.Text(), "half a sentence");
    // Saving a draft for a missing conversation reports success but creates nothing, so reading it
    // fails.
    EXPECT_TRUE(store_->SetTextMessageDraft("missing", 1, std::string("x")));
    EXPECT_FALSE(store_->GetTextMessageDraft("missing", 1, draft));  // not created

    // Setting a title creates the missing category-2 conversation.
    ASSERT_TRUE(store_->SetConversationTitle("new", 2, std::string("Trip")));
    EXPECT_NE(One("new", 2).find(R"("conversation_title":"Trip")"), std::string::npos);

    EXPECT_FALSE(store_->ClearConversations({}));
    // Clearing categories 3 and 2 deletes their conversations and g1's message. u1 and its message
    // stay.
    ASSERT_TRUE(store_->ClearConversations({3, 2}));
    RawDb raw(Path());
    EXPECT_EQ(raw.Column("SELECT target_id FROM TKT_CONVERSATION"), (std::vector<std::string>{"u1"}));
    EXPECT_EQ(raw.Column("SELECT target_id FROM TKT_MESSAGE"), (std::vector<std::string>{"u1"}));
}

TEST_F(ConversationStoreTest, HostileIdsAreValuesNotSql) {
    const std::string evil = "x') OR 1=1; DROP TABLE TKT_USER; --";
    CUserRecord user{evil, "Mallory", "", 0};
    ASSERT_TRUE(store_->SaveUserInfo(evil, user));
    Receive(evil, 1, evil, "hi", 1);
    Receive("u1", 1, "u1", "hello", 2);
    std::string list = List({1});
    EXPECT_NE(list.find(R"("sender_user_name":"Mallory")"), std::string::npos);
    RawDb raw(Path());
    // The quoted id is stored as plain data: TKT_USER still exists and holds the one saved user.
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_USER"), 1);
}

}  // namespace
}  // namespace storetest
