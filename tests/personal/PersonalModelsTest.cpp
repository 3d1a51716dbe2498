// The field tables of the Discover entry and the feedback item: each reply
// record goes in through its factory and every field comes out under its key.
#include <gtest/gtest.h>

#include "personal/DiscoverViewController.h"
#include "personal/UserFeedBack.h"
#include "platform/Json.h"
#include "support/FieldRoundTrip.h"

using platform::Json;

namespace {

// Each call passes one reply record and the factory that reads it. The keys are spelled as each
// table expects: isvalid for the Discover entry, isValid for the feedback item.
TEST(PersonalModelsTest, ADiscoverEntryAndAFeedbackGoInAndTheirFieldsComeOut) {
    testsupport::expectRoundTrip<DiscoverEntry>(Json{{"createTime", "2026-09-01 08:00:00"},
                                                     {"icon", "upload/explore/read.jpg"},
                                                     {"exploreId", "EX01"},
                                                     {"name", "亲子阅读"},
                                                     {"url", "client/explore_read.html"},
                                                     {"note", "每周一本"},
                                                     {"isvalid", "Y"}},
                                                DiscoverEntry::entryWithDict);
    // The feedback record carries both content and rcontent, and the same code under userCode and
    // objCode, so each of these keys has to come out separately.
    testsupport::expectRoundTrip<UserFeedBack>(Json{{"content", "班级圈的图片加载有点慢。"},
                                                    {"createTime", "2026-10-08 08:30:00"},
                                                    {"objType", "P"},
                                                    {"userCode", "PN0001"},
                                                    {"objCode", "PN0001"},
                                                    {"authorName", "李建国"},
                                                    {"isAccept", "N"},
                                                    {"feedbackId", "FB0001"},
                                                    {"isValid", "Y"},
                                                    {"rcontent", "已处理"}},
                                               UserFeedBack::userFeedBackWithDict);
}

}  // namespace
