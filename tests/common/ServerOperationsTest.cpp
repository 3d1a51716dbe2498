// The operation declarations: what a request's JSON text holds for each kind
// of field, how replies are judged (the login by its one rule), and that the
// one JSON writer never throws on bytes that are not UTF-8. That a swapped,
// missing, extra or misnamed value does not compile is shown by the
// operation_misuse_* tests (OperationMisuse.cpp).
#include "common/ServerOperations.h"

#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "common/ServerRequests.h"

#include <gtest/gtest.h>

#include "platform/Json.h"

namespace {

using platform::Json;

// An operation of each field kind, declared as the features declare theirs.
struct LIST {
    static constexpr ServerOperation operation{"LIST", SuccessRule::ReturnCode};
    Text<"code"> code;
    Number<"count"> count;
    PageNumber<"pageNumber"> pageNumber;
};

TEST(ServerOperationTest, FieldsGoOutInOrderAsTheirKindSays) {
    struct Case {
        LIST values;
        const char* json;
    };
    const Case cases[] = {
        {{.code = "C1", .count = 3, .pageNumber = 1},
         R"({"requestType":"LIST","code":"C1","count":3,"pageNumber":"1"})"},
        {{.code = "C1", .count = "3", .pageNumber = 2},
         R"({"requestType":"LIST","code":"C1","count":3,"pageNumber":2})"},
        // A number in a text field is its decimal text; text that is not a
        // whole number stays text.
        {{.code = 42, .count = "3a", .pageNumber = "7"},
         R"({"requestType":"LIST","code":"42","count":"3a","pageNumber":7})"},
        // A value left out on purpose goes out as the empty text, in its place.
        {{.code = absent, .count = absent, .pageNumber = absent},
         R"({"requestType":"LIST","code":"","count":"","pageNumber":""})"},
        // A page value as a paged list keeps it.
        {{.code = "C1", .count = 0, .pageNumber = ServerRequests::page(Json("1"))},
         R"({"requestType":"LIST","code":"C1","count":0,"pageNumber":"1"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(packetOf(c.values), c.json);
        EXPECT_EQ(platform::toJsonText(requestOf(c.values)), c.json);
    }
}

TEST(ServerOperationTest, TheDeclaredRuleJudgesTheReply) {
    const Json done = Json::parse(R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功"})");
    const Json codeOnly = Json::parse(R"({"RETURN_CODE":"00","RETURN_MSG":"密码错误"})");
    const Json messageOnly = Json::parse(R"({"RETURN_CODE":"01","RETURN_MSG":"操作成功"})");
    const Json notJson;  // a body that was not JSON reaches the caller as null
    const ServerOperation& byCode = op::CHECKVERSION::operation;
    const ServerOperation& byMessage = op::GETTEACHERCONTACT::operation;
    EXPECT_TRUE(byCode.succeeded(done));
    EXPECT_TRUE(byCode.succeeded(codeOnly));
    EXPECT_FALSE(byCode.succeeded(messageOnly));
    EXPECT_FALSE(byCode.succeeded(notJson));
    EXPECT_TRUE(byMessage.succeeded(messageOnly));
    EXPECT_FALSE(byMessage.succeeded(codeOnly));
    EXPECT_FALSE(byMessage.succeeded(notJson));
    EXPECT_TRUE(op::UPDATECLIENT::operation.succeeded(notJson));

    // What a sender gets: the outcome and the server's message.
    EXPECT_TRUE(ServerRequests::judged(byCode, done).succeeded());
    const ServerReply refusal = ServerRequests::judged(byCode, messageOnly);
    EXPECT_TRUE(refusal.refused());
    EXPECT_EQ(refusal.message, "操作成功");
}

// One rule judges every login: the message, which is also what decodes the
// parent; the code alone does not sign in.
TEST(ServerOperationTest, OneRuleJudgesTheLogin) {
    struct Case {
        const char* reply;
        bool signedIn;
    };
    const Case cases[] = {
        {R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":{"parent":{"parentCode":"PN1"}}})", true},
        {R"({"RETURN_CODE":"00","RETURN_MSG":"密码错误"})", false},
        {R"({"RETURN_CODE":"01","RETURN_MSG":"密码错误"})", false},
        {R"("not an object")", false},
    };
    for (const auto& c : cases) {
        std::shared_ptr<LogInResult> login;
        const ServerReply reply = judgedParentLogin(Json::parse(c.reply), &login);
        EXPECT_EQ(reply.succeeded(), c.signedIn) << c.reply;
        ASSERT_TRUE(login);
        EXPECT_EQ(login->result != nullptr, c.signedIn) << c.reply;
    }
}

TEST(ServerOperationTest, BytesThatAreNotUtf8AreReplacedNotThrown) {
    std::string packet;
    ASSERT_NO_THROW(packet = packetOf(op::PARENTLOGIN{
                        .mobilePhone = "138\xff", .loginPwd = "D", .clientType = "IOS", .versionCode = "23"}));
    EXPECT_EQ(packet,
              "{\"requestType\":\"PARENTLOGIN\",\"mobilePhone\":\"138\xEF\xBF\xBD\",\"loginPwd\":\"D\","
              "\"clientType\":\"IOS\",\"versionCode\":\"23\"}");
    Json nested = Json::object();
    nested["a"] = std::string("\xc3");
    EXPECT_EQ(platform::toJsonText(nested, 1), "{\n \"a\": \"\xEF\xBF\xBD\"\n}");
}

}  // namespace
