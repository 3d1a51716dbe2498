// The person profile against the application-server peer: the request for
// each kind of person code, what the user sees after a good reply, a refusal,
// a network failure and a reply with values missing, the album row with and
// without pictures, and where a tap on it leads.
#include "personal/UserInfoController.h"

#include <gtest/gtest.h>

#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/Router.h"
#include "common/SignedInSession.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/ui/UI.h"
#include "support/AppScreenTest.h"
#include "widgets/ChangeParentInfoTableViewCell.h"

using namespace platform;
using testsupport::PeerReply;

namespace {

// Builds a success reply. The images member is added only for a non-null argument, so Json() gives
// a reply with no picture list at all, which differs from an empty string.
PeerReply profileReply(Json images, const std::string& relObj = "陈小华", const std::string& relation = "妈妈") {
    Json result = {{"obj", {{"idiograph", "陪伴是最好的教育"}, {"relation", relation}}}, {"relObj", relObj}};
    if (!images.is_null()) result["images"] = images;
    return PeerReply::json({{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", result}});
}

// Each test builds its screen through open() after queueing the reply the screen's request will
// get.
class UserInfoControllerTest : public testsupport::AppScreenTest {
protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        // The bounds are set before any screen is built, so the row heights checked below come
        // from the same screen size in every test.
        Screen::setBounds({0, 0, 320, 568});
        // The signed-in parent's code is the parentCode every profile request is expected to
        // carry.
        parent = Parent::parentWithDict({{"parentCode", "PN0001"}, {"parentName", "李建国"}});
        SignedInSession::shared()->parent = parent;
        // The field screen's route is replaced by a recorder. Each navigation appends its
        // parameters to opened and gets a blank controller, so a tap's destination is checked
        // without the real screen.
        Router::shared().add(route::UserInfoFieldController,
                             [this](const RouteContext&, const route::param::UserInfoFieldController& p) {
                                 opened.push_back(p);
                                 return std::make_shared<ViewController>();
                             });
    }
    void TearDown() override {
        // The recorder route captures this fixture, so it is cleared before the fixture's members
        // go.
        Router::shared().clear();
        nav.reset();
        window.reset();
        screen.reset();
        AppScreenTest::TearDown();
    }

    // The profile of `userId` at the bottom of a navigation stack, as an opener makes it.
    void open(const std::string& userId) {
        // Clearing the records makes packets() and loaded() see only this opening's request, which
        // matters when a test opens several times.
        peer.clearRecords();
        screen = std::make_shared<UserInfoController>();
        screen->userId = userId;
        screen->userName = "王芳";
        screen->userHeadPhoto = peer.url("/portalis/upload/head/" + userId + ".jpg");
        screen->parent = parent;
        window = makeWindow();
        nav = std::make_shared<NavigationController>(screen);
        window->setRootViewController(nav);
        // Lets the screen load and send its profile request.
        ui.run();
    }
    bool loaded() { return replied("FINDBODYINFO", "FINDBODYINFO"); }

    // Gives null when the cell at section 1, row r is not this cell type. Row 0 holds the
    // signature and row 1 the album.
    std::shared_ptr<ChangeParentInfoTableViewCell> row(int r) {
        return std::dynamic_pointer_cast<ChangeParentInfoTableViewCell>(screen->myTableView->cellForRow({1, r}));
    }
    // Collects the image address of each tagged picture view at tags kAlbumPictureTag to
    // kAlbumPictureTag+2. With no album row the vector stays empty.
    std::vector<std::string> albumPictures() {
        std::vector<std::string> urls;
        auto album = row(1);
        for (int i = 0; album && i < 3; ++i)
            if (auto picture =
                    std::dynamic_pointer_cast<ImageView>(album->viewWithTag(UserInfoController::kAlbumPictureTag + i)))
                urls.push_back(picture->imageURL);
        return urls;
    }
    // This label shows the relation line: relObj, 的 and the relation for a parent, and relObj
    // followed by 老师 otherwise.
    std::string secondLine() const { return screen->myparentPhoneLabel->text; }

    std::shared_ptr<Parent> parent;
    std::shared_ptr<UserInfoController> screen;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    std::vector<route::param::UserInfoFieldController> opened;
    testsupport::AppServerPeer& peer = peer_;
};

TEST_F(UserInfoControllerTest, ThePersonsKindComesFromTheCodeAndGoesIntoTheRequestTheSecondLineAndTheirPosts) {
    struct Case {
        const char* userId;
        const char* packet;
        const char* secondLine;
        const char* type;
    };
    // The kind comes from the code: TR or TC gives T, PN gives P, and TR wins over PN. With
    // neither marker the kind is empty, yet the second line takes the teacher form.
    const Case cases[] = {
        {"PN0002", R"({"requestType":"FINDBODYINFO","objCode":"PN0002","objType":"P","parentCode":"PN0001"})",
         "陈小华的妈妈", "P"},
        {"TR0001", R"({"requestType":"FINDBODYINFO","objCode":"TR0001","objType":"T","parentCode":"PN0001"})",
         "陈小华老师", "T"},
        {"TC0007", R"({"requestType":"FINDBODYINFO","objCode":"TC0007","objType":"T","parentCode":"PN0001"})",
         "陈小华老师", "T"},
        // Both markers: the teacher's wins.
        {"PNTR03", R"({"requestType":"FINDBODYINFO","objCode":"PNTR03","objType":"T","parentCode":"PN0001"})",
         "陈小华老师", "T"},
        // No marker: no kind, but the request keeps the parent's code.
        {"X0009", R"({"requestType":"FINDBODYINFO","objCode":"X0009","objType":"","parentCode":"PN0001"})",
         "陈小华老师", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userId);
        opened.clear();
        peer.queueReply("FINDBODYINFO", profileReply("upload/post/1.jpg"));
        open(c.userId);
        ASSERT_TRUE(loaded());
        ASSERT_EQ(packets("FINDBODYINFO").size(), 1u);
        EXPECT_EQ(packets("FINDBODYINFO")[0], c.packet);
        EXPECT_EQ(secondLine(), c.secondLine);

        // With one picture the album row opens the field screen. It receives the viewed person's
        // code, not the signed-in parent's, together with the kind from that code.
        ui.tapRow(*screen->myTableView, {1, 1});
        ui.settle();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].parentCode, c.userId);
        EXPECT_EQ(opened[0].type, c.type);
        EXPECT_EQ(testsupport::ScreenDriver::stack(*nav).size(), 2u);
        // The tapped row is deselected after the push.
        EXPECT_FALSE(screen->myTableView->indexPathForSelectedRow().has_value());
    }
}

TEST_F(UserInfoControllerTest, AGoodReplyShowsThePersonTheSignatureAndTheFirstThreePictures) {
    // The reply is held so the screen can be seen while its request is still pending.
    peer.queueReply(
        "FINDBODYINFO",
        profileReply("upload/post/1.jpg,upload/post/2.jpg,upload/post/3.jpg,upload/post/4.jpg,upload/post/5.jpg")
            .held());
    open("PN0002");
    EXPECT_EQ(nav->navigationBar()->title(), "详细资料");
    // While the reply is on its way: the opener's portrait and name, and the waiting overlay.
    ASSERT_TRUE(peer.waitForHeld(1));
    ui.run();
    EXPECT_EQ(ui.hudText(), "努力获取数据...");
    EXPECT_TRUE(ui.sees("王芳"));
    EXPECT_EQ(screen->myimgView->imageURL, peer.url("/portalis/upload/head/PN0002.jpg"));
    EXPECT_EQ(row(0)->detailLabel->text, "");
    // Before the reply the album row has its plain height of 54.
    EXPECT_EQ(screen->myTableView->rectForRow({1, 1}).height(), 54);

    peer.release();
    // Only after the release does the reply arrive, which fills the screen and removes the
    // overlay.
    ASSERT_TRUE(loaded());
    ui.settle();
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_TRUE(ui.sees("陈小华的妈妈"));
    EXPECT_TRUE(ui.sees(UserInfoController::kSignatureTitle));
    EXPECT_TRUE(ui.sees("陪伴是最好的教育"));
    EXPECT_TRUE(ui.sees(UserInfoController::kAlbumTitle));
    // Five pictures arrive, but only the first three are shown, each resolved against the peer's
    // base address.
    EXPECT_EQ(albumPictures(),
              (std::vector<std::string>{peer.baseURL() + "upload/post/1.jpg", peer.baseURL() + "upload/post/2.jpg",
                                        peer.baseURL() + "upload/post/3.jpg"}));
    EXPECT_EQ(row(1)->accessoryType, CellAccessory::DisclosureIndicator);
    // The header row is 70 high and the signature row 54. The album row is 73 once it has
    // pictures.
    EXPECT_EQ(screen->myTableView->rectForRow({0, 0}).height(), 70);
    EXPECT_EQ(screen->myTableView->rectForRow({1, 0}).height(), 54);
    EXPECT_EQ(screen->myTableView->rectForRow({1, 1}).height(), 73);
    // The other rows open nothing.
    ui.tapRow(*screen->myTableView, {0, 0});
    ui.tapRow(*screen->myTableView, {1, 0});
    ui.settle();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(screen->myTableView->indexPathForSelectedRow().has_value());
}

TEST_F(UserInfoControllerTest, TheAlbumRowOffersThePostsOnlyWhenThePersonHasPictures) {
    struct Case {
        const char* what;
        Json images;
        std::size_t pictures;
    };
    // A null Json leaves the images member out of the reply. Empty entries between commas are
    // skipped, so ",upload/post/9.jpg," gives one picture.
    const Case cases[] = {
        {"no picture list", Json(), 0},
        {"an empty list", "", 0},
        {"only separators", ",,", 0},
        {"one picture among empty entries", ",upload/post/9.jpg,", 1},
        {"two pictures", "upload/post/1.jpg,upload/post/2.jpg", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        peer.queueReply("FINDBODYINFO", profileReply(c.images));
        open("TR0001");
        ASSERT_TRUE(loaded());
        EXPECT_EQ(albumPictures().size(), c.pictures);
        // The height, disclosure mark and tap all follow the picture count: 73, a mark and one
        // opening with pictures, 54, none and no opening without.
        EXPECT_EQ(screen->myTableView->rectForRow({1, 1}).height(), c.pictures ? 73 : 54);
        EXPECT_EQ(row(1)->accessoryType, c.pictures ? CellAccessory::DisclosureIndicator : CellAccessory::None);
        ui.tapRow(*screen->myTableView, {1, 1});
        ui.settle();
        EXPECT_EQ(opened.size(), c.pictures ? 1u : 0u);
        EXPECT_FALSE(screen->myTableView->indexPathForSelectedRow().has_value());
    }
}

// A refusal shows the reply's RETURN_MSG, and a closed connection shows a fixed text. Either way
// the opener's name stays and the reply's fields stay empty.
TEST_F(UserInfoControllerTest, ARefusalOrANetworkFailureShowsItsTextForAMomentAndKeepsTheOpenersPerson) {
    struct Case {
        const char* what;
        PeerReply reply;
        const char* text;
    };
    const Case cases[] = {
        {"refused", PeerReply::json({{"RETURN_CODE", "01"}, {"RETURN_MSG", "用户不存在"}}), "用户不存在"},
        {"connection closed", PeerReply::close(), "网络连接失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer.queueReply("FINDBODYINFO", c.reply);
        open("PN0002");
        ASSERT_TRUE(loaded());
        EXPECT_EQ(ui.hudText(), c.text);
        EXPECT_TRUE(ui.sees("王芳"));
        EXPECT_EQ(secondLine(), "");
        EXPECT_EQ(row(0)->detailLabel->text, "");
        EXPECT_TRUE(albumPictures().empty());
        // The text is still shown at 0.7 seconds and gone by 0.8.
        ui.advance(0.7);
        EXPECT_EQ(ui.hudText(), c.text);
        ui.advance(0.1);
        EXPECT_EQ(ui.hudText(), "");
    }
}

TEST_F(UserInfoControllerTest, MissingOrOddValuesInAGoodReplyShowAsEmptyFields) {
    struct Case {
        const char* what;
        const char* userId;
        Json reply;
        const char* secondLine;
    };
    // Members of the wrong type read as empty. Without RESULT a parent's line is 的 alone and a
    // teacher's is 老师 alone; a null obj still lets relObj through.
    const Case cases[] = {
        {"no result, a parent", "PN0002", {{"RETURN_CODE", "00"}}, "的"},
        {"no result, a teacher", "TR0001", {{"RETURN_CODE", "00"}}, "老师"},
        {"values of the wrong kind",
         "PN0002",
         {{"RETURN_CODE", "00"},
          {"RESULT", {{"obj", "陈丽"}, {"relObj", {{"name", "陈小华"}}}, {"images", {"a.jpg"}}}}},
         "的"},
        {"a null person",
         "TR0001",
         {{"RETURN_CODE", "00"}, {"RESULT", {{"obj", nullptr}, {"relObj", "数学"}}}},
         "数学老师"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        peer.queueReply("FINDBODYINFO", PeerReply::json(c.reply));
        open(c.userId);
        ASSERT_TRUE(loaded());
        ui.settle();
        // These are good replies, so no text is left on the overlay.
        EXPECT_EQ(ui.hudText(), "");
        EXPECT_EQ(secondLine(), c.secondLine);
        EXPECT_EQ(row(0)->detailLabel->text, "");
        EXPECT_TRUE(albumPictures().empty());
    }
}

TEST_F(UserInfoControllerTest, AReplyAfterTheScreenHasGoneIsDropped) {
    peer.queueReply("FINDBODYINFO", profileReply("upload/post/1.jpg").held());
    open("PN0002");
    ASSERT_TRUE(peer.waitForHeld(1));
    // The weak pointer expiring shows that the pending request does not keep the screen alive.
    std::weak_ptr<UserInfoController> gone = screen;
    window->setRootViewController(std::make_shared<ViewController>());
    nav.reset();
    screen.reset();
    ui.settle();
    EXPECT_TRUE(gone.expired());
    // The reply is released only after the screen is gone, and it must arrive without touching the
    // destroyed screen.
    peer.release();
    EXPECT_TRUE(loaded());
}

TEST_F(UserInfoControllerTest, PresentedInAStackOfItsOwnItsBackPictureClosesIt) {
    // setReply answers every profile request, unlike a queued reply.
    peer.setReply("FINDBODYINFO", profileReply("upload/post/1.jpg"));
    window = makeWindow();
    auto chat = std::make_shared<ViewController>();
    window->setRootViewController(chat);
    ui.run();
    // A screen built from route parameters takes its parent from the signed-in session, which the
    // check below confirms.
    screen = UserInfoController::withRoute({}, {.userId = "TR0001", .userName = "王芳", .userHeadPhoto = ""});
    auto own = std::make_shared<NavigationController>(screen);
    chat->presentViewController(own, true);
    ui.settle();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(screen->parent, parent);
    EXPECT_TRUE(ui.sees("陈小华老师"));
    // The left bar button dismisses the whole presented stack, leaving the presenting screen with
    // nothing presented.
    ASSERT_TRUE(ui.tapLeftBarButton(*own));
    ui.settle();
    EXPECT_EQ(chat->presentedViewController(), nullptr);
}

}  // namespace
