/*
 * Checks how reply JSON becomes notice, banner and ad models. Lists keep the server's order, and
 * every field is read as text, so numbers keep their value while null, arrays, objects and
 * booleans read as empty strings. For notices, a list exists only when RETURN_CODE is the string
 * "00". Banner and ad lists also need RESULT to be an array. A notice's title and content sizes
 * are computed when it is built, against the current screen width, so the fixture restores the
 * screen bounds after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/Banner.h"
#include "common/HomeNotice.h"
#include "platform/Json.h"
#include "platform/Screen.h"

using platform::Json;

namespace {

class HomeModelsTest : public ::testing::Test {
protected:
    // Puts back the 320 by 568 screen after any test that changes it.
    void TearDown() override { platform::Screen::setBounds({0, 0, 320, 568}); }
};

// Two notices: the first has every field, with noticeId as a number; the second has only four.
const char* kNoticesReply = R"({
  "RETURN_CODE": "00", "RETURN_MSG": "操作成功",
  "RESULT": [
    {"createTime": "2015-03-04 08:00:00", "noticeCode": "N1", "type": "S", "schCode": "SCH1", "isvalid": "Y",
     "content": "周五春游，请准备午餐。", "noticeId": 31, "title": "春游通知", "tchCode": "T1", "objCode": "O1",
     "classCode": "C1", "writer": "校办", "noticeType": "1"},
    {"createTime": "2015-03-03 08:00:00", "noticeCode": "N2", "title": "放假", "content": "清明放假"}
  ]
})";

TEST_F(HomeModelsTest, NoticeListReplyKeepsOrderAndEveryField) {
    auto r = HomeNoticeResult::homeNoticeResultWithDict(Json::parse(kNoticesReply));
    EXPECT_EQ(r->returnCode, "00");
    EXPECT_EQ(r->returnMsg, "操作成功");
    ASSERT_TRUE(r->notices.has_value());
    ASSERT_EQ(r->notices->size(), 2u);
    const HomeNotice& n = *(*r->notices)[0];
    EXPECT_EQ(n.createTime, "2015-03-04 08:00:00");
    EXPECT_EQ(n.noticeCode, "N1");
    EXPECT_EQ(n.type, "S");
    EXPECT_EQ(n.schCode, "SCH1");
    EXPECT_EQ(n.isvalid, "Y");
    EXPECT_EQ(n.content, "周五春游，请准备午餐。");
    // noticeId 31 in the JSON reads back as the text "31".
    EXPECT_EQ(n.noticeId, "31");
    EXPECT_EQ(n.title, "春游通知");
    EXPECT_EQ(n.tchCode, "T1");
    EXPECT_EQ(n.objCode, "O1");
    EXPECT_EQ(n.classCode, "C1");
    EXPECT_EQ(n.writer, "校办");
    EXPECT_EQ(n.noticeType, "1");
    const HomeNotice& second = *(*r->notices)[1];
    EXPECT_EQ(second.noticeCode, "N2");
    EXPECT_EQ(second.writer, "");  // no "writer": empty, the rest read as usual
    EXPECT_EQ(second.title, "放假");
}

TEST_F(HomeModelsTest, NoticeListIsSetOnlyForSuccess) {
    // hasList is whether notices is set at all; count is its expected length when it is.
    struct Case {
        const char* json;
        bool hasList;
        std::size_t count;
    } cases[] = {
        {R"({"RETURN_CODE":"01","RETURN_MSG":"无数据","RESULT":[{"title":"x"}]})", false, 0},
        {R"({"RETURN_CODE":"00"})", true, 0},
        {R"({"RETURN_CODE":"00","RESULT":null})", true, 0},
        {R"({"RETURN_CODE":"00","RESULT":{"title":"x"}})", true, 0},
        {R"({"RETURN_CODE":"00","RESULT":[1,"x",null,{"title":"t"}]})", true, 1},
        {R"({"RETURN_CODE":0,"RESULT":[{"title":"t"}]})", false, 0},
        {"null", false, 0},
        {"[]", false, 0},
    };
    // A code other than "00", a numeric 0, or a reply that is not an object leaves notices unset.
    // "00" sets it even with no RESULT or a non-array RESULT. From an array only objects count, so
    // [1,"x",null,{...}] gives 1.
    for (const auto& c : cases) {
        auto r = HomeNoticeResult::homeNoticeResultWithDict(Json::parse(c.json));
        ASSERT_EQ(r->notices.has_value(), c.hasList) << c.json;
        if (c.hasList) {
            EXPECT_EQ(r->notices->size(), c.count) << c.json;
        }
    }
}

TEST_F(HomeModelsTest, NoticeSizesAreMeasuredOnceForTheCard) {
    // 320-point screen: title within 250 points in font 15, text within 270
    // in font 14; an ASCII character is 7.5 points wide in font 15.
    std::string longTitle(70, 'a');  // 525 points: three lines of 33 characters
    auto n = HomeNotice::homeNoticeWithDict(Json{{"title", longTitle}, {"content", "短"}});
    // Three lines at an 18-point line height give 54.
    EXPECT_EQ(n->titleSize.height, 3 * 18);
    EXPECT_LE(n->titleSize.width, 250);
    // One character of content in font 14 measures 14 by 17.
    EXPECT_EQ(n->contentSize, (platform::Size{14, 17}));
    // An object with no title measures zero both ways.
    auto empty = HomeNotice::homeNoticeWithDict(Json::object());
    EXPECT_EQ(empty->titleSize, (platform::Size{0, 0}));

    // The title limit is the screen width less 70: 414 − 70 = 344 points, or 45 characters a line,
    // so 70 characters need two lines, 2 × 18 = 36.
    platform::Screen::setBounds({0, 0, 414, 736});
    auto wide = HomeNotice::homeNoticeWithDict(Json{{"title", longTitle}});
    EXPECT_EQ(wide->titleSize.height, 2 * 18);  // 344 points: two lines
}

// Two banners: the first with every field, sort and bannerId as numbers; the second with only an
// image and a type.
const char* kBannersReply = R"({
  "RETURN_CODE": "00", "RETURN_MSG": "操作成功",
  "RESULT": [
    {"imgUrl": "upload/b1.jpg", "content": "<p>hi</p>", "createTime": "2015-01-01 00:00:00", "title": "开学",
     "sort": 1, "bannerUrl": "http://example.com/1", "bannerCode": "B1", "bannerId": 11, "bannerType": "L",
     "isvalid": "Y"},
    {"imgUrl": "upload/b2.jpg", "bannerType": "K"}
  ]
})";

TEST_F(HomeModelsTest, BannerReplyKeepsOrderAndEveryField) {
    auto r = BannerResult::bannerResultWithDict(Json::parse(kBannersReply));
    ASSERT_TRUE(r->banners.has_value());
    ASSERT_EQ(r->banners->size(), 2u);
    const Banner& b = *(*r->banners)[0];
    EXPECT_EQ(b.imgUrl, "upload/b1.jpg");
    EXPECT_EQ(b.content, "<p>hi</p>");
    EXPECT_EQ(b.createTime, "2015-01-01 00:00:00");
    EXPECT_EQ(b.title, "开学");
    EXPECT_EQ(b.sort, "1");  // a number where text is expected keeps its value
    EXPECT_EQ(b.bannerUrl, "http://example.com/1");
    EXPECT_EQ(b.bannerCode, "B1");
    // bannerId 11 likewise reads as "11".
    EXPECT_EQ(b.bannerId, "11");
    EXPECT_EQ(b.bannerType, "L");
    EXPECT_EQ(b.isvalid, "Y");
    EXPECT_EQ((*r->banners)[1]->bannerType, "K");
    // A missing field reads as the empty string.
    EXPECT_EQ((*r->banners)[1]->bannerUrl, "");
}

TEST_F(HomeModelsTest, BannerAndAdListsAreAbsentUnlessSuccessWithAList) {
    struct Case {
        const char* json;
        bool hasList;
    } cases[] = {
        {R"({"RETURN_CODE":"00"})", false},
        {R"({"RETURN_CODE":"00","RESULT":null})", false},
        {R"({"RETURN_CODE":"00","RESULT":{"imgUrl":"x"}})", false},
        {R"({"RETURN_CODE":"00","RESULT":"x"})", false},
        {R"({"RETURN_CODE":"02","RESULT":[{"imgUrl":"x"}]})", false},
        {R"({"RETURN_CODE":"00","RESULT":[]})", true},
        {R"({"RETURN_CODE":"00","RESULT":[{"imgUrl":"x"}]})", true},
        {"null", false},
    };
    // Banner and ad replies follow the same rule, stricter than notices: the list is set only for
    // "00" with RESULT an array, even an empty one.
    for (const auto& c : cases) {
        auto json = Json::parse(c.json);
        EXPECT_EQ(BannerResult::bannerResultWithDict(json)->banners.has_value(), c.hasList) << c.json;
        EXPECT_EQ(ADResult::ADResultWithDict(json)->ads.has_value(), c.hasList) << c.json;
    }
    // Inside the array, null and 7 are dropped and only the object becomes an ad.
    auto mixed = ADResult::ADResultWithDict(Json::parse(R"({"RETURN_CODE":"00","RESULT":[null,{"adId":"1"},7]})"));
    ASSERT_EQ(mixed->ads->size(), 1u);
    EXPECT_EQ((*mixed->ads)[0]->adId, "1");
}

TEST_F(HomeModelsTest, WronglyTypedFieldsReadAsEmpty) {
    auto b =
        Banner::bannerWithDict(Json::parse(R"({"imgUrl":null,"content":[],"title":{},"bannerType":false,"sort":1.5})"));
    EXPECT_EQ(b->imgUrl, "");
    EXPECT_EQ(b->content, "");
    EXPECT_EQ(b->title, "");
    EXPECT_EQ(b->bannerType, "");
    // A fractional number also keeps its value as text.
    EXPECT_EQ(b->sort, "1.5");
    auto n = HomeNotice::homeNoticeWithDict(Json::parse(R"({"title":null,"content":{"a":1},"writer":[1]})"));
    EXPECT_EQ(n->title, "");
    EXPECT_EQ(n->content, "");
    EXPECT_EQ(n->writer, "");
    // Content that reads as empty measures zero.
    EXPECT_EQ(n->contentSize, (platform::Size{0, 0}));
    // A JSON string instead of an object still yields an Advertising, with empty fields.
    auto fromNonObject = Advertising::advertisingWithDict(Json("text"));
    EXPECT_EQ(fromNonObject->type, "");
}

}  // namespace
