// The road from the class circle through the application's route table: a
// post author's photo opens the person profile for that author, and the
// profile's album row opens the author's own posts, each screen asking the
// server for the person it was handed.
#include <gtest/gtest.h>

#include "classlife/ClassFieldCell.h"
#include "classlife/ClassFieldController.h"
#include "classlife/UserInfoFieldController.h"
#include "common/LogInResult.h"
#include "personal/UserInfoController.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/ui/UI.h"
#include "tests/shell/ShellScreenFixture.h"

using namespace platform;
using shelltest::ok;
using testsupport::PeerReply;

namespace {

// Adds nothing to the shell screen fixture; the test drives the screens through its helpers.
class ClassCircleProfileRouteTest : public shelltest::ShellScreenTest {};

TEST_F(ClassCircleProfileRouteTest, AnAuthorsPhotoOpensTheirProfileAndItsAlbumTheirPosts) {
    // A fixed screen size, so that the cells and rows the test taps are laid out the same way on
    // every run.
    Screen::setBounds({0, 0, 320, 568});
    // The same parent object goes into the session and onto the feed. Its code is what both later
    // requests carry as parentCode.
    auto parent = Parent::parentWithDict({{"parentCode", "PN0001"}, {"parentName", "李建国"}});
    SignedInSession::shared()->parent = parent;
    // The post's author is a teacher, code TC0007 of type "T". The profile and posts requests must
    // carry this author, not the signed-in parent.
    Json post = {{"classPostCode", "CP1"},
                 {"authorCode", "TC0007"},
                 {"authorType", "T"},
                 {"authorName", "张强"},
                 {"headPhoto", "upload/t.jpg"},
                 {"content", "秋游"},
                 {"createTime", "2026-12-12 09:00:00"},
                 {"zan", 0},
                 {"showImages", "upload/post/1.jpg"},
                 {"postComment", ""}};
    // One page of a single post answers both the class feed and the author's own posts.
    Json page = ok({{"pageSize", 10}, {"classPost", {post}}});
    peer_.setReply("FINDCLASSPOST", PeerReply::json(page));
    peer_.setReply("FINDMYCLASSPOST", PeerReply::json(page));
    // The profile shows relObj as "数学老师" (see below), which is how the test recognises a teacher's
    // profile.
    peer_.setReply(
        "FINDBODYINFO",
        PeerReply::json(ok({{"obj", {{"idiograph", "认真"}}}, {"relObj", "数学"}, {"images", "upload/post/1.jpg"}})));

    auto feed = std::make_shared<ClassFieldController>();
    feed->classCode = "C1";
    feed->parent = parent;
    auto nav = std::make_shared<NavigationController>(feed);
    show(nav);
    // Advances the clock half a second before waiting for the feed's reply.
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDCLASSPOST", "FINDCLASSPOST"));

    auto cells = ui.findAll<ClassFieldCell>();
    ASSERT_FALSE(cells.empty());
    // Tapping the first cell's head photo opens the author's profile through the route table.
    ui.tap(cells.front()->headPhotoView);
    ui.settle();
    auto profile = std::dynamic_pointer_cast<UserInfoController>(nav->topViewController());
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(replied("FINDBODYINFO", "FINDBODYINFO"));
    // The request pairs the post's author code and type with the session parent's code.
    EXPECT_EQ(packets("FINDBODYINFO").at(0),
              R"({"requestType":"FINDBODYINFO","objCode":"TC0007","objType":"T","parentCode":"PN0001"})");
    EXPECT_TRUE(ui.sees("张强"));
    EXPECT_TRUE(ui.sees("数学老师"));
    // The head photo's address is the peer's base URL followed by the post's relative headPhoto
    // path.
    EXPECT_EQ(profile->myimgView->imageURL, peer_.baseURL() + "upload/t.jpg");

    // Row {1, 1} is the profile's album row.
    ui.tapRow(*profile->myTableView, {1, 1});
    ui.settle();
    auto posts = std::dynamic_pointer_cast<UserInfoFieldController>(nav->topViewController());
    ASSERT_NE(posts, nullptr);
    // The posts screen is handed the very same parent object, since the pointers compare equal.
    EXPECT_EQ(posts->parent, parent);
    ui.advance(0.5);
    ASSERT_TRUE(replied("FINDMYCLASSPOST", "FINDMYCLASSPOST"));
    // The author's posts are asked for starting at page "1", with the parent code appended.
    EXPECT_EQ(
        packets("FINDMYCLASSPOST").at(0),
        R"({"requestType":"FINDMYCLASSPOST","authorCode":"TC0007","authorType":"T","pageNumber":"1","parentCode":"PN0001"})");
    EXPECT_TRUE(ui.sees("秋游"));
}

}  // namespace
