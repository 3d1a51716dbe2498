#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/SchoolMien.h"
#include "common/SchoolPost.h"
#include "platform/Json.h"

using platform::Json;

namespace {

// Every key landing in its own field, through the cache too, is shown in
// tests/common/ZorvoDBClientTest.cpp for every cached model.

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
