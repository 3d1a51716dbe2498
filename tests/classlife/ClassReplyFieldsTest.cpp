// The round trip of the class-life reply models with a field table: a
// record as the server sends it in, the model's fields out
// (support/FieldRoundTrip.h). A post's pictures and packed comments are
// read beside its table.
#include <gtest/gtest.h>

#include "classlife/ClassField.h"
#include "classlife/ClassFieldInfo.h"
#include "classlife/EducationalLog.h"
#include "classlife/Leave.h"
#include "classlife/TimeCardResult.h"
#include "platform/Json.h"
#include "support/FieldRoundTrip.h"

using platform::Json;
using testsupport::expectRoundTrip;

namespace {

// Each entry pairs a label with a lambda that runs one model's round trip; checkEachModel receives
// them all in one list.
TEST(ClassReplyFieldsTest, EachRecordGoesInAndItsFieldsComeOut) {
    testsupport::checkEachModel({
        {"ClassField",
         [] {
             // The post record mixes numbers (classPostId, zan) with texts. The third argument
             // names showImages and postComment as the keys kept out of the plain field-by-field
             // comparison.
             expectRoundTrip<ClassField>(Json::parse(R"({
                 "content": "今天的手工课", "createTime": "2015-03-01 08:05:09", "authorType": "T",
                 "classPostId": 57, "zan": 3, "classCode": "C1", "classPostCode": "CP1", "authorCode": "T1",
                 "isvalid": "Y", "authorName": "张老师", "headPhoto": "upload/t1.jpg",
                 "showImages": "upload/1.jpg,upload/2.jpg", "postComment": ""})"),
                                         ClassField::classFieldWithDict, {"showImages", "postComment"});
         }},
        {"EducationalLog",
         [] {
             // The key is spelled "shcoolCode" as the record carries it, and this model's factory
             // is EducationalLogWithDict, with a capital E, unlike the others.
             expectRoundTrip<EducationalLog>(Json::parse(R"({
                 "content": "今天学习了儿歌", "shcoolCode": "K1", "createTime": "2015-03-01 16:00:00",
                 "logId": 2, "classCode": "C9", "creater": "刘老师", "isvalid": "Y"})"),
                                             EducationalLog::EducationalLogWithDict);
         }},
        {"Leave",
         [] {
             expectRoundTrip<Leave>(Json::parse(R"({
                 "startDate": "2026-12-01", "endDate": "2026-12-02", "state": "Y", "leaveCode": "L1"})"),
                                    Leave::leaveWithDict);
         }},
        {"LeaveContent",
         [] {
             // LeaveContent mixes camelCase keys with the snake_case keys tch_code and tch_photo,
             // and each must land in its own field.
             expectRoundTrip<LeaveContent>(Json::parse(R"({
                 "startDate": "2026-12-01", "endDate": "2026-12-01", "note": "发烧", "tchName": "王老师",
                 "message": "好好休息", "ratifyDate": "2026-12-01 09:00:00", "state": "Y", "tch_code": "T1",
                 "tch_photo": "t.jpg"})"),
                                           LeaveContent::leaveContentWithDict);
         }},
        {"the replies' envelopes",
         [] {
             // Every envelope shape from testsupport::envelopes() goes through all five reply
             // wrappers, so each wrapper is checked against the same set of replies.
             for (const Json& reply : testsupport::envelopes()) {
                 expectRoundTrip<ClassFieldInfo>(reply, ClassFieldInfo::classFieldInfoWithDict);
                 expectRoundTrip<EducationalLogResult>(reply, EducationalLogResult::EducationalLogResultWithDict);
                 expectRoundTrip<LeaveResult>(reply, LeaveResult::leaveResultWithDict);
                 expectRoundTrip<LeaveContentResult>(reply, LeaveContentResult::leaveContentResultWithDict);
                 expectRoundTrip<TimeCardResult>(reply, TimeCardResult::timeCardResultWithDict);
             }
         }},
    });
}

}  // namespace
