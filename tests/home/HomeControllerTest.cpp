// The Home tab driven as a parent would: loading and the signed-in state,
// the header, the child switcher, banners, phone and note actions, the
// liveness beat on the manual clock and the pull-down re-login against the
// application-server peer.
#include <gtest/gtest.h>

#include "common/Banner.h"
#include "common/Classes.h"
#include "common/Destinations.h"
#include "common/Router.h"
#include "home/AdViewController.h"
#include "home/NoticeView.h"
#include "home/NoticeViewController.h"
#include "platform/DeviceInfo.h"
#include "platform/Image.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "platform/services/SoundPlayer.h"
#include "tests/home/HomeTestSupport.h"
#include "widgets/FloatView.h"
#include "widgets/HomeBtn.h"
#include "widgets/NameButton.h"
#include "widgets/TS_CycleScrollView.h"

using namespace platform;
using hometest::child;
using hometest::loginReply;

namespace {

class HomeControllerTest : public hometest::HomeTest {};

TEST_F(HomeControllerTest, LoadingWritesTheFirstChildIntoTheSignedInStateAndShowsIt) {
    // The default login reply is used, and its first child becomes the current one.
    open();
    auto app = SignedInSession::shared();
    EXPECT_EQ(app->stuCode, "A1");
    EXPECT_EQ(app->schCode, "SC1");
    EXPECT_EQ(app->classCode, "CL1");
    EXPECT_EQ(app->parentCode(), "P1");
    ASSERT_TRUE(app->parent);
    EXPECT_EQ(app->parent->cityCode, "C1");
    EXPECT_EQ(app->userType, "P");

    EXPECT_EQ(nav->navigationBar()->title(), "Tesmira");
    EXPECT_EQ(home->nameLabel->text, "小明");
    EXPECT_EQ(home->schoolNameLabel->text, "SC1学校");
    EXPECT_EQ(home->classNameLabel->text, "三年级2班");
    EXPECT_EQ(home->teaNameLabel->text, "班主任: 王老师");
    EXPECT_FALSE(home->phoneBtn->hidden);
    EXPECT_EQ(home->nameBtn->nameLabel->text, "小明");
    // The notice strip sits at 215 and is 60 high, and the picture starts below it at 215 + 60 =
    // 275. The scroll content covers the picture's bottom edge (595) plus 49 and 44, 688 in total.
    EXPECT_EQ(home->noticeView->frame(), Rect(0, 215, 320, 60));
    EXPECT_EQ(home->downImageView->frame(), Rect(0, 275, 320, 320));
    EXPECT_EQ(home->myScrollView->contentSize.height, 275 + 320 + 49 + 44);
    // Nothing is sent on loading.
    ui.run();
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(HomeControllerTest, WithoutChildrenTheStateIsEmptyAndEveryActionSaysSo) {
    open(loginReply(Json::array()));
    auto app = SignedInSession::shared();
    EXPECT_EQ(app->stuCode, "");
    EXPECT_EQ(app->schCode, "");
    EXPECT_EQ(app->classCode, "");
    // The state's codes are cleared, but the parent code still comes from the parent record.
    EXPECT_EQ(app->parentCode(), "P1");
    EXPECT_FALSE(home->nameBtn);
    EXPECT_EQ(home->teaNameLabel->text, "班主任: 暂无");
    EXPECT_TRUE(home->phoneBtn->hidden);
    EXPECT_TRUE(ui.sees("暂未发布学校通知"));

    // Each entry point refuses without children: the note button raises an alert, a grid button
    // shows a HUD message, and the notice strip pushes nothing.
    ui.tap(home->noteBtn);
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "暂无数据" [知道了])");
    ui.pressAlertButton("知道了");

    ui.tap(home->gridButtons[0]);
    EXPECT_EQ(ui.hudText(), "你没有添加孩子，暂不能查看");
    // One second on the manual clock is enough for the HUD message to disappear.
    ui.advance(1.0);
    EXPECT_EQ(ui.hudText(), "");
    ui.tap(home->noticeView);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(HomeControllerTest, ChoosingAChildRewritesTheStateHeaderStripAndGrid) {
    open();
    ASSERT_EQ(home->gridButtons[2]->nameLabel->text, "课程表");
    // chooseChild(1) picks the second child of the default reply. That child has a different
    // school, a different class and a differently worded teacher label.
    chooseChild(1);
    auto app = SignedInSession::shared();
    EXPECT_EQ(home->btnIndex, 1u);
    EXPECT_EQ(app->stuCode, "B2");
    EXPECT_EQ(app->schCode, "SC2");
    EXPECT_EQ(app->classCode, "CL2");
    EXPECT_EQ(home->nameBtn->nameLabel->text, "小红");
    EXPECT_EQ(home->teaNameLabel->text, "老师：王老师");
    EXPECT_EQ(home->lastSchCode, "SC2");
    // Choosing a child also closes the switcher and drops its table.
    EXPECT_FALSE(home->isTableViewOpen);
    EXPECT_FALSE(home->studentTableView);
    // Only the middle three buttons change for a kindergarten.
    const char* titles[] = {"班级圈",   "校园缴费", "本周计划", "育儿园",  "教育日志",
                            "校园风采", "打卡考勤", "请假",     "问卷调查"};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(home->gridButtons[i]->nameLabel->text, titles[i]) << i;
    // The third button gets a new title, yet its image is still the one named mk_kechengbiao.
    EXPECT_EQ(home->gridButtons[2]->imgView->image->name(), "mk_kechengbiao");
    // The notice strip follows the chosen child (who has no notices… here one).
    ASSERT_TRUE(home->noticeStrip);
    EXPECT_EQ(home->noticeStrip->viewsArray.at(0)->contentLabel->text, "通知 B2");
    // It reads the child's own notices, not a copy of them.
    EXPECT_EQ(home->noticeStrip->notices.get(), &home->students[1]->homeNotices);

    // The notice list opens for the chosen child.
    ui.tap(home->noticeView);
    ui.settle();
    auto list = std::dynamic_pointer_cast<NoticeViewController>(nav->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->student->stuCode, "B2");
    EXPECT_EQ(list->schoolCode, "SC2");
}

TEST_F(HomeControllerTest, TheSwitcherListsEveryChildAndClosesAfterItsFade) {
    open();
    ui.tapRightBarButton(*nav);
    ASSERT_TRUE(home->isTableViewOpen);
    auto table = home->studentTableView;
    // The table is 107 high, which is the first row's 57 plus the second row's 50, so both
    // children fit exactly.
    EXPECT_EQ(table->frame(), Rect(195, 0, 120, 107));
    EXPECT_EQ(table->rectForRow({0, 0}).height(), 57);
    EXPECT_EQ(table->rectForRow({0, 1}).height(), 50);
    EXPECT_TRUE(ui.sees("小红"));
    // A second tap starts the fade. Only when 0.5 seconds have passed on the manual clock is the
    // flag cleared and the table detached.
    ui.tapRightBarButton(*nav);
    EXPECT_TRUE(home->isTableViewOpen);  // until the fade ends
    ui.advance(0.5);
    EXPECT_FALSE(home->isTableViewOpen);
    EXPECT_EQ(table->superview(), nullptr);
}

TEST_F(HomeControllerTest, BannersAreRebuiltForAnotherSchoolWithoutPilingUp) {
    // The first two children share school SC1 and its two banners, while the third child's school
    // SC2 has a single banner.
    auto kids = Json::array({child("A1", "小明", "SC1", "X", "CL1"), child("A2", "小刚", "SC1", "X", "CL3"),
                             child("B2", "小红", "SC2", "K", "CL2")});
    kids[0]["banners"] =
        Json::array({{{"type", "L"}, {"adUrl", "http://x/1"}}, {{"type", "L"}, {"adUrl", "http://x/2"}}});
    kids[1]["banners"] = kids[0]["banners"];
    kids[2]["banners"] = Json::array({{{"type", "L"}, {"adUrl", "http://x/3"}}});
    open(loginReply(kids));
    auto first = home->AdImageView;
    ASSERT_TRUE(first);
    chooseChild(1);  // same school: the same banner view
    EXPECT_EQ(home->AdImageView, first);
    chooseChild(2);
    ASSERT_TRUE(home->AdImageView);
    EXPECT_NE(home->AdImageView, first);
    // Switching schools replaces the old pager instead of stacking another on top: the old one is
    // detached and only one TS_CycleScrollView remains among the scroll view's subviews.
    EXPECT_EQ(first->superview(), nullptr);
    int pagers = 0;
    for (auto& v : home->myScrollView->subviews()) pagers += dynamic_cast<TS_CycleScrollView*>(v.get()) != nullptr;
    EXPECT_EQ(pagers, 1);
    EXPECT_EQ(home->AdImageView->totalPages(), 1);
}

TEST_F(HomeControllerTest, TheCarouselAdvancesEveryFourSecondsOnlyWithTwoBannersAndWhileShown) {
    auto kids = hometest::twoChildren();
    kids[0]["banners"] = Json::array({{{"type", "L"}}, {{"type", "L"}}, {{"type", "L"}}});
    open(loginReply(kids));
    auto pager = home->AdImageView;
    ASSERT_TRUE(pager);
    // Started with a fire date in the past: the first step comes at once.
    ui.advance(0.5);
    EXPECT_EQ(pager->currentPage(), 1);
    ui.advance(3.0);
    EXPECT_EQ(pager->currentPage(), 1);
    ui.advance(1.0);
    EXPECT_EQ(pager->currentPage(), 2);
    // Covered by a pushed screen: the carousel stands still.
    ui.tap(home->gridButtons[0]);
    ui.settle();
    int page = pager->currentPage();
    ui.advance(12.0);
    EXPECT_EQ(pager->currentPage(), page);

    // One banner never moves.
    backHome();
    chooseChild(1);  // SC2 has no banners: the placeholder
    EXPECT_FALSE(home->AdImageView);
    // When there are no banners, a plain placeholder image view takes the place of the pager.
    ASSERT_TRUE(home->adPlaceholderView);
    EXPECT_EQ(home->adPlaceholderView->image->name(), "广告默认");
}

TEST_F(HomeControllerTest, ABannerTapOpensTheAdPageByType) {
    struct Case {
        const char* type;
        const char* adUrl;
        const char* expected;  // nullptr: nothing opens
    };
    const Case cases[] = {
        {"L", "http://x/l", "http://x/l"},
        {"R", "http://x/r", "http://x/r"},
        {"K", "http://x/k", "http://x/k?userCode=P%201&userType=P"},
        {"K", "http://x/k?a=1&", "http://x/k?a=1&userCode=P%201&userType=P"},
        {"X", "http://x/other", nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.adUrl);
        auto kids = hometest::twoChildren();
        kids[0]["banners"] = Json::array({{{"type", c.type}, {"adUrl", c.adUrl}, {"content", "<p>hi</p>"}}});
        // parent belongs to the fixture. It is set before each open so that the login reply
        // carries the code.
        parent->parentCode = "P 1";  // the signed-in parent's, escaped in the address
        open(loginReply(kids));
        // The pager's delegate method is called directly, bypassing any touch handling.
        home->didClickPage(*home->AdImageView, 0);
        ui.settle();
        auto page = std::dynamic_pointer_cast<AdViewController>(nav->topViewController());
        if (!c.expected) {
            EXPECT_FALSE(page);
            continue;
        }
        ASSERT_TRUE(page);
        EXPECT_EQ(page->urlStr, c.expected);
        EXPECT_EQ(page->htmlStr, "<p>hi</p>");
        EXPECT_EQ(page->type, c.type);
    }
}

TEST_F(HomeControllerTest, ThePhoneDialsOnlyACheckedNumberOnAPhone) {
    struct Case {
        const char* machine;
        const char* number;
        const char* dialled;  // nullptr: nothing dialled
        bool alert;
    };
    const Case cases[] = {
        {"iPhone6,1", "139-0000-0000", "tel:13900000000", false},
        {"iPhone6,1", " +86 139 0000 0000 ", "tel:+8613900000000", false},
        {"iPhone6,1", "139;rm", nullptr, false},
        {"iPhone6,1", "10086?x=1", nullptr, false},
        {"iPhone6,1", "", nullptr, false},
        {"iPad2,1", "139-0000-0000", nullptr, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.number);
        // Opened URLs, alerts and the hardware model are global, so each case resets them before
        // opening Home again.
        Application::shared().reset();
        AlertBase::dismissAll();
        DeviceInfo::setHardwareMachine(c.machine);
        auto kids = hometest::twoChildren();
        kids[0]["teaher"]["mobilePhone"] = c.number;
        open(loginReply(kids));
        ui.tap(home->phoneBtn);
        auto& opened = Application::shared().openedURLs();
        if (c.dialled) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.dialled);
        } else {
            EXPECT_TRUE(opened.empty());
        }
        EXPECT_EQ(ui.alert() != nullptr, c.alert);
        if (c.alert) {
            EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "该设备没有电话功能" [知道了])");
        }
    }
    // Restore the device model so later tests see the default.
    DeviceInfo::reset();
}

TEST_F(HomeControllerTest, TheTeachersPhoneShowsOnlyWhenPublic) {
    auto kids = hometest::twoChildren();
    // isShow "N" on the second child's teacher hides the phone button once that child is chosen.
    kids[1]["teaher"]["isShow"] = "N";
    open(loginReply(kids));
    EXPECT_FALSE(home->phoneBtn->hidden);
    chooseChild(1);
    EXPECT_TRUE(home->phoneBtn->hidden);
}

TEST_F(HomeControllerTest, ASchoolChildsNoteOpensAPrivateChatWithTheTeacher) {
    std::string askedId, askedTitle;
    // privateChatMaker returns a replaceable factory. Here it is swapped for one that records the
    // teacher's id and name and returns a plain root screen.
    HomeController::privateChatMaker() = [&](const std::string& id, const std::string& title) {
        askedId = id;
        askedTitle = title;
        return std::make_shared<RootViewController>();
    };
    open();
    ui.tap(home->noteBtn);
    ui.settle();
    EXPECT_EQ(askedId, "T-A1");
    EXPECT_EQ(askedTitle, "王老师");
    EXPECT_EQ(topClass(), "RootViewController");
}

TEST_F(HomeControllerTest, TheMusicQuestionIsAskedOnTheFirstLoadOnly) {
    // Removing the flag makes this the first load, so the question is asked.
    UserDefaults::standard().removeObjectForKey("YES");
    SoundPlayer::shared().reset();
    open();
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "" / "即将播放背景音乐" [播放] [不播放])");
    // The flag is saved as soon as the question appears, before any answer is given.
    EXPECT_TRUE(UserDefaults::standard().boolForKey("YES"));
    ui.pressAlertButton("播放");
    EXPECT_TRUE(SoundPlayer::shared().isPlaying("play"));
    EXPECT_EQ(SoundPlayer::shared().player("play")->file(), "play.mp3");
    EXPECT_FALSE(SignedInSession::shared()->floatView->isHiden);

    // The next load asks nothing and hides the floating button.
    SignedInSession::resetShared();
    open();
    EXPECT_FALSE(ui.alert());
    EXPECT_TRUE(SignedInSession::shared()->floatView->isHiden);
}

TEST_F(HomeControllerTest, TheLivenessBeatGoesOutEvery600SecondsFromLoading) {
    open();
    // The beat is timed from loading: after 599 seconds nothing has been sent, and one more second
    // sends the first beat.
    ui.advance(599);
    ui.run();
    EXPECT_EQ(peer.requestCount(), 0u);
    ui.advance(1);
    ASSERT_TRUE(peer.waitForRequests(1));
    auto first = peer.requests().at(0);
    EXPECT_EQ(first.path, "/portalis/inface");
    // The packet carries the city and the parent code from the signed-in state.
    EXPECT_EQ(first.packet, R"({"requestType":"BEATLIVENESSP","cityCode":"C1","parentCode":"P1"})");
    // Wait until the client reports the first beat finished, so that the next beat shows up as a
    // separate request.
    ASSERT_TRUE(
        runUntil([] { return ZorvoAPIClient::sharedClient()->isFinishedHttpRequestsWithHttpFormat("BEATLIVENESST"); }));
    ui.advance(600);
    ASSERT_TRUE(peer.waitForRequests(2));
    EXPECT_EQ(peer.requests().at(1).requestType, "BEATLIVENESSP");
}

TEST_F(HomeControllerTest, AReplacedHomeTabSendsNoMoreBeats) {
    open();
    // Releasing every strong reference must destroy the controller, so its repeating timer cannot
    // keep it alive. 1200 seconds, two intervals, then pass without a beat.
    std::weak_ptr<HomeController> old = home;
    nav.reset();
    home.reset();
    window->setRootViewController(nullptr);
    ui.run();
    EXPECT_TRUE(old.expired());
    ui.advance(1200);
    ui.run();
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(HomeControllerTest, APullLogsInAgainWithTheSavedAccount) {
    auto app = SignedInSession::shared();
    app->tel = "13800000000";
    // The saved phone number and password are sent exactly as stored.
    app->passWord = "E1DB6F0379E148A24BE84916D1457BD0";
    auto renewed = hometest::twoChildren();
    renewed[0]["examResultTime"] = "2023-11-10 08:00:00";
    renewed[0]["stuName"] = "小明明";
    renewed[0]["classCode"] = "CL7";
    renewed[0]["teaher"]["tchName"] = "李老师";
    renewed[0]["notices"] = Json::array({{{"content", "新通知"}, {"createTime", "2023-11-12 08:00:00"}}});
    peer.setReply("PARENTLOGIN", testsupport::PeerReply::json(loginReply(renewed)));
    open();
    auto before = home->loginResult;
    EXPECT_TRUE(home->gridButtons[4]->markImgView->hidden);
    // Holding replies back keeps the request in flight, so _reloading can be seen set before the
    // reply lands.
    holdReplies();
    ui.pullToRefresh(*home->myScrollView);
    EXPECT_TRUE(home->_reloading);
    releaseReplies();
    ASSERT_TRUE(runUntil([&] { return !home->_reloading; }));
    ASSERT_EQ(peer.requestCount(), 1u);
    EXPECT_EQ(
        peer.requests()[0].packet,
        R"({"requestType":"PARENTLOGIN","mobilePhone":"13800000000","loginPwd":"E10ADC3949BA59ABBE56E057F20F883E","clientType":"IOS","versionCode":"23"})");
    EXPECT_NE(home->loginResult, before);
    // The marks follow the new reply: test scores are newer than never.
    EXPECT_FALSE(home->gridButtons[4]->markImgView->hidden);
    EXPECT_FALSE(dock->items()[0]->markView->hidden);
    // The header and the notice strip show the current child of the new reply.
    EXPECT_EQ(home->currentStudent(), home->loginResult->result->students[0]);
    EXPECT_EQ(home->nameLabel->text, "小明明");
    EXPECT_EQ(home->teaNameLabel->text, "班主任: 李老师");
    ASSERT_TRUE(home->noticeStrip);
    EXPECT_EQ(home->noticeStrip->viewsArray.at(0)->contentLabel->text, "新通知");
    EXPECT_EQ(app->classCode, "CL7");
}

TEST_F(HomeControllerTest, AReloginWithFewerChildrenKeepsTheCurrentChildInRange) {
    peer.setReply("PARENTLOGIN",
                  testsupport::PeerReply::json(loginReply(Json::array({child("C3", "小强", "SC3", "X", "CL9")}))));
    open();
    // Index 1 is out of range for the one-child reply, so the relogin resets it to 0 and rewrites
    // the state from that child.
    chooseChild(1);
    ui.pullToRefresh(*home->myScrollView);
    ASSERT_TRUE(runUntil([&] { return !home->_reloading; }));
    EXPECT_EQ(home->btnIndex, 0u);
    ASSERT_EQ(home->students.size(), 1u);
    EXPECT_EQ(home->currentStudent()->stuCode, "C3");
    EXPECT_EQ(SignedInSession::shared()->stuCode, "C3");
    EXPECT_EQ(home->nameLabel->text, "小强");
    // Every action works on the one child left.
    std::vector<std::pair<RouteContext, route::param::PaymentController>> opened;
    // This route handler captures the context and parameters of the payment screen. Clearing the
    // router after the tap keeps it from affecting other tests.
    Router::shared().add(route::PaymentController,
                         [&](const RouteContext& context, const route::param::PaymentController& parameters) {
                             opened.emplace_back(context, parameters);
                             return std::make_shared<RootViewController>();
                         });
    ui.tap(home->gridButtons[1]);
    ui.settle();
    Router::shared().clear();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].second.stuCode, "C3");
    // The route context holds the same student object that Home treats as current.
    EXPECT_EQ(opened[0].first.child, home->currentStudent());
}

TEST_F(HomeControllerTest, AFailedReloginKeepsTheChildrenAndSaysWhy) {
    struct Case {
        testsupport::PeerReply reply;
        const char* message;
        double shown;
    };
    Json refused = {{"RETURN_CODE", "01"}, {"RETURN_MSG", "密码错误"}};
    // A refused reply shows the server's own message for 0.5 seconds. A closed connection shows a
    // generic message for 0.75 seconds.
    const Case cases[] = {{testsupport::PeerReply::json(refused), "密码错误", 0.5},
                          {testsupport::PeerReply::close(), "网络连接失败", 0.75}};
    open();
    auto before = home->loginResult;
    // One good pull: "上次更新" shows its time, and failed pulls leave it.
    peer.setReply("PARENTLOGIN", testsupport::PeerReply::json(loginReply(hometest::twoChildren())));
    // One successful pull first gives the last-updated label a time, formatted from the manual
    // clock.
    ui.pullToRefresh(*home->myScrollView);
    ASSERT_TRUE(runUntil([&] { return !home->_reloading; }));
    before = home->loginResult;
    const std::string updated = home->refreshHeaderView->lastUpdatedLabel()->text;
    EXPECT_EQ(updated, "上次更新: " + platform::formatDate(platform::clock().now(), "MM'-'dd HH':'mm':'ss"));
    ui.advance(1);
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The clock moves on before each failed pull, so a label rewritten by the failure would
        // show a different time.
        ui.advance(2);
        peer.queueReply("PARENTLOGIN", c.reply);
        ui.pullToRefresh(*home->myScrollView);
        ASSERT_TRUE(runUntil([&] { return !home->_reloading; }));
        EXPECT_EQ(ui.hudText(), c.message);
        // The message is still there 0.01 seconds before its duration ends and gone right at the
        // end, which checks the exact duration.
        ui.advance(c.shown - 0.01);
        EXPECT_EQ(ui.hudText(), c.message);
        ui.advance(0.01);
        EXPECT_EQ(ui.hudText(), "");
        EXPECT_EQ(home->loginResult, before);
        EXPECT_EQ(home->students.size(), 2u);
        EXPECT_EQ(home->refreshHeaderView->state(), RefreshState::Normal);
        EXPECT_EQ(home->refreshHeaderView->lastUpdatedLabel()->text, updated);
    }
}

// The child's photo and each banner's picture come from their addresses
// through the image cache, the placeholders showing until they arrive.
TEST_F(HomeControllerTest, TheChildsPhotoAndTheBannersLoadFromTheirAddresses) {
    // An 8 × 6 solid JPEG with every channel at 90, served both as the photo and as the banner
    // picture.
    const std::string picture = Image::fromRgb(8, 6, std::vector<std::uint8_t>(8 * 6 * 3, 90))->jpegData(0.9);
    peer.servePage("/portalis/upload/head/A1.jpg", picture, "image/jpeg");
    peer.servePage("/portalis/upload/ad1.jpg", picture, "image/jpeg");
    auto kids = hometest::twoChildren();
    kids[0]["headImg"] = "upload/head/A1.jpg";
    kids[0]["banners"] = Json::array({{{"type", "L"}, {"imgUrl", "upload/ad1.jpg"}, {"title", "开学典礼"}}});
    open(loginReply(kids));
    // Placeholders carry a name while downloaded images have none, so an empty name means the
    // download has replaced the placeholder.
    ASSERT_TRUE(until([&] { return home->userView->image && home->userView->image->name().empty(); }));
    EXPECT_EQ(home->userView->image->pixelWidth(), 8);
    auto page = std::dynamic_pointer_cast<ImageView>(home->pageAtIndex(0));
    ASSERT_TRUE(page);
    ASSERT_TRUE(until([&] { return page->image && page->image->name().empty(); }));
    // At least one request reached the peer; the pager may ask for the picture more than once.
    EXPECT_GE(peer.pageHits("/portalis/upload/ad1.jpg"), 1u);

    // A child without a photo shows the placeholder alone.
    chooseChild(1);
    ASSERT_TRUE(home->userView->image);
    EXPECT_EQ(home->userView->image->name(), "家长");
}

TEST_F(HomeControllerTest, AnEditedChildsPhotoReloadsTheHeader) {
    open();
    home->userView->image = nullptr;
    auto edited = std::make_shared<Student>();
    edited->headImg = "upload/a.jpg";
    // The posted student's photo address is not served, so the header is rebuilt at once with the
    // named placeholder.
    NotificationCenter::defaultCenter().post("NotificationPassStuInfo", {}, {{"student", edited}});
    ASSERT_TRUE(home->userView->image);
    EXPECT_EQ(home->userView->image->name(), "家长");
}

}  // namespace
