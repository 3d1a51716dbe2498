#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/ClassNotice.h"

using platform::Json;

namespace {

TEST(ClassNoticeTest, ReadsEveryKeyOfTheNoticeList) {
    auto n = ClassNotice::classNoticeWithDict(Json::parse(R"({
        "content": "明天春游", "createTime": "2015-04-01 08:30:00", "noticeId": 1042, "title": "春游通知",
        "tchCode": "T7", "noticeCode": "CN88", "classCode": "C3", "type": "P", "isvalid": "Y",
        "authorName": "王老师", "objCode": "PRJ5"})"));
    EXPECT_EQ(n->content, "明天春游");
    EXPECT_EQ(n->createTime, "2015-04-01 08:30:00");
    EXPECT_EQ(n->noticeId, 1042);
    EXPECT_EQ(n->title, "春游通知");
    EXPECT_EQ(n->tchCode, "T7");
    EXPECT_EQ(n->noticeCode, "CN88");
    EXPECT_EQ(n->classCode, "C3");
    EXPECT_EQ(n->type, "P");
    EXPECT_EQ(n->isvalid, "Y");
    EXPECT_EQ(n->authorName, "王老师");
    EXPECT_EQ(n->objCode, "PRJ5");
}

TEST(ClassNoticeTest, NoticeIdTakesNumbersAndNumericTextOnly) {
    struct Case {
        const char* json;
        std::int64_t noticeId;
    } cases[] = {
        {R"({"noticeId": 42})", 42},
        {R"({"noticeId": "42"})", 42},
        {R"({"noticeId": 9007199254740993})", 9007199254740993},
        {R"({"noticeId": -7})", -7},
        {R"({"noticeId": "abc"})", 0},
        {R"({"noticeId": null})", 0},
        {R"({"noticeId": {}})", 0},
        {R"({})", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassNotice::classNoticeWithDict(Json::parse(c.json))->noticeId, c.noticeId) << c.json;
    }
}

TEST(ClassNoticeTest, MissingOrOddTextsReadAsTextOrEmpty) {
    auto n = ClassNotice::classNoticeWithDict(
        Json::parse(R"({"title": null, "classCode": 31, "content": ["x"], "type": "W"})"));
    EXPECT_EQ(n->title, "");
    EXPECT_EQ(n->classCode, "31");
    EXPECT_EQ(n->content, "");
    EXPECT_EQ(n->type, "W");
    EXPECT_EQ(n->noticeCode, "");
    // Not an object at all: an empty notice, no exception.
    auto none = ClassNotice::classNoticeWithDict(Json::parse(R"([1, 2])"));
    EXPECT_EQ(none->noticeId, 0);
    EXPECT_EQ(none->authorName, "");
}

}  // namespace
