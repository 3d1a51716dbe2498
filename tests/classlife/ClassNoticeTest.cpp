#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/ClassNotice.h"
#include "platform/Json.h"

using platform::Json;

namespace {

// Every key landing in its own field, through the cache too, is shown in
// tests/common/ZorvoDBClientTest.cpp for every cached model.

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
