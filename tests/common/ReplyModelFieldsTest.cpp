// The round trip of every reply model of the shared layer with a field
// table: a record as the server sends it in, the model's fields out
// (support/FieldRoundTrip.h). Numbers where text is expected keep their
// decimal text; the number fields take numbers and numeric text.
#include <gtest/gtest.h>

#include <string>

#include "common/Banner.h"
#include "common/ClassNotice.h"
#include "common/Classes.h"
#include "common/HomeNotice.h"
#include "common/LogInResult.h"
#include "common/SchoolMien.h"
#include "common/SchoolPost.h"
#include "common/Teacher.h"
#include "common/VersionResult.h"
#include "platform/Json.h"
#include "support/FieldRoundTrip.h"

using platform::Json;
using testsupport::expectRoundTrip;

namespace {

TEST(ReplyModelFieldsTest, EachRecordGoesInAndItsFieldsComeOut) {
    // Each entry pairs a label with a lambda that runs the round trips for one model.
    testsupport::checkEachModel({
        {"Parent",
         [] {
             // A full parent record: parentId and penny come as numbers and every other field
             // comes as text.
             expectRoundTrip<Parent>(Json::parse(R"({
                 "parentId": 1024, "createTime": "2014-09-01 10:00:00", "mobilePhone": "13800000000",
                 "token": "tok-p1", "relation": "妈妈", "headPhoto": "upload/p1.jpg", "parentName": "李娜",
                 "geClientId": "ge-1", "parentCode": "P0001", "email": "li@example.com", "address": "路1号",
                 "birthday": "1980-01-02", "idiograph": "hi", "penny": 12, "cityCode": "3301"})"),
                                     Parent::parentWithDict);
             // The parent's id may come as numeric text.
             Json numericText = {{"parentId", "77"}};
             // Each remaining field gets its own name plus "-1" as text. For example, "token"
             // becomes "token-1" and "penny" becomes "penny-1". This gives every field a distinct
             // value, and parentId is left as the only numeric text, "77".
             for (const char* key :
                  {"createTime", "mobilePhone", "token", "relation", "headPhoto", "parentName", "geClientId",
                   "parentCode", "email", "address", "birthday", "idiograph", "penny", "cityCode"})
                 numericText[key] = std::string(key) + "-1";
             // The same factory reads the record in which only text values appear, the id
             // included.
             expectRoundTrip<Parent>(numericText, Parent::parentWithDict);
         }},
        {"School",
         [] {
             // Here cityCode arrives as the number 3301, while every other field is text.
             expectRoundTrip<School>(Json::parse(R"({
                 "schCode": "SCH1", "schoolName": "实验小学", "createTime": "2010-01-01 00:00:00",
                 "logo": "upload/logo.png", "city": "杭州", "county": "西湖", "contacts": "王老师",
                 "contactsPhone": "0571-1", "address": "学院路", "province": "浙江", "orgCode": "ORG",
                 "schType": "S", "parentCode": "P0001", "cityCode": 3301})"),
                                     School::schoolWithDict);
         }},
        {"Student",
         [] {
             // The nested school, classes and teacher objects each carry only a code, and the
             // lists are empty; the date fields all differ by day, so a field read under the wrong
             // key would come out with another field's date.
             expectRoundTrip<Student>(Json::parse(R"({
                 "stuCode": "S1", "stuName": "小明", "birthday": "2010-05-06", "createTime": "2014-09-01 10:00:00",
                 "sex": "B", "classCode": "C1", "headImg": "upload/s1.jpg",
                 "homeWorkTime": "2015-03-01 08:00:00", "schoolMienTime": "2015-03-02 08:00:00",
                 "classPostTime": "2015-03-03 08:00:00", "noticeTime": "2015-03-04 08:00:00",
                 "examResultTime": "2015-03-05 08:00:00", "payProjectTime": "2015-03-06 08:00:00",
                 "classLogTime": "2015-03-07 08:00:00", "teachPlanTime": "2015-03-08 08:00:00",
                 "homelandTime": "2015-03-09 08:00:00", "questNewTime": "2015-03-10 08:00:00",
                 "school": {"schCode": "SCH1"}, "classes": {"classCode": "C1"}, "teaher": {"tchCode": "T1"},
                 "notices": [], "banners": []})"),
                                      Student::studentWithDict);
         }},
        {"Classes",
         [] {
             // enrolYear arrives as the number 2014; the other fields are text.
             expectRoundTrip<Classes>(Json::parse(R"({
                 "createTime": "2014-09-01 00:00:00", "gradeName": "一年级", "tchCode": "T1",
                 "customPhoto": "upload/c1.png", "nickname": "(2)班", "classCode": "C1", "schCode": "SCH1",
                 "enrolYear": 2014})"),
                                      Classes::classesWithDict);
         }},
        {"Teacher",
         [] {
             // Every field of this record is text, "isShow" and "sex" included.
             expectRoundTrip<Teacher>(Json::parse(R"({
                 "tchCode": "T1", "tchName": "张老师", "mobilePhone": "13900000000", "token": "tok-t1",
                 "headPhoto": "upload/t1.jpg", "sbjName": "语文", "sex": "G", "isShow": "Y"})"),
                                      Teacher::teacherWithDict);
         }},
        {"Banner",
         [] {
             // sort and bannerId arrive as numbers, and the HTML content and URL arrive as plain
             // text.
             expectRoundTrip<Banner>(Json::parse(R"({
                 "imgUrl": "upload/b1.jpg", "content": "<p>hi</p>", "createTime": "2015-01-01 00:00:00",
                 "title": "开学", "sort": 1, "bannerUrl": "http://example.com/1", "bannerCode": "B1",
                 "bannerId": 11, "bannerType": "L", "isvalid": "Y"})"),
                                     Banner::bannerWithDict);
         }},
        {"Advertising",
         [] {
             // The short values such as "c", "t" and "ti" are enough: each field only needs a
             // value of its own to be told apart.
             expectRoundTrip<Advertising>(Json::parse(R"({
                 "imgUrl": "upload/a.jpg", "content": "c", "createTime": "t", "title": "ti", "adId": 3,
                 "adCode": "A3", "type": "R", "adUrl": "http://example.com/a", "isvalid": "Y"})"),
                                          Advertising::advertisingWithDict);
         }},
        {"HomeNotice",
         [] {
             // noticeId arrives as the number 31, while noticeType is the numeric text "1".
             expectRoundTrip<HomeNotice>(Json::parse(R"({
                 "createTime": "2015-03-04 08:00:00", "noticeCode": "N1", "type": "S", "schCode": "SCH1",
                 "isvalid": "Y", "content": "周五春游，请准备午餐。", "noticeId": 31, "title": "春游通知",
                 "tchCode": "T1", "objCode": "O1", "classCode": "C1", "writer": "校办", "noticeType": "1"})"),
                                         HomeNotice::homeNoticeWithDict);
         }},
        {"ClassNotice",
         [] {
             // noticeId is the number 7; type is the text "1".
             expectRoundTrip<ClassNotice>(Json::parse(R"({
                 "content": "带水彩笔", "createTime": "2015-03-04 08:00:00", "noticeId": 7, "title": "美术课",
                 "tchCode": "T1", "noticeCode": "CN1", "classCode": "C1", "type": "1", "isvalid": "Y",
                 "authorName": "张老师", "objCode": "O1"})"),
                                          ClassNotice::classNoticeWithDict);
         }},
        {"SchoolMien",
         [] {
             // schMienId is the number 5; the rest, HTML content included, is text.
             expectRoundTrip<SchoolMien>(Json::parse(R"({
                 "schMienId": 5, "content": "<p>运动会</p>", "createTime": "2015-03-04 08:00:00",
                 "title": "运动会", "tchCode": "T1", "schMienCode": "M1", "image": "upload/m1.jpg",
                 "digest": "摘要", "schCode": "SCH1", "isvalid": "Y"})"),
                                         SchoolMien::schoolMienWithDict);
         }},
        {"SchoolPost",
         [] {
             // schPostId arrives as the number 9, while postComment "3" and noticeType "1" are
             // numeric text.
             expectRoundTrip<SchoolPost>(Json::parse(R"({
                 "content": "义卖", "createTime": "2015-03-04 08:00:00", "title": "义卖活动", "postType": "2",
                 "tchCode": "T1", "authorName": "校办", "schPostCode": "SP1", "schCode": "SCH1", "isvalid": "Y",
                 "schPostId": 9, "postComment": "3", "noticeType": "1", "prjCode": "PR1",
                 "image": "upload/sp1.jpg"})"),
                                         SchoolPost::schoolPostWithDict);
         }},
        {"the replies' envelopes",
         [] {
             // Each envelope from testsupport::envelopes() goes through all five result models, so
             // every one of these models reads the same set of envelopes.
             for (const Json& reply : testsupport::envelopes()) {
                 expectRoundTrip<LogInResult>(reply, LogInResult::loginResultWithDict);
                 expectRoundTrip<BannerResult>(reply, BannerResult::bannerResultWithDict);
                 expectRoundTrip<ADResult>(reply, ADResult::ADResultWithDict);
                 expectRoundTrip<HomeNoticeResult>(reply, HomeNoticeResult::homeNoticeResultWithDict);
                 expectRoundTrip<VersionResult>(reply, VersionResult::VersionResultWithDict);
             }
         }},
        {"ResultContent",
         [] {
             // A result carrying userType, a parent that holds only parentCode, and an empty
             // students list.
             expectRoundTrip<ResultContent>(
                 Json::parse(R"({"userType": "P", "parent": {"parentCode": "P1"}, "students": []})"),
                 ResultContent::ResultContentWithDict);
         }},
    });
}

}  // namespace
