// The class circle page and the leave replies.
#include <gtest/gtest.h>

#include "classlife/ClassFieldInfo.h"
#include "classlife/Leave.h"

using platform::Json;

namespace {

// Whether a page is read depends on RETURN_MSG equalling the success text. A "00" code with any
// other message reads no result, and the success text with no RETURN_CODE still builds one.
TEST(ClassReplyModelsTest, AClassCirclePageIsReadOnlyOnItsSuccessMessage) {
    // The "junk" string between the two posts is not an object and is skipped, so two posts remain
    // and P2 lands at index 1.
    const char* posts = R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":{"pageSize":10,"pageNumber":"2",
        "totalRow":12,"totalPage":2,"classPost":[{"classPostCode":"P1","content":"a"},"junk",
        {"classPostCode":"P2","showImages":"a.jpg,b.jpg"}]}})";
    auto info = ClassFieldInfo::classFieldInfoWithDict(Json::parse(posts));
    EXPECT_EQ(info->returnCode, "00");
    ASSERT_NE(info->result, nullptr);
    // pageSize and pageNumber stay raw Json, so the number 10 stays a number and the text "2"
    // stays text.
    EXPECT_EQ(info->result->pageSize, Json(10));
    EXPECT_EQ(info->result->pageNumber, Json("2"));
    ASSERT_EQ(info->result->classFields.size(), 2u);
    EXPECT_EQ(info->result->classFields[1]->classPostCode, "P2");
    // showImages is split on commas: "a.jpg,b.jpg" gives two entries.
    EXPECT_EQ(info->result->classFields[1]->showImages->size(), 2u);

    // "00" with another message reads no result; neither does a missing list.
    auto other = ClassFieldInfo::classFieldInfoWithDict(
        Json::parse(R"({"RETURN_CODE":"00","RETURN_MSG":"ok","RESULT":{"classPost":[{}]}})"));
    EXPECT_EQ(other->result, nullptr);
    // RESULT is the number 7 here, yet a result is built. It has an empty post list and null page
    // fields, because the success message alone decides.
    auto bare = ClassFieldInfo::classFieldInfoWithDict(Json::parse(R"({"RETURN_MSG":"操作成功","RESULT":7})"));
    ASSERT_NE(bare->result, nullptr);
    EXPECT_TRUE(bare->result->classFields.empty());
    EXPECT_TRUE(bare->result->pageSize.is_null());
    // A reply that is not an object reads no result at all.
    EXPECT_EQ(ClassFieldInfo::classFieldInfoWithDict(Json("text"))->result, nullptr);
}

TEST(ClassReplyModelsTest, LeaveRepliesKeepTheServersTextsAndTolerateMissingValues) {
    auto list = LeaveResult::leaveResultWithDict(Json::parse(R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功",
        "RESULT":{"list":[{"startDate":"2026-12-01","endDate":"2026-12-02","state":"Y","leaveCode":"L1"},
        {"state":null}]}})"));
    // leaves is an optional that is set only when the reply's code is "00" and RESULT.list is an
    // array. A null state inside an entry reads as empty text.
    ASSERT_TRUE(list->leaves.has_value());
    ASSERT_EQ(list->leaves->size(), 2u);
    EXPECT_EQ((*list->leaves)[0]->leaveCode, "L1");
    EXPECT_EQ((*list->leaves)[1]->state, "");

    // The four replies that give no list are a missing list, a list that is an object, a non-"00"
    // code, and a top-level array.
    for (const char* reply : {R"({"RETURN_CODE":"00","RESULT":{}})", R"({"RETURN_CODE":"00","RESULT":{"list":{}}})",
                              R"({"RETURN_CODE":"01","RESULT":{"list":[{}]}})", "[]"}) {
        SCOPED_TRACE(reply);
        EXPECT_FALSE(LeaveResult::leaveResultWithDict(Json::parse(reply))->leaves.has_value());
    }

    auto detail = LeaveContentResult::leaveContentResultWithDict(Json::parse(R"({"RETURN_CODE":"00",
        "RESULT":{"startDate":"2026-12-01","endDate":"2026-12-01","note":"发烧","tchName":"王老师","state":"Y",
        "ratifyDate":"2026-12-01 09:00:00","tch_code":"T1","tch_photo":"t.jpg"}})"));
    // With code "00" the detail is read from RESULT itself, and absent keys such as message become
    // empty texts.
    ASSERT_NE(detail->content, nullptr);
    EXPECT_EQ(detail->content->note, "发烧");
    EXPECT_EQ(detail->content->message, "");  // missing: empty
    EXPECT_EQ(detail->content->tch_photo, "t.jpg");
    EXPECT_EQ(
        LeaveContentResult::leaveContentResultWithDict(Json::parse(R"({"RETURN_CODE":"99","RESULT":{}})"))->content,
        nullptr);

    // leaveStateText maps the three state letters to their display texts, and any other letter
    // gives empty text.
    EXPECT_EQ(leaveStateText("I"), "待批假");
    EXPECT_EQ(leaveStateText("Y"), "已准假");
    EXPECT_EQ(leaveStateText("N"), "未准假");
    EXPECT_EQ(leaveStateText("X"), "");
}

}  // namespace
