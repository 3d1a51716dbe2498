/*
 * Checks how ContactInfo turns a reply envelope into a return code, a message and optional lists
 * of teachers and parents, and how Teacher handles fields of the wrong kind. The lists are set
 * only when the message is the success text. Each entry keeps its place in the reply. A shared
 * round-trip helper then checks the envelope fields against every reply in its list.
 */
#include <gtest/gtest.h>

#include "common/ContactInfo.h"
#include "common/Teacher.h"
#include "platform/Json.h"
#include "support/FieldRoundTrip.h"

using platform::Json;

namespace {

// Two teachers and two parents, where the second of each carries little more than its code, so the
// test can check that missing fields come out empty.
const char* kContactsReply = R"({
  "RETURN_CODE": "00", "RETURN_MSG": "操作成功",
  "RESULT": {
    "teachers": [
      {"tchCode": "T1", "tchName": "张老师", "mobilePhone": "13900000000", "token": "tk", "headPhoto": "upload/t1.jpg",
       "sbjName": "语文", "sex": "G", "isShow": "Y"},
      {"tchCode": "T2", "tchName": "王老师", "sbjName": "数学"}
    ],
    "parents": [
      {"parentId": 5, "parentCode": "P5", "parentName": "赵", "headPhoto": "upload/p5.jpg", "penny": 3},
      {"parentCode": "P6"}
    ]
  }
})";

TEST(ContactModelsTest, DecodesTeachersAndParentsInOrder) {
    auto c = ContactInfo::ContactInfoWithDict(Json::parse(kContactsReply));
    EXPECT_EQ(c->returnCode, "00");
    EXPECT_EQ(c->returnMsg, "操作成功");
    ASSERT_TRUE(c->teachers && c->parents);
    ASSERT_EQ(c->teachers->size(), 2u);
    const Teacher& t = *(*c->teachers)[0];
    EXPECT_EQ(t.tchCode, "T1");
    EXPECT_EQ(t.tchName, "张老师");
    EXPECT_EQ(t.mobilePhone, "13900000000");
    EXPECT_EQ(t.token, "tk");
    EXPECT_EQ(t.headPhoto, "upload/t1.jpg");
    EXPECT_EQ(t.sbjName, "语文");
    EXPECT_EQ(t.sex, "G");
    EXPECT_EQ(t.isShow, "Y");
    EXPECT_EQ(t.isShow, "Y");
    EXPECT_EQ((*c->teachers)[1]->tchCode, "T2");
    EXPECT_EQ((*c->teachers)[1]->isShow, "");  // no "isShow": private
    ASSERT_EQ(c->parents->size(), 2u);
    EXPECT_EQ((*c->parents)[0]->parentId, 5);
    // penny arrives as the number 3 and is kept as the text "3", while parentId stays the number
    // 5.
    EXPECT_EQ((*c->parents)[0]->penny, "3");
    EXPECT_EQ((*c->parents)[1]->parentCode, "P6");
}

TEST(ContactModelsTest, ListsAreSetOnlyForTheSuccessMessage) {
    // The message alone decides whether the lists are set. A return code of "00" with another
    // message leaves them unset, and a success message with no code sets them. Lists of the wrong
    // kind come out set but empty. Entries that are not objects are dropped: [null,1,{...}] keeps
    // one teacher and [[]] keeps no parents. A null message or a root that is not an object leaves
    // both lists unset.
    struct Case {
        const char* json;
        bool set;
        std::size_t teachers, parents;
    } cases[] = {
        {R"({"RETURN_CODE":"00","RETURN_MSG":"失败","RESULT":{"teachers":[{"tchCode":"T"}]}})", false, 0, 0},
        {R"({"RETURN_MSG":"操作成功","RESULT":{"parents":[{"parentCode":"P"}]}})", true, 0, 1},
        {R"({"RETURN_MSG":"操作成功"})", true, 0, 0},
        {R"({"RETURN_MSG":"操作成功","RESULT":{"teachers":"x","parents":{"p":1}}})", true, 0, 0},
        {R"({"RETURN_MSG":"操作成功","RESULT":{"teachers":[null,1,{"tchCode":"T"}],"parents":[[]]}})", true, 1, 0},
        {R"({"RETURN_MSG":null})", false, 0, 0},
        {"[]", false, 0, 0},
    };
    for (const auto& c : cases) {
        auto info = ContactInfo::ContactInfoWithDict(Json::parse(c.json));
        ASSERT_EQ(info->teachers.has_value(), c.set) << c.json;
        ASSERT_EQ(info->parents.has_value(), c.set) << c.json;
        // Unset lists hold no value, so their sizes are checked only for the cases that set them.
        if (!c.set) continue;
        EXPECT_EQ(info->teachers->size(), c.teachers) << c.json;
        EXPECT_EQ(info->parents->size(), c.parents) << c.json;
    }
}

TEST(ContactModelsTest, TeacherFieldsOfTheWrongKindAreEmpty) {
    auto t = Teacher::teacherWithDict(Json::parse(R"({"tchCode":7,"tchName":null,"isShow":true,"sbjName":["语文"]})"));
    // A number becomes its decimal text. Null, a boolean or an array becomes "". A null document
    // gives an empty code.
    EXPECT_EQ(t->tchCode, "7");
    EXPECT_EQ(t->tchName, "");
    EXPECT_EQ(t->isShow, "");
    EXPECT_EQ(t->sbjName, "");
    EXPECT_EQ(Teacher::teacherWithDict(Json(nullptr))->tchCode, "");
}

}  // namespace

namespace {

TEST(ContactModelsTest, TheEnvelopeGoesInAndItsFieldsComeOut) {
    for (const Json& reply : testsupport::envelopes()) {
        // SCOPED_TRACE prints the envelope under test with any failure inside the round-trip
        // check.
        SCOPED_TRACE(reply.dump());
        testsupport::expectRoundTrip<ContactInfo>(reply, ContactInfo::ContactInfoWithDict);
    }
}

}  // namespace
