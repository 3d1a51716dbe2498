#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/SchoolMien.h"
#include "common/SchoolPost.h"

using platform::Json;

namespace {

// Every key gets its own value, so a field read from the wrong key shows.
template <class Record>
void expectEachKeyLandsInItsField(std::shared_ptr<Record> (*make)(const Json&),
                                  const std::vector<std::pair<const char*, std::string Record::*>>& fields) {
    Json dict = Json::object();
    for (const auto& [key, member] : fields) dict[key] = std::string("v-") + key;
    auto model = make(dict);
    for (const auto& [key, member] : fields) EXPECT_EQ((*model).*member, std::string("v-") + key) << key;

    // Missing keys, nulls and containers read as empty; numbers as their text.
    Json odd = Json::object();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const char* key = fields[i].first;
        if (i % 3 == 0) odd[key] = nullptr;
        if (i % 3 == 1) odd[key] = Json::array({"x"});
    }
    odd[fields.back().first] = 17;
    auto sparse = make(odd);
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) EXPECT_EQ((*sparse).*fields[i].second, "") << fields[i].first;
    EXPECT_EQ((*sparse).*fields.back().second, "17");
}

TEST(SchoolModelsTest, SchoolMienReadsItsTenKeys) {
    expectEachKeyLandsInItsField<SchoolMien>(&SchoolMien::schoolMienWithDict,
                                             {
                                                 {"schMienId", &SchoolMien::schMienId},
                                                 {"content", &SchoolMien::content},
                                                 {"createTime", &SchoolMien::createTime},
                                                 {"title", &SchoolMien::title},
                                                 {"tchCode", &SchoolMien::tchCode},
                                                 {"schMienCode", &SchoolMien::schMienCode},
                                                 {"image", &SchoolMien::image},
                                                 {"digest", &SchoolMien::digest},
                                                 {"schCode", &SchoolMien::schCode},
                                                 {"isvalid", &SchoolMien::isvalid},
                                             });
}

TEST(SchoolModelsTest, SchoolPostReadsItsFourteenKeys) {
    expectEachKeyLandsInItsField<SchoolPost>(&SchoolPost::schoolPostWithDict,
                                             {
                                                 {"content", &SchoolPost::content},
                                                 {"createTime", &SchoolPost::createTime},
                                                 {"title", &SchoolPost::title},
                                                 {"postType", &SchoolPost::postType},
                                                 {"tchCode", &SchoolPost::tchCode},
                                                 {"authorName", &SchoolPost::authorName},
                                                 {"schPostCode", &SchoolPost::schPostCode},
                                                 {"schCode", &SchoolPost::schCode},
                                                 {"isvalid", &SchoolPost::isvalid},
                                                 {"schPostId", &SchoolPost::schPostId},
                                                 {"postComment", &SchoolPost::postComment},
                                                 {"noticeType", &SchoolPost::noticeType},
                                                 {"prjCode", &SchoolPost::prjCode},
                                                 {"image", &SchoolPost::image},
                                             });
}

TEST(SchoolModelsTest, ModelsFromAReplyElementKeepTheTextsAsSent) {
    auto mien = SchoolMien::schoolMienWithDict(Json::parse(R"({
        "schMienId": 12, "title": "运动会", "image": "upload/m/1.jpg", "createTime": "2015-05-04 10:00:00"})"));
    EXPECT_EQ(mien->schMienId, "12");
    EXPECT_EQ(mien->title, "运动会");
    EXPECT_EQ(mien->image, "upload/m/1.jpg");
    EXPECT_EQ(mien->createTime, "2015-05-04 10:00:00");
    auto post =
        SchoolPost::schoolPostWithDict(Json::parse(R"({"postType": "N", "schPostId": 3.0, "title": " 放假 "})"));
    EXPECT_EQ(post->postType, "N");
    EXPECT_EQ(post->schPostId, "3");
    EXPECT_EQ(post->title, " 放假 ");
    EXPECT_EQ(SchoolPost::schoolPostWithDict(Json("text"))->content, "");
}

}  // namespace
