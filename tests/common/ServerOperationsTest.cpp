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

// Money goes out as the number the server's decimal text says, never through
// single precision; a nullable text goes out as null when empty; sixteen
// fields fit one operation.
struct PAY {
    static constexpr ServerOperation operation{"PAY", SuccessRule::ReturnCode};
    Decimal<"amount"> amount;
    NullableText<"orderDesc"> orderDesc;
    Text<"f3"> f3;
    Text<"f4"> f4;
    Text<"f5"> f5;
    Text<"f6"> f6;
    Text<"f7"> f7;
    Text<"f8"> f8;
    Text<"f9"> f9;
    Text<"f10"> f10;
    Text<"f11"> f11;
    Text<"f12"> f12;
    Text<"f13"> f13;
    Text<"f14"> f14;
    Text<"f15"> f15;
    Text<"f16"> f16;
};

TEST(ServerOperationTest, DecimalAndNullableFieldsAndSixteenFields) {
    struct Case {
        FieldValue amount;
        FieldValue desc;
        const char* start;
    };
    const Case cases[] = {
        {"19.90", "", R"({"requestType":"PAY","amount":19.9,"orderDesc":null,)"},
        {"0.10", "快递", R"({"requestType":"PAY","amount":0.1,"orderDesc":"快递",)"},
        {"1234567.89", std::string(), R"({"requestType":"PAY","amount":1234567.89,"orderDesc":null,)"},
        {std::int64_t{5}, "x", R"({"requestType":"PAY","amount":5,"orderDesc":"x",)"},
        {"300.00", "x", R"({"requestType":"PAY","amount":300,"orderDesc":"x",)"},
        {"abc", "", R"({"requestType":"PAY","amount":"abc","orderDesc":null,)"},
    };
    for (const auto& c : cases) {
        PAY pay{.amount = c.amount,
                .orderDesc = c.desc,
                .f3 = "3",
                .f4 = "4",
                .f5 = "5",
                .f6 = "6",
                .f7 = "7",
                .f8 = "8",
                .f9 = "9",
                .f10 = "10",
                .f11 = "11",
                .f12 = "12",
                .f13 = "13",
                .f14 = "14",
                .f15 = "15",
                .f16 = "16"};
        std::string text = packetOf(pay);
        EXPECT_EQ(text.substr(0, std::string(c.start).size()), c.start) << text;
        EXPECT_NE(text.find(R"("f16":"16"})"), std::string::npos) << text;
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
        bool decoded;  // the RESULT read
        const char* message;
    };
    const Case cases[] = {
        {R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":{"parent":{"parentCode":"PN1"}}})", true, true,
         "操作成功"},
        {R"({"RETURN_CODE":"00","RETURN_MSG":"密码错误"})", false, false, "密码错误"},
        {R"({"RETURN_CODE":"01","RETURN_MSG":"密码错误"})", false, false, "密码错误"},
        {R"("not an object")", false, false, ""},
        // A success that names no parent would sign in as an empty account.
        {R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":{"parent":null,"students":[]}})", false, true,
         "登录失败"},
        {R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":{"parent":{"parentName":"x"}}})", false, true,
         "登录失败"},
        {R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":null})", false, true, "登录失败"},
    };
    for (const auto& c : cases) {
        std::shared_ptr<LogInResult> login;
        const ServerReply reply = judgedParentLogin(Json::parse(c.reply), &login);
        EXPECT_EQ(reply.succeeded(), c.signedIn) << c.reply;
        EXPECT_EQ(reply.message, c.message) << c.reply;
        ASSERT_TRUE(login);
        EXPECT_EQ(login->result != nullptr, c.decoded) << c.reply;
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
