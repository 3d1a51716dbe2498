/*
 * Checks how the class-life models are built from reply JSON: posts with their pictures, packed
 * comments and measured text sizes, homework items, time cards and educational logs. Each test
 * builds a model with its `...WithDict` factory and compares fields, and most run a table of cases
 * that covers empty, wrongly typed and refused replies. Measured sizes depend on the width in
 * `platform::Screen`, which one test changes and the fixture's teardown resets after every test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlife/ClassField.h"
#include "classlife/EducationalLog.h"
#include "classlife/HomeWork.h"
#include "classlife/TimeCardResult.h"
#include "common/Classes.h"
#include "platform/Json.h"
#include "platform/Screen.h"

using platform::Json;

namespace {

class ClassModelsTest : public ::testing::Test {
protected:
    // The post-measuring test switches to a 375-point screen, and sizes in later tests assume 320
    // points, so the bounds are put back to 320×568 after each test whatever it did.
    void TearDown() override { platform::Screen::setBounds({0, 0, 320, 568}); }
};

// --- class record ---

// --- class circle post ---

Json post(const std::string& comments) {
    // A post with every field filled and only the packed comment string varying; `classPostId` is
    // a number here and is expected back as the text "57".
    return Json{{"content", "今天的手工课"},
                {"createTime", "2015-03-01 08:05:09"},
                {"authorType", "T"},
                {"classPostId", 57},
                {"zan", 3},
                {"classCode", "C1"},
                {"classPostCode", "CP1"},
                {"authorCode", "T1"},
                {"isvalid", "Y"},
                {"authorName", "张老师"},
                {"headPhoto", "upload/t1.jpg"},
                {"showImages", "upload/1.jpg,upload/2.jpg,upload/3.jpg"},
                {"postComment", comments}};
}

TEST_F(ClassModelsTest, PostReadsItsFieldsAndPictures) {
    auto p = ClassField::classFieldWithDict(post(""));
    EXPECT_EQ(p->content, "今天的手工课");
    EXPECT_EQ(p->createTime, "2015-03-01 08:05:09");
    EXPECT_EQ(p->authorType, "T");
    EXPECT_EQ(p->classPostId, "57");
    EXPECT_EQ(p->zan, 3);
    EXPECT_EQ(p->classCode, "C1");
    EXPECT_EQ(p->classPostCode, "CP1");
    EXPECT_EQ(p->authorCode, "T1");
    EXPECT_EQ(p->isvalid, "Y");
    EXPECT_EQ(p->authorName, "张老师");
    EXPECT_EQ(p->headPhoto, "upload/t1.jpg");
    // An empty `showImages` string and a missing key both leave the list unset rather than empty,
    // so code reading it must check `has_value()`.
    ASSERT_TRUE(p->showImages.has_value());
    EXPECT_EQ(*p->showImages, (std::vector<std::string>{"upload/1.jpg", "upload/2.jpg", "upload/3.jpg"}));
    EXPECT_TRUE(p->contents.empty());

    Json noImages = post("");
    noImages["showImages"] = "";
    EXPECT_FALSE(ClassField::classFieldWithDict(noImages)->showImages.has_value());
    noImages.erase("showImages");
    EXPECT_FALSE(ClassField::classFieldWithDict(noImages)->showImages.has_value());
}

// Comments are packed with "|=|" between comments and "-+-" between the six fields of each. An
// empty string gives no comment, but a trailing "|=|" gives one extra comment with every field
// empty.
TEST_F(ClassModelsTest, PackedCommentsUnpackInOrder) {
    struct Case {
        const char* packed;
        std::vector<std::vector<std::string>> comments;  // objId, name, photo, text, time, anonymous
    } cases[] = {
        {"P1-+-李娜-+-upload/p1.jpg-+-真棒-+-2015-03-01 09:00:00-+-N",
         {{"P1", "李娜", "upload/p1.jpg", "真棒", "2015-03-01 09:00:00", "N"}}},
        {"P1-+-李娜-+-h1-+-真棒-+-t1-+-N|=|P2-+-赵-+-h2-+-好看-+-t2-+-Y",
         {{"P1", "李娜", "h1", "真棒", "t1", "N"}, {"P2", "赵", "h2", "好看", "t2", "Y"}}},
        {"", {}},
        // Short pieces leave the missing fields empty instead of reading past the end.
        {"P1-+-李娜", {{"P1", "李娜", "", "", "", ""}}},
        {"P1-+-a-+-h-+-x-+-t-+-N|=|", {{"P1", "a", "h", "x", "t", "N"}, {"", "", "", "", "", ""}}},
        // Extra fields are dropped.
        {"a-+-b-+-c-+-d-+-e-+-Y-+-extra", {{"a", "b", "c", "d", "e", "Y"}}},
    };
    for (const auto& c : cases) {
        auto p = ClassField::classFieldWithDict(post(c.packed));
        ASSERT_EQ(p->contents.size(), c.comments.size()) << c.packed;
        for (std::size_t i = 0; i < c.comments.size(); ++i) {
            const auto& got = *p->contents[i];
            const auto& want = c.comments[i];
            EXPECT_EQ((std::vector<std::string>{got.objId, got.postName, got.postHeadPhoto, got.postContent,
                                                got.postTime, got.isAnonymous}),
                      want)
                << c.packed << " #" << i;
        }
    }
    Json none = post("");
    none.erase("postComment");
    EXPECT_TRUE(ClassField::classFieldWithDict(none)->contents.empty());
}

TEST_F(ClassModelsTest, CommentDisplayTextHidesAnonymousNames) {
    auto p = ClassField::classFieldWithDict(post("P1-+-李娜-+-h-+-真棒-+-t-+-N|=|P2-+-赵-+-h-+-好看-+-t-+-Y"));
    ASSERT_EQ(p->contents.size(), 2u);
    // The name and the text are joined by a full-width colon, and a comment whose last field is
    // "Y" shows 匿名 in place of its author's name.
    EXPECT_EQ(p->contents[0]->text, "李娜：真棒");
    EXPECT_EQ(p->contents[1]->text, "匿名：好看");
    // Five wide characters in font 14 within 230 points: one line.
    EXPECT_EQ(p->contents[0]->contentSize, (platform::Size{70, 17}));
}

// The text width is the screen width less 80 in both cases here (320→240, 375→295). At 7.5 points
// per character, 33 characters need two 18-point lines, giving 36, and 32 fit on one.
TEST_F(ClassModelsTest, PostTextIsMeasuredWithinTheWidthOfThreePictureColumns) {
    // 320-point screen: 240 points, 32 ASCII characters of font 15 per line.
    Json p = post("");
    p["content"] = std::string(33, 'a');
    auto narrow = ClassField::classFieldWithDict(p);
    EXPECT_EQ(narrow->contentSize, (platform::Size{240, 36}));
    p["content"] = std::string(32, 'a');
    EXPECT_EQ(ClassField::classFieldWithDict(p)->contentSize, (platform::Size{240, 18}));

    platform::Screen::setBounds({0, 0, 375, 667});  // 295 points: 39 characters per line
    p["content"] = std::string(40, 'a');
    EXPECT_EQ(ClassField::classFieldWithDict(p)->contentSize.height, 36);
}

TEST_F(ClassModelsTest, PostFieldsOfTheWrongKindAreEmpty) {
    // Each field of the wrong type falls back to empty or zero instead of failing: null content, a
    // non-numeric `zan`, an array for `showImages`, an object for `postComment`. The string "57"
    // is still accepted as the id.
    auto p = ClassField::classFieldWithDict(Json::parse(
        R"({"content":null,"classPostId":"57","zan":"x","showImages":["a"],"postComment":{"a":1},"authorName":[]})"));
    EXPECT_EQ(p->content, "");
    EXPECT_EQ(p->classPostId, "57");
    EXPECT_EQ(p->zan, 0);
    EXPECT_FALSE(p->showImages.has_value());
    EXPECT_TRUE(p->contents.empty());
    EXPECT_EQ(p->authorName, "");
    EXPECT_EQ(p->contentSize, (platform::Size{0, 0}));
    // Even a null reply yields a post object, so callers never get a null pointer from the
    // factory.
    EXPECT_NE(ClassField::classFieldWithDict(Json(nullptr)), nullptr);
}

// --- homework ---

TEST_F(ClassModelsTest, HomeworkTextUnpacksIntoItems) {
    // Items are split on "=|=" and each item's name from its content on "=+=", and any third part
    // is dropped. Unlike post comments, an empty trailing piece gives no item. A RESULT that is
    // not an object, a missing RESULT, a code other than "00" and a null reply all give an empty
    // list.
    struct Case {
        const char* json;
        std::vector<std::pair<std::string, std::string>> items;
    } cases[] = {
        {R"({"RETURN_CODE":"00","RESULT":{"content":"语文=+=背诵第三课=|=数学=+=练习册第5页"}})",
         {{"语文", "背诵第三课"}, {"数学", "练习册第5页"}}},
        {R"({"RETURN_CODE":"00","RESULT":{"content":"A=+=a"}})", {{"A", "a"}}},
        {R"({"RETURN_CODE":"00","RESULT":{"content":"A=+=a=+=dropped"}})", {{"A", "a"}}},
        // An item without a content part keeps its name; empty items are no items.
        {R"({"RETURN_CODE":"00","RESULT":{"content":"A=|=B=+=b=|="}})", {{"A", ""}, {"B", "b"}}},
        {R"({"RETURN_CODE":"00","RESULT":{"content":""}})", {}},
        {R"({"RETURN_CODE":"00","RESULT":{"content":null}})", {}},
        {R"({"RETURN_CODE":"00","RESULT":"A=+=a"})", {}},
        {R"({"RETURN_CODE":"00"})", {}},
        {R"({"RETURN_CODE":"40","RETURN_MSG":"今天没有作业","RESULT":{"content":"A=+=a"}})", {}},
        {"null", {}},
    };
    for (const auto& c : cases) {
        auto info = HomeWorkInfo::homeWorkInfoWithDict(Json::parse(c.json));
        ASSERT_EQ(info->homeWorks.size(), c.items.size()) << c.json;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(info->homeWorks[i]->homeWorkNmae, c.items[i].first) << c.json;
            EXPECT_EQ(info->homeWorks[i]->homeWorkContent, c.items[i].second) << c.json;
        }
    }
}

// --- time cards ---

TEST_F(ClassModelsTest, TimeCardsAreSetOnlyForSuccessWithAnArray) {
    // `timeCards` is set only for code "00" with an array `dateTime`. Inside the array, strings
    // are kept, numbers become text (745 → "745"), and null and objects are skipped.
    struct Case {
        const char* json;
        std::optional<std::vector<std::string>> cards;
    } cases[] = {
        {R"({"RETURN_CODE":"00","RETURN_MSG":"ok","RESULT":{"dateTime":["07:45:10","16:30:02"]}})",
         std::vector<std::string>{"07:45:10", "16:30:02"}},
        {R"({"RETURN_CODE":"00","RESULT":{"dateTime":[]}})", std::vector<std::string>{}},
        {R"({"RETURN_CODE":"00","RESULT":{"dateTime":"07:45:10"}})", std::nullopt},
        {R"({"RETURN_CODE":"00","RESULT":{"dateTime":null}})", std::nullopt},
        {R"({"RETURN_CODE":"00","RESULT":null})", std::nullopt},
        {R"({"RETURN_CODE":"01","RETURN_MSG":"无记录","RESULT":{"dateTime":["07:45:10"]}})", std::nullopt},
        {R"({"RETURN_CODE":"00","RESULT":{"dateTime":["07:45:10",null,{},745]}})",
         std::vector<std::string>{"07:45:10", "745"}},
        {"[]", std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = TimeCardResult::timeCardResultWithDict(Json::parse(c.json));
        EXPECT_EQ(r->timeCards, c.cards) << c.json;
    }
    // This depends on `cases[5]` being the "01" refusal, so reordering the table breaks it. The
    // code and message are read even when the list is left unset.
    auto refused = TimeCardResult::timeCardResultWithDict(Json::parse(cases[5].json));
    EXPECT_EQ(refused->returnCode, "01");
    EXPECT_EQ(refused->returnMsg, "无记录");
}

// --- educational log ---

TEST_F(ClassModelsTest, EducationalLogReplyKeepsOrderAndEveryField) {
    // The second log has only two fields and a numeric `logId`. It checks that missing keys do no
    // harm and that numbers are turned into text.
    auto r = EducationalLogResult::EducationalLogResultWithDict(Json::parse(R"({
      "RETURN_CODE": "00", "RETURN_MSG": "操作成功",
      "RESULT": {"classLogs": [
        {"content": "今天学习了儿歌", "shcoolCode": "K1", "createTime": "2015-03-01 16:00:00", "logId": "L1",
         "classCode": "C9", "creater": "刘老师", "isvalid": "Y"},
        {"content": "户外活动", "logId": 2}
      ]}})"));
    EXPECT_EQ(r->returnCode, "00");
    ASSERT_TRUE(r->logs.has_value());
    ASSERT_EQ(r->logs->size(), 2u);
    const EducationalLog& l = *(*r->logs)[0];
    EXPECT_EQ(l.content, "今天学习了儿歌");
    // `shcoolCode` is spelled as the reply key is, so the field and the key must change together.
    EXPECT_EQ(l.shcoolCode, "K1");
    EXPECT_EQ(l.createTime, "2015-03-01 16:00:00");
    EXPECT_EQ(l.logId, "L1");
    EXPECT_EQ(l.classCode, "C9");
    EXPECT_EQ(l.creater, "刘老师");
    EXPECT_EQ(l.isvalid, "Y");
    EXPECT_EQ(l.contentSize, (platform::Size{105, 18}));  // 7 wide characters of font 15
    EXPECT_EQ((*r->logs)[1]->logId, "2");
}

// Any "00" reply sets the list, even with no RESULT or a `classLogs` that is not an array, and
// then it is empty. Entries that are not objects are skipped (one of three is kept here). Code
// "02" or a reply that is not an object leaves the list unset.
TEST_F(ClassModelsTest, EducationalLogListIsSetOnlyForSuccess) {
    struct Case {
        const char* json;
        bool set;
        std::size_t count;
    } cases[] = {
        {R"({"RETURN_CODE":"00","RESULT":{}})", true, 0},
        {R"({"RETURN_CODE":"00","RESULT":{"classLogs":[]}})", true, 0},
        {R"({"RETURN_CODE":"00"})", true, 0},
        {R"({"RETURN_CODE":"00","RESULT":{"classLogs":"x"}})", true, 0},
        {R"({"RETURN_CODE":"00","RESULT":{"classLogs":[null,{"logId":"L"},[]]}})", true, 1},
        {R"({"RETURN_CODE":"02","RESULT":{"classLogs":[{"logId":"L"}]}})", false, 0},
        {"\"00\"", false, 0},
    };
    for (const auto& c : cases) {
        auto r = EducationalLogResult::EducationalLogResultWithDict(Json::parse(c.json));
        ASSERT_EQ(r->logs.has_value(), c.set) << c.json;
        if (c.set) {
            EXPECT_EQ(r->logs->size(), c.count) << c.json;
        }
    }
}

}  // namespace
