/*
 * Checks how messaging records are built, both from JSON rows as the store writes them and from
 * constructor calls: messages, conversations, users, groups and discussions, plus the main-user
 * singleton. Message content is found by looking up the row's object_name in the shared mapper, so
 * the fixture registers "TK:TxtMsg" before each test. The platform fixture supplies the manual
 * clock that fixes outgoing send times.
 */
#include <gtest/gtest.h>

#include "messaging/lib/TKConversation.h"
#include "messaging/lib/TKDiscussion.h"
#include "messaging/lib/TKGroup.h"
#include "messaging/lib/TKMessage.h"
#include "messaging/lib/TKMessageMapper.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKUserInfo.h"
#include "platform/Json.h"
#include "support/PlatformFixture.h"

namespace {

class RecordsTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Without this registration, rows naming "TK:TxtMsg" would produce no content.
        TKMessageMapper::sharedMapper().registerMessageType(TKTextMessage::contentClass(), "TK:TxtMsg");
    }
};

// One message row as the store writes it.
platform::Json storedMessage() {
    // The id 4294967301 is 2^32 + 5, so the message id check shows that ids above 32 bits survive.
    return platform::Json::parse(R"({"id":4294967301,"conversation_category":3,"target_id":"g1",
        "sender_user_id":"u2","message_direction":true,"read_status":1,"send_status":30,
        "receive_time":1700000000123,"send_time":1699999999000,"object_name":"TK:TxtMsg",
        "content":"{\"content\":\"hello\",\"extra\":\"e\"}","push":"p","extra":"row extra"})");
}

}  // namespace

TEST_F(RecordsTest, MessageFromAStoredRow) {
    auto m = TKMessage::messageWithJSON(storedMessage());
    EXPECT_EQ(m->messageId, 4294967301);
    EXPECT_EQ(m->conversationType, 3u);
    EXPECT_EQ(m->targetId, "g1");
    EXPECT_EQ(m->senderUserId, "u2");
    // A stored direction of true becomes 2; false or a missing value gives 1, as the next test
    // shows.
    EXPECT_EQ(m->messageDirection, 2u);
    EXPECT_EQ(m->receivedStatus, 1u);
    EXPECT_EQ(m->sentStatus, 30u);
    EXPECT_EQ(m->receivedTime, 1700000000123);
    EXPECT_EQ(m->sentTime, 1699999999000);
    EXPECT_EQ(m->objectName, "TK:TxtMsg");
    EXPECT_EQ(m->extra, "row extra");
    auto text = std::dynamic_pointer_cast<TKTextMessage>(m->content);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->content, "hello");
    EXPECT_EQ(text->extra, "e");
    // The row's "push" value is not copied into the text content's pushContent.
    EXPECT_FALSE(text->pushContent);
}

TEST_F(RecordsTest, MessageDirectionsAndContentsOfOddRows) {
    struct Case {
        const char* json;
        std::uint64_t direction;
        bool hasContent;
    } cases[] = {
        {R"({"message_direction":false,"object_name":"TK:TxtMsg","content":"{}"})", 1, true},
        {R"({"object_name":"TK:TxtMsg"})", 1, true},
        {R"({"message_direction":true,"object_name":"TK:Unknown","content":"{}"})", 2, false},
        {R"({"message_direction":1,"object_name":"TK:TxtMsg","content":""})", 2, true},
        {R"({})", 1, false},
    };
    for (const auto& c : cases) {
        auto m = TKMessage::messageWithJSON(platform::Json::parse(c.json));
        EXPECT_EQ(m->messageDirection, c.direction) << c.json;
        EXPECT_EQ(m->content != nullptr, c.hasContent) << c.json;
    }
    // An unregistered name is kept so the caller can tell it from an empty one.
    EXPECT_EQ(TKMessage::messageWithJSON(platform::Json::parse(cases[2].json))->objectName, "TK:Unknown");
    // A content text that is not JSON leaves the content's fields empty.
    auto empty = TKMessage::messageWithJSON(platform::Json::parse(cases[3].json));
    // An empty content text still builds a TKTextMessage, but its content field stays empty.
    EXPECT_FALSE(std::dynamic_pointer_cast<TKTextMessage>(empty->content)->content);
    // Wrongly typed values do not throw.
    auto odd = TKMessage::messageWithJSON(
        platform::Json::parse(R"({"id":"12","target_id":5,"send_time":null,"content":7,"object_name":"TK:TxtMsg"})"));
    // The string "12" is read as the number 12, the number 5 as the string "5", and null as 0.
    EXPECT_EQ(odd->messageId, 12);
    EXPECT_EQ(odd->targetId, "5");
    EXPECT_EQ(odd->sentTime, 0);
}

TEST_F(RecordsTest, ConversationFromAStoredRow) {
    auto json = platform::Json::parse(R"({"conversation_category":1,"target_id":"u2","conversation_title":"Mia",
        "unread_count":4,"is_top":1,"read_status":0,"send_status":30,"receive_time":1700000000500,
        "send_time":1700000000400,"draft_message":"draft","object_name":"TK:TxtMsg","sender_user_id":"u2",
        "last_message_id":17,"content":"{\"content\":\"hey\"}","push":"","block_push":0,"group_status":0})");
    auto c = TKConversation::conversationWithProperties(json);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->conversationType, 1u);
    EXPECT_EQ(c->targetId, "u2");
    EXPECT_EQ(c->conversationTitle, "Mia");
    EXPECT_EQ(c->unreadMessageCount, 4);
    EXPECT_TRUE(c->isTop);
    EXPECT_EQ(c->sentStatus, 30u);
    EXPECT_EQ(c->receivedTime, 1700000000500);
    EXPECT_EQ(c->sentTime, 1700000000400);
    EXPECT_EQ(c->draft, "draft");
    EXPECT_EQ(c->senderUserId, "u2");
    // The id of the conversation's last message comes from last_message_id.
    EXPECT_EQ(c->lastestMessageId, 17);
    // The row has no sender name, so the field stays empty.
    EXPECT_TRUE(c->senderUserName.empty());
    EXPECT_EQ(std::dynamic_pointer_cast<TKTextMessage>(c->lastestMessage)->content, "hey");
    // jsonDict keeps the whole row, including keys such as block_push that have no field of their
    // own.
    EXPECT_EQ(c->jsonDict, json);
    EXPECT_TRUE(platform::jHas(c->jsonDict, "block_push"));

    auto none = TKConversation::conversationWithProperties(
        platform::Json::parse(R"({"target_id":"u3","last_message_id":-1,"object_name":"","content":""})"));
    // An id of -1 is kept as given, and an empty object_name and body give no last message.
    EXPECT_EQ(none->lastestMessageId, -1);
    EXPECT_FALSE(none->lastestMessage);
    // Null JSON gives no conversation at all.
    EXPECT_FALSE(TKConversation::conversationWithProperties(nullptr));
}

TEST_F(RecordsTest, OutgoingMessageTakesItsNameAndTheTimeNow) {
    // 1700000123.75 s becomes 1700000123000 ms: whole seconds are used and the .75 is dropped
    // instead of giving ...750.
    clock_->set(1700000123.75);
    auto m = TKMessage::initWithType(1, "u9", 1, 55, TKTextMessage::messageWithContent("hi"));
    EXPECT_EQ(m->objectName, "TK:TxtMsg");
    EXPECT_EQ(m->sentTime, 1700000123000);
    EXPECT_EQ(m->messageId, 55);
    EXPECT_EQ(m->targetId, "u9");
    EXPECT_EQ(m->messageDirection, 1u);
    EXPECT_EQ(m->sentStatus, 0u);

    // A content whose class is not registered has no object name.
    auto unnamed = TKMessage::initWithType(1, "u9", 1, 0, std::make_shared<TKMessageContent>());
    // A plain TKMessageContent has no registered class, so the message gets no object name.
    EXPECT_TRUE(unnamed->objectName.empty());
}

TEST_F(RecordsTest, UserGroupAndDiscussionRecords) {
    auto user = TKUserInfo::initWithUserId("42", std::nullopt, std::nullopt);
    // With no stored name, name() falls back to a fixed prefix followed by the user id, while
    // storedName stays empty.
    EXPECT_EQ(user->name(), "用户42");
    EXPECT_FALSE(user->storedName());
    user->setName("Ann");
    EXPECT_EQ(user->name(), "Ann");

    auto group = TKGroup::initWithGroupId("c1", "Class 1", "http://p/1.png");
    EXPECT_EQ(group->groupName, "Class 1");

    auto discussion = TKDiscussion::initWithDiscussionId("d1", "Trip", "u1", 2, {"u1", "u2"}, 1, 0);
    EXPECT_EQ(discussion->memberIdList.size(), 2u);
    EXPECT_EQ(discussion->inviteStatus, 1);

    // The main user starts empty and is reset to null at the end, so later tests in the process
    // also start with none.
    EXPECT_FALSE(TKUserManager::shareMainUser().mainUser());
    TKUserManager::shareMainUser().setMainUser(user);
    EXPECT_EQ(TKUserManager::shareMainUser().mainUser(), user);
    TKUserManager::shareMainUser().setMainUser(nullptr);
}
