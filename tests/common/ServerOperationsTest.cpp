// The operation declarations: what a request's JSON text holds for each kind
// of field, how replies are judged, and that the one JSON writer never
// throws on bytes that are not UTF-8.
#include "common/ServerOperations.h"

#include <gtest/gtest.h>

#include "platform/Json.h"

namespace {

using platform::Json;

TEST(ServerOperationTest, FieldsGoOutInOrderAsTheirKindSays) {
    const ServerOperation list{"LIST",
                               {{"code"}, {"count", FieldKind::Number}, {"pageNumber", FieldKind::PageNumber}},
                               SuccessRule::ReturnCode};
    struct Case {
        std::initializer_list<FieldValue> values;
        const char* json;
    };
    const Case cases[] = {
        {{"C1", std::int64_t{3}, std::int64_t{1}}, R"({"requestType":"LIST","code":"C1","count":3,"pageNumber":"1"})"},
        {{"C1", "3", std::int64_t{2}}, R"({"requestType":"LIST","code":"C1","count":3,"pageNumber":2})"},
        // A number in a text field is its decimal text; text that is not a
        // whole number stays text.
        {{std::int64_t{42}, "3a", "7"}, R"({"requestType":"LIST","code":"42","count":"3a","pageNumber":7})"},
        // Values the caller does not have go out as the empty text.
        {{"C1"}, R"({"requestType":"LIST","code":"C1","count":"","pageNumber":""})"},
        {{"C1", "", "", "extra"}, R"({"requestType":"LIST","code":"C1","count":"","pageNumber":""})"},
    };
    for (const auto& c : cases) EXPECT_EQ(list.packet(c.values), c.json);
}

TEST(ServerOperationTest, TheDeclaredRuleJudgesTheReply) {
    const Json done = Json::parse(R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功"})");
    const Json codeOnly = Json::parse(R"({"RETURN_CODE":"00","RETURN_MSG":"密码错误"})");
    const Json messageOnly = Json::parse(R"({"RETURN_CODE":"01","RETURN_MSG":"操作成功"})");
    const Json notJson;  // a body that was not JSON reaches the caller as null
    EXPECT_TRUE(op::CHECKVERIFYCODE.succeeded(done));
    EXPECT_TRUE(op::CHECKVERIFYCODE.succeeded(codeOnly));
    EXPECT_FALSE(op::CHECKVERIFYCODE.succeeded(messageOnly));
    EXPECT_FALSE(op::CHECKVERIFYCODE.succeeded(notJson));
    EXPECT_TRUE(op::PARENTLOGIN.succeeded(messageOnly));
    EXPECT_FALSE(op::PARENTLOGIN.succeeded(codeOnly));
    EXPECT_FALSE(op::PARENTLOGIN.succeeded(notJson));
    EXPECT_TRUE(op::UPDATECLIENT.succeeded(notJson));
}

TEST(ServerOperationTest, BytesThatAreNotUtf8AreReplacedNotThrown) {
    std::string packet;
    ASSERT_NO_THROW(packet = op::PARENTLOGIN.packet({"138\xff", "D", "IOS", "23"}));
    EXPECT_EQ(packet,
              "{\"requestType\":\"PARENTLOGIN\",\"mobilePhone\":\"138\xEF\xBF\xBD\",\"loginPwd\":\"D\","
              "\"clientType\":\"IOS\",\"versionCode\":\"23\"}");
    Json nested = Json::object();
    nested["a"] = std::string("\xc3");
    EXPECT_EQ(platform::toJsonText(nested, 1), "{\n \"a\": \"\xEF\xBF\xBD\"\n}");
}

}  // namespace
