/*
 * Checks how a parsed login reply is decoded into a LogInResult: its return code and message, and
 * a result holding the parent, the user type and each child with school, class, teacher, notices
 * and banners. Most tests decode the shared reply kLoginReply, whose first child is complete and
 * whose other two are sparse or wrongly typed; the rest feed small replies to the LogInResult,
 * Parent or Student decoders directly. Together they pin these rules: a wrongly typed or missing
 * field decodes to an empty value, some numbers are kept as text, the result depends on the
 * message rather than the code, and two decodings share no objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Banner.h"
#include "common/Classes.h"
#include "common/HomeNotice.h"
#include "common/LogInResult.h"
#include "common/Teacher.h"
#include "platform/Json.h"

using platform::Json;

namespace {

// A login reply as the application server sends it: one parent, three
// children; the first child has everything, the others are sparse.
const char* kLoginReply = R"({
  "RETURN_CODE": "00",
  "RETURN_MSG": "操作成功",
  "RESULT": {
    "parent": {
      "parentId": 1024, "createTime": "2014-09-01 10:00:00", "mobilePhone": "13800000000",
      "token": "tok-p1", "relation": "妈妈", "headPhoto": "upload/p1.jpg", "parentName": "李娜",
      "geClientId": "ge-1", "parentCode": "P0001", "email": "li@example.com", "address": "路1号",
      "birthday": "1980-01-02", "idiograph": "hi", "penny": 12, "cityCode": "3301"
    },
    "userType": "P",
    "students": [
      {
        "stuCode": "S1", "stuName": "小明", "birthday": "2010-05-06", "createTime": "2014-09-01 10:00:00",
        "sex": "B", "classCode": "C1", "headImg": "upload/s1.jpg",
        "homeWorkTime": "2015-03-01 08:00:00", "schoolMienTime": "2015-03-02 08:00:00",
        "classPostTime": "2015-03-03 08:00:00", "noticeTime": "2015-03-04 08:00:00",
        "examResultTime": "2015-03-05 08:00:00", "payProjectTime": "2015-03-06 08:00:00",
        "classLogTime": "2015-03-07 08:00:00", "teachPlanTime": "2015-03-08 08:00:00",
        "homelandTime": "2015-03-09 08:00:00", "questNewTime": "2015-03-10 08:00:00",
        "school": {
          "schCode": "SCH1", "schoolName": "实验小学", "createTime": "2010-01-01 00:00:00", "logo": "upload/logo.png",
          "city": "杭州", "county": "西湖", "contacts": "王老师", "contactsPhone": "0571-1", "address": "学院路",
          "province": "浙江", "orgCode": "ORG", "schType": "S", "parentCode": "P0001", "cityCode": "3301"
        },
        "classes": {
          "createTime": "2014-09-01 00:00:00", "gradeName": "一年级", "tchCode": "T1", "customPhoto": "upload/c1.png",
          "nickname": "(2)班", "classCode": "C1", "schCode": "SCH1", "enrolYear": "2014"
        },
        "teaher": {
          "tchCode": "T1", "tchName": "张老师", "mobilePhone": "13900000000", "token": "tok-t1",
          "headPhoto": "upload/t1.jpg", "sbjName": "语文", "sex": "G", "isShow": "Y"
        },
        "teacher": {"tchCode": "WRONG"},
        "notices": [
          {"createTime": "2015-03-04 08:00:00", "noticeCode": "N1", "title": "春游", "content": "周五春游", "writer": "校办"},
          {"createTime": "2015-03-03 08:00:00", "noticeCode": "N2", "title": "放假", "content": "清明放假"}
        ],
        "banners": [
          {"imgUrl": "upload/ad1.jpg", "type": "K", "adUrl": "http://example.com/k", "adId": 5, "title": "活动"}
        ]
      },
      {"stuCode": "S2", "stuName": "小红", "school": null, "classes": "", "notices": "none", "banners": {}},
      {"stuCode": "S3"}
    ]
  }
})";

TEST(LogInResultTest, DecodesAFullReply) {
    // Decodes straight from the parsed JSON; this reply carries the success message, so the result
    // is filled.
    auto r = LogInResult::loginResultWithDict(Json::parse(kLoginReply));
    EXPECT_EQ(r->returnCode, "00");
    EXPECT_EQ(r->returnMsg, "操作成功");
    ASSERT_NE(r->result, nullptr);
    EXPECT_EQ(r->result->userType, "P");

    const Parent& p = *r->result->parent;
    EXPECT_EQ(p.parentId, 1024);
    EXPECT_EQ(p.createTime, "2014-09-01 10:00:00");
    EXPECT_EQ(p.mobilePhone, "13800000000");
    EXPECT_EQ(p.token, "tok-p1");
    EXPECT_EQ(p.relation, "妈妈");
    EXPECT_EQ(p.headPhoto, "upload/p1.jpg");
    EXPECT_EQ(p.parentName, "李娜");
    EXPECT_EQ(p.geClientId, "ge-1");
    EXPECT_EQ(p.parentCode, "P0001");
    EXPECT_EQ(p.email, "li@example.com");
    EXPECT_EQ(p.address, "路1号");
    EXPECT_EQ(p.birthday, "1980-01-02");
    EXPECT_EQ(p.idiograph, "hi");
    // penny is the number 12 on the wire and is kept as the text "12".
    EXPECT_EQ(p.penny, "12");
    EXPECT_EQ(p.cityCode, "3301");

    const auto& kids = r->result->students;
    // ASSERT rather than EXPECT, because the lines below index the first three children.
    ASSERT_EQ(kids.size(), 3u);
    // Children keep the order of the reply's array.
    EXPECT_EQ(kids[0]->stuCode, "S1");
    EXPECT_EQ(kids[1]->stuCode, "S2");
    EXPECT_EQ(kids[2]->stuCode, "S3");

    const Student& s = *kids[0];
    EXPECT_EQ(s.stuName, "小明");
    EXPECT_EQ(s.birthday, "2010-05-06");
    EXPECT_EQ(s.sex, "B");
    EXPECT_EQ(s.classCode, "C1");
    EXPECT_EQ(s.headImg, "upload/s1.jpg");
    EXPECT_EQ(s.homeWorkTime, "2015-03-01 08:00:00");
    EXPECT_EQ(s.schoolMienTime, "2015-03-02 08:00:00");
    EXPECT_EQ(s.classPostTime, "2015-03-03 08:00:00");
    EXPECT_EQ(s.noticeTime, "2015-03-04 08:00:00");
    EXPECT_EQ(s.examResultTime, "2015-03-05 08:00:00");
    EXPECT_EQ(s.payProjectTime, "2015-03-06 08:00:00");
    EXPECT_EQ(s.classLogTime, "2015-03-07 08:00:00");
    EXPECT_EQ(s.teachPlanTime, "2015-03-08 08:00:00");
    EXPECT_EQ(s.homelandTime, "2015-03-09 08:00:00");
    EXPECT_EQ(s.questNewTime, "2015-03-10 08:00:00");
    // isMark is not in the reply and starts false.
    EXPECT_FALSE(s.isMark);

    ASSERT_NE(s.school, nullptr);
    EXPECT_EQ(s.school->schCode, "SCH1");
    EXPECT_EQ(s.school->schoolName, "实验小学");
    EXPECT_EQ(s.school->logo, "upload/logo.png");
    EXPECT_EQ(s.school->city, "杭州");
    EXPECT_EQ(s.school->county, "西湖");
    EXPECT_EQ(s.school->contacts, "王老师");
    EXPECT_EQ(s.school->contactsPhone, "0571-1");
    EXPECT_EQ(s.school->address, "学院路");
    EXPECT_EQ(s.school->province, "浙江");
    EXPECT_EQ(s.school->orgCode, "ORG");
    EXPECT_EQ(s.school->schType, "S");
    EXPECT_EQ(s.school->parentCode, "P0001");
    EXPECT_EQ(s.school->cityCode, "3301");

    ASSERT_NE(s.classes, nullptr);
    // Grade name and nickname are kept as separate fields; joined, they give the class's full
    // name.
    EXPECT_EQ(s.classes->gradeName + s.classes->nickname, "一年级(2)班");
    EXPECT_EQ(s.classes->classCode, "C1");
    EXPECT_EQ(s.classes->enrolYear, "2014");
    EXPECT_EQ(s.classes->customPhoto, "upload/c1.png");

    // Only the wire key "teaher" fills the teacher.
    ASSERT_NE(s.teacher, nullptr);
    // The reply's "teacher" key, with code "WRONG", is ignored.
    EXPECT_EQ(s.teacher->tchCode, "T1");
    EXPECT_EQ(s.teacher->tchName, "张老师");
    EXPECT_EQ(s.teacher->isShow, "Y");

    // Notices keep the reply's order; N2 has no writer and is still kept.
    ASSERT_EQ(s.homeNotices.size(), 2u);
    EXPECT_EQ(s.homeNotices[0].noticeCode, "N1");
    EXPECT_EQ(s.homeNotices[1].noticeCode, "N2");
    ASSERT_EQ(s.ads.size(), 1u);
    EXPECT_EQ(s.ads[0]->type, "K");
    // adId is the number 5 on the wire and is kept as the text "5".
    EXPECT_EQ(s.ads[0]->adId, "5");
}

// A family's reply may carry tens of thousands of notices: a child's notice
// is kept as Home's strip shows it, its code, text and date, and nothing
// else: a plain value of three texts (no record of its own, nothing measured
// for the notice list's cards).
TEST(LogInResultTest, AChildsNoticesKeepWhatHomeShows) {
    // Adding a field to StripNotice changes its size and breaks the build here.
    static_assert(sizeof(StripNotice) == 3 * sizeof(std::string), "a strip notice is its three texts");
    auto r = LogInResult::loginResultWithDict(Json::parse(kLoginReply));
    // Each expected notice holds code, content and creation time in that order; title and writer
    // are dropped.
    const std::vector<StripNotice> kept{{"N1", "周五春游", "2015-03-04 08:00:00"},
                                        {"N2", "清明放假", "2015-03-03 08:00:00"}};
    // Compares whole vectors, so StripNotice needs an equality operator and the notices must keep
    // the reply's order.
    EXPECT_EQ(r->result->students[0]->homeNotices, kept);
}

TEST(LogInResultTest, ChildWithoutSchoolClassOrTeacherKeepsItsOtherKeys) {
    auto r = LogInResult::loginResultWithDict(Json::parse(kLoginReply));
    // The second child has a null school, classes given as an empty text, notices given as the
    // text "none", banners given as an empty object, and no teacher key at all.
    const Student& s = *r->result->students[1];
    EXPECT_EQ(s.stuName, "小红");
    EXPECT_EQ(s.school, nullptr);        // null
    EXPECT_EQ(s.classes, nullptr);       // ""
    EXPECT_EQ(s.teacher, nullptr);       // missing
    EXPECT_TRUE(s.homeNotices.empty());  // not an array
    EXPECT_TRUE(s.ads.empty());
}

TEST(LogInResultTest, ResultIsDecodedOnlyForTheSuccessMessage) {
    auto withCode = Json::parse(kLoginReply);
    // Only the message changes and the code stays "00", yet no result is decoded.
    withCode["RETURN_MSG"] = "密码错误";
    auto r = LogInResult::loginResultWithDict(withCode);
    EXPECT_EQ(r->returnCode, "00");
    EXPECT_EQ(r->returnMsg, "密码错误");
    EXPECT_EQ(r->result, nullptr);

    auto withMessage = Json::parse(kLoginReply);
    // A failure code with the success message still decodes the result.
    withMessage["RETURN_CODE"] = "99";
    EXPECT_NE(LogInResult::loginResultWithDict(withMessage)->result, nullptr);

    // A success reply with no RESULT key still yields a result whose parent exists with zero and
    // empty fields, and which has no children.
    auto noResult = LogInResult::loginResultWithDict(Json::parse(R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功"})"));
    ASSERT_NE(noResult->result, nullptr);
    ASSERT_NE(noResult->result->parent, nullptr);
    EXPECT_EQ(noResult->result->parent->parentId, 0);
    EXPECT_EQ(noResult->result->parent->parentCode, "");
    EXPECT_TRUE(noResult->result->students.empty());
    EXPECT_EQ(noResult->result->userType, "");
}

TEST(LogInResultTest, ParentNumbersAcceptNumbersAndNumericText) {
    // Each case pairs a parent object with the id and the penny text it must decode to.
    struct Case {
        const char* json;
        std::int64_t id;
        const char* penny;
    } cases[] = {
        {R"({"parentId": 7, "penny": 12})", 7, "12"},
        {R"({"parentId": "8", "penny": "30"})", 8, "30"},
        {R"({"parentId": 9000000000, "penny": 0})", 9000000000, "0"},
        {R"({"parentId": "abc", "penny": null})", 0, ""},
        {R"({"parentId": null, "penny": [1]})", 0, ""},
        {R"({"parentId": {}, "penny": true})", 0, ""},
        {R"({"parentId": 12.0, "penny": 2.5})", 12, "2.5"},
    };
    for (const auto& c : cases) {
        auto p = Parent::parentWithDict(Json::parse(c.json));
        // Streaming c.json names the failing case in the test output.
        EXPECT_EQ(p->parentId, c.id) << c.json;
        EXPECT_EQ(p->penny, c.penny) << c.json;
    }
}

// Replies that are not what the decoders expect decode to empty values.
TEST(LogInResultTest, HostileRepliesDecodeToEmptyValues) {
    // In order, the replies are: top-level values that are not objects; null and wrongly typed
    // return fields; RESULT of the wrong type; a wrongly typed parent, user type and children;
    // children given as an object keyed by index; and a children array of mixed elements.
    const char* replies[] = {
        "null",
        "[]",
        "\"操作成功\"",
        "42",
        R"({"RETURN_CODE":null,"RETURN_MSG":null,"RESULT":null})",
        R"({"RETURN_CODE":0,"RETURN_MSG":["操作成功"],"RESULT":[]})",
        R"({"RETURN_MSG":"操作成功","RESULT":"text"})",
        R"({"RETURN_MSG":"操作成功","RESULT":[1,2]})",
        R"({"RETURN_MSG":"操作成功","RESULT":{"parent":"x","userType":7,"students":"three"}})",
        R"({"RETURN_MSG":"操作成功","RESULT":{"parent":null,"userType":null,"students":null}})",
        R"({"RETURN_MSG":"操作成功","RESULT":{"students":{"0":{"stuCode":"S"}}}})",
        R"({"RETURN_MSG":"操作成功","RESULT":{"students":[null, 3, "S", [], {"stuCode":"S9"}]}})",
    };
    for (const char* text : replies) {
        auto r = LogInResult::loginResultWithDict(Json::parse(text));
        ASSERT_NE(r, nullptr) << text;
        // Some replies decode no result at all; for those, only a non-null LogInResult is
        // required.
        if (!r->result) continue;
        ASSERT_NE(r->result->parent, nullptr) << text;
        EXPECT_EQ(r->result->parent->parentCode, "") << text;
        // S9 is the only child any reply may produce, so this loop catches any other element
        // decoded as a child.
        for (const auto& s : r->result->students) EXPECT_EQ(s->stuCode, "S9") << text;
    }
    // In the last reply, of null, 3, "S", [] and one object, only the object becomes a child.
    auto last = LogInResult::loginResultWithDict(Json::parse(replies[std::size(replies) - 1]));
    EXPECT_EQ(last->result->students.size(), 1u);  // elements that are not objects are skipped
    // replies[7] has RESULT as an array, yet it still decodes to a result, with an empty user
    // type.
    EXPECT_EQ(LogInResult::loginResultWithDict(Json::parse(replies[7]))->result->userType, "");
}

TEST(LogInResultTest, WronglyTypedChildFieldsAreEmpty) {
    // Each field has a type the decoder does not expect.
    auto s = Student::studentWithDict(Json::parse(R"({
        "stuCode": 12, "stuName": null, "sex": ["B"], "classCode": {"c": 1}, "homeWorkTime": true,
        "school": "SCH1", "classes": 3, "teaher": [], "notices": [null, "n", {"noticeCode": "N"}], "banners": "b"
    })"));
    // A number for stuCode becomes the text "12", while null, an array, an object and a boolean
    // all give empty text.
    EXPECT_EQ(s->stuCode, "12");
    EXPECT_EQ(s->stuName, "");
    EXPECT_EQ(s->sex, "");
    EXPECT_EQ(s->classCode, "");
    EXPECT_EQ(s->homeWorkTime, "");
    // A text, a number and an empty array for school, classes and teaher give no object.
    EXPECT_EQ(s->school, nullptr);
    EXPECT_EQ(s->classes, nullptr);
    EXPECT_EQ(s->teacher, nullptr);
    // Of null, "n" and one object, only the object becomes a notice.
    ASSERT_EQ(s->homeNotices.size(), 1u);
    EXPECT_EQ(s->homeNotices[0].noticeCode, "N");
    EXPECT_TRUE(s->ads.empty());
}

TEST(LogInResultTest, TwoDecodedRepliesShareNothing) {
    auto json = Json::parse(kLoginReply);
    // Both decodings read the same Json value.
    auto a = LogInResult::loginResultWithDict(json);
    auto b = LogInResult::loginResultWithDict(json);
    // Changing the first result must leave the second untouched, which shows that the children and
    // schools are separate objects.
    a->result->students[0]->isMark = true;
    a->result->students[0]->school->schoolName = "changed";
    EXPECT_FALSE(b->result->students[0]->isMark);
    EXPECT_EQ(b->result->students[0]->school->schoolName, "实验小学");
    // The parents are compared as pointers, because each decoding makes its own.
    EXPECT_NE(a->result->parent, b->result->parent);
}

}  // namespace
