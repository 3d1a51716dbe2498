// The Personal tab and its second-level screens against the
// application-server peer: the profile row, the re-login on a pull, the
// points page's address (and that the password digest never reaches the
// log), a saved profile that lacks values, where each row leads, the
// settings' music and floating-button switches, clearing the caches, the
// help page, the customer-service call and the about page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/Destinations.h"
#include "common/Router.h"
#include "common/SignedInSession.h"
#include "personal/AssistFunctionController.h"
#include "personal/MoreViewController.h"
#include "personal/SystemSettingsController.h"
#include "personal/VersionInfoViewController.h"
#include "platform/AppHome.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/services/SoundPlayer.h"
#include "platform/ui/UI.h"
#include "support/SignedInTest.h"
#include "tests/app/FrameCheck.h"
#include "widgets/FloatView.h"
#include "widgets/FunctionViewController.h"

using namespace platform;
using testsupport::PeerReply;
using testsupport::refused;
namespace fs = std::filesystem;

namespace {

// SetUp puts this value on the session as the password. The PARENTLOGIN packet must carry it as
// loginPwd, the points page URL must carry it reversed, and the log file must contain neither
// form.
const char* kDigest = "E10ADC3949BA59ABBE56E057F20F883E";

// Reads the whole file into a string. A file that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Routes for the profile and change-password destinations record each destination's name and
// RouteContext and return a plain controller, so tests can see where those rows lead without
// building the real screens.
class PersonalTabTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        SignedInSession::shared()->passWord = kDigest;
        // destination is captured by value because the handler is called long after this loop has
        // ended.
        for (auto destination : {route::NewParentInfoViewController, route::ChangePasswordViewController})
            Router::shared().add(destination, [this, destination](const RouteContext& c) {
                opened.emplace_back(destination.name());
                contexts.push_back(c);
                return std::make_shared<ViewController>();
            });
    }
    void TearDown() override {
        Router::shared().clear();
        screen.reset();
        SignedInTest::TearDown();
    }
    // Builds a parent login result with no students from the given parent record and shows a fresh
    // MoreViewController. Each call replaces the screen, which is how the profile-row test gives
    // every case its own tab.
    void open(Json parent = testsupport::familyParent()) {
        loginResult = LogInResult::loginResultWithDict(
            testsupport::ok({{"userType", "P"}, {"parent", parent}, {"students", Json::array()}}));
        screen = std::make_shared<MoreViewController>();
        screen->setLoginResult(loginResult);
        showInStack(screen);
    }
    // The profile row is row 0 of section 0. Null if that cell is not a ParentInfoTableViewCell.
    std::shared_ptr<ParentInfoTableViewCell> profileRow() {
        return std::dynamic_pointer_cast<ParentInfoTableViewCell>(screen->tableView->cellForRow({0, 0}));
    }
    // Taps row row of section 1 and returns the top controller cast to Screen, or null if the top
    // is another type. Rows 1, 2 and 3 are system settings, assist functions and version
    // information.
    template <class Screen>
    std::shared_ptr<Screen> openRow(int row) {
        ui.tapRow(*screen->tableView, {1, row});
        ui.settle();
        return std::dynamic_pointer_cast<Screen>(top());
    }

    std::shared_ptr<MoreViewController> screen;
    std::vector<std::string> opened;
    std::vector<RouteContext> contexts;
};

TEST_F(PersonalTabTest, TheProfileRowShowsTheParentAndZeroPointsWhenThereAreNone) {
    struct Case {
        const char* penny;
        const char* shown;
    };
    // Missing, empty, out-of-range, exponent and trailing-letter values must all show 0. The
    // lowest 64-bit signed value is included as one of the out-of-range cases.
    const Case cases[] = {{nullptr, "当前积分：0"},
                          {"", "当前积分：0"},
                          {"120", "当前积分：120"},
                          // Absurd points show as none.
                          {"-9223372036854775808", "当前积分：0"},
                          {"1e300", "当前积分：0"},
                          {"12abc", "当前积分：0"},
                          {"1000000000", "当前积分：1000000000"}};
    for (const auto& c : cases) {
        Json parent = testsupport::familyParent();
        parent["headPhoto"] = "upload/head/P1.jpg";
        if (c.penny) parent["penny"] = c.penny;
        open(parent);
        EXPECT_EQ(nav->navigationBar()->title(), "个人");
        auto row = profileRow();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->parentNameLabel->text, "李建国");
        EXPECT_EQ(row->parentPhoneLabel->text, "13800000000");
        EXPECT_EQ(row->jifenLabel->text, c.shown);
        // The photo URL is the peer's base URL with the record's relative path appended.
        EXPECT_EQ(row->imgView->imageURL, peer.baseURL() + "upload/head/P1.jpg");
    }
    for (const char* title : {"修改密码", "系统设置", "辅助功能", "版本信息", "退出账户", "爱·礼物"})
        EXPECT_TRUE(ui.sees(title)) << title;
    // Opening the tab and showing the row sends no PARENTLOGIN.
    EXPECT_TRUE(packets("PARENTLOGIN").empty()) << "the tab sends nothing until pulled";
}

TEST_F(PersonalTabTest, ThePointsPageCarriesTheDigestReversedAndTheDigestIsNeverLogged) {
    EXPECT_EQ(MoreViewController::fanZhuan("ABC"), "CBA");
    EXPECT_EQ(MoreViewController::fanZhuan(""), "");
    // The reversal works on whole characters: the multi-byte emoji stays intact while the
    // characters around it swap.
    EXPECT_EQ(MoreViewController::fanZhuan("a😀b"), "b😀a");
    open();
    ASSERT_TRUE(ui.tap(profileRow()->jifenButton));
    ui.settle();
    auto page = std::dynamic_pointer_cast<FunctionViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, "爱的礼物");
    std::string reversed(kDigest);
    std::reverse(reversed.begin(), reversed.end());
    // tfboy carries the parent code and zflh the reversed digest.
    EXPECT_EQ(page->url, peer.baseURL() + "client/parent_penny.jsp?tfboy=P1&zflh=" + reversed + "&objType=P");
    // The clock runs on 6 seconds before the log file is read, so lines written after the page
    // opened are checked too.
    ui.advance(6);
    const std::string log = fileText(logFilePath());
    EXPECT_EQ(log.find(reversed), std::string::npos);
    EXPECT_EQ(log.find(kDigest), std::string::npos);
}

TEST_F(PersonalTabTest, APullLogsInAgainAndOnlyAGoodReplyChangesTheRow) {
    open();
    Json newer = testsupport::familyParent();
    newer["penny"] = "88";
    newer["parentName"] = "李建国爸爸";
    peer.queueReply("PARENTLOGIN", PeerReply::json(testsupport::ok({{"userType", "P"}, {"parent", newer}})));
    holdReplies();
    ui.pullToRefresh(*screen->tableView);
    EXPECT_TRUE(screen->reloading);
    releaseReplies();
    ASSERT_TRUE(replied("PARENTLOGIN", "httpLogInFormat"));
    // The packet carries the stored phone and the session's digest, along with the client type and
    // version code.
    EXPECT_EQ(packets("PARENTLOGIN")[0],
              std::string(R"({"requestType":"PARENTLOGIN","mobilePhone":"13800000000","loginPwd":")") + kDigest +
                  R"(","clientType":"IOS","versionCode":"23"})");
    EXPECT_FALSE(screen->reloading);
    EXPECT_EQ(profileRow()->jifenLabel->text, "当前积分：88");
    EXPECT_EQ(profileRow()->parentNameLabel->text, "李建国爸爸");

    struct Case {
        const char* what;
        PeerReply reply;
        const char* text;
    };
    // A refusal shows the server's own message in the HUD, and a closed connection shows the
    // network-failure text. In both cases the row keeps the 88 from the earlier good reply.
    const Case cases[] = {{"refused", PeerReply::json(refused("密码错误")), "密码错误"},
                          {"network failure", PeerReply::close(), "网络连接失败"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the records means replied and packets see only this case's request.
        peer.clearRecords();
        peer.queueReply("PARENTLOGIN", c.reply);
        ui.pullToRefresh(*screen->tableView);
        ASSERT_TRUE(replied("PARENTLOGIN", "httpLogInFormat"));
        EXPECT_EQ(ui.hudText(), c.text);
        EXPECT_FALSE(screen->reloading);
        EXPECT_EQ(profileRow()->jifenLabel->text, "当前积分：88");
        ui.advance(1);
    }
}

TEST_F(PersonalTabTest, ASavedProfileThatLacksAValueKeepsThatField) {
    Json parent = testsupport::familyParent();
    parent["email"] = "li@example.com";
    parent["address"] = "上海市";
    parent["birthday"] = "1980-01-01";
    parent["idiograph"] = "陪伴";
    parent["headPhoto"] = "upload/head/P1.jpg";
    open(parent);
    // Saved without an e-mail or photo: the rest comes, nothing else is lost.
    NotificationCenter::defaultCenter().post("NotificationPassParInfo", {},
                                             {{"parentName", std::string("李先生")},
                                              {"mobilePhone", std::string("13900000000")},
                                              {"relation", std::string("爸爸")},
                                              {"birthday", std::string("1981-02-02")},
                                              {"address", std::string("")},
                                              {"idiograph", std::string("学习")}});
    // Runs the queued work so that the screen handles the posted notification before the fields
    // are read.
    ui.run();
    const auto& p = *screen->loginResult->result->parent;
    EXPECT_EQ(p.parentName, "李先生");
    EXPECT_EQ(p.mobilePhone, "13900000000");
    EXPECT_EQ(p.relation, "爸爸");
    EXPECT_EQ(p.birthday, "1981-02-02");
    EXPECT_EQ(p.address, "") << "a value given empty is taken";
    EXPECT_EQ(p.idiograph, "学习");
    EXPECT_EQ(p.email, "li@example.com");
    EXPECT_EQ(p.headPhoto, "upload/head/P1.jpg");
    EXPECT_EQ(profileRow()->parentNameLabel->text, "李先生");
}

TEST_F(PersonalTabTest, EachRowOpensItsScreenWithWhatItNeeds) {
    open();
    ui.tapRow(*screen->tableView, {0, 0});
    ui.settle();
    ui.tapBack(*nav);
    ui.settle();
    ui.tapRow(*screen->tableView, {1, 0});
    ui.settle();
    ui.tapBack(*nav);
    ui.settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"NewParentInfoViewController", "ChangePasswordViewController"}));
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts[0].loginResult, loginResult);
    // The profile route's context carries the same login result and the image the profile row is
    // showing at that moment.
    EXPECT_EQ(contexts[0].image, profileRow()->imgView->currentImage());

    struct Case {
        int row;
        const char* title;
        std::vector<std::string> rows;
    };
    // Rows 1 to 3 each push a MoreSecondViewController whose dataList must equal these titles in
    // this order.
    const Case cases[] = {{1, "系统设置", {"即时消息", "推送通知", "音乐浮框", "播放音乐"}},
                          {2, "辅助功能", {"常见问题", "用户反馈", "清除缓存"}},
                          {3, "版本信息", {"客服电话", "关于Tesmira"}}};
    for (const auto& c : cases) {
        auto list = openRow<MoreSecondViewController>(c.row);
        ASSERT_TRUE(list) << c.title;
        EXPECT_EQ(nav->navigationBar()->title(), c.title);
        EXPECT_EQ(list->dataList, c.rows);
        EXPECT_EQ(list->loginResult, loginResult);
        for (const auto& row : c.rows) EXPECT_TRUE(ui.sees(row)) << row;
        ui.tapBack(*nav);
        ui.settle();
    }
}

TEST_F(PersonalTabTest, TheMusicAndFloatingButtonSwitchesActAtOnceAndFollowTheFloatingButton) {
    // A sound is registered under the float view's key so the music switch has something to play.
    // The float view is hidden first so that its switch starts off.
    SoundPlayer::shared().registerSound("play.mp3", FloatView::kSoundKey);
    auto floatView = FloatView::defaultFloatView();
    SignedInSession::shared()->floatView = floatView;
    floatView->hideFloatViewWithFlag(true);
    open();
    auto settings = openRow<SystemSettingsController>(1);
    ASSERT_TRUE(settings);
    auto row = [&](int r) {
        return std::dynamic_pointer_cast<MoreTableViewCell2>(settings->myTableView->cellForRow({0, r}));
    };
    EXPECT_FALSE(row(2)->mySwitch->isOn()) << "the floating button is hidden";
    EXPECT_FALSE(row(3)->mySwitch->isOn()) << "no music plays";
    EXPECT_TRUE(row(1)->mySwitch->isOn());

    int announced = 0;
    bool announcedOn = false;
    NotificationCenter::defaultCenter().addObserver(
        "MusicSwitchClickNotification",
        [&](const Notification& n) {
            ++announced;
            // The notification's object must hold a bool; std::any_cast throws if it holds another
            // type.
            announcedOn = std::any_cast<bool>(n.object);
        },
        this);
    row(3)->mySwitch->simulateToggle();
    EXPECT_TRUE(SoundPlayer::shared().isPlaying(FloatView::kSoundKey));
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(announcedOn);
    row(2)->mySwitch->simulateToggle();
    EXPECT_FALSE(floatView->isHiden);
    // The push switch changes nothing.
    row(1)->mySwitch->simulateToggle();
    EXPECT_EQ(announced, 1);
    // The floating button paused the music: the switch follows it.
    NotificationCenter::defaultCenter().post("FloatViewClickNotification", false);
    ui.run();
    EXPECT_FALSE(row(3)->mySwitch->isOn());
    NotificationCenter::defaultCenter().removeObserver(this);
    // The float view is hidden again and dropped from the session so that it does not reach later
    // tests.
    floatView->hideFloatViewWithFlag(true);
    SignedInSession::shared()->floatView = nullptr;
}

// Under the application's opaque bar, each settings list lies whole
// below it.
TEST_F(PersonalTabTest, TheSettingsListsLieWholeBelowTheBar) {
    // Giving the bar a background image makes it opaque, so each list has to start below it rather
    // than under it.
    navigationBarAppearance().backgroundImage = Image::named("navBar.png");
    open();
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        auto list = openRow<MoreSecondViewController>(row);
        ASSERT_TRUE(list);
        EXPECT_TRUE(ui.seesWhole(*list->myTableView))
            << ::testing::PrintToString(list->myTableView->convertRect(list->myTableView->bounds(), window.get()));
        // Every fault that frameFaults finds in the window is reported as its own failure.
        for (auto& fault : apptest::frameFaults(*window)) ADD_FAILURE() << fault;
        ui.tapBack(*nav);
        ui.settle();
    }
}

TEST_F(PersonalTabTest, ClearingTheCachesEmptiesTheCachesFolderOnlyAndSaysWhatHappened) {
    // A nested folder and a file go into caches and a database file into documents. Clearing must
    // empty caches but keep both the caches folder and the documents file.
    fs::create_directories(AppHome::caches() + "/URLCACHE/a");
    std::ofstream(AppHome::caches() + "/URLCACHE/a/page.html") << "page";
    std::ofstream(AppHome::caches() + "/picture.jpg") << "jpg";
    fs::create_directories(AppHome::documents());
    std::ofstream(AppHome::documents() + "/TS_data.sqlite") << "db";
    open();
    auto assist = openRow<AssistFunctionController>(2);
    ASSERT_TRUE(assist);
    ui.tapRow("清除缓存");
    ASSERT_TRUE(until([&] { return ui.hudText() == AssistFunctionController::kCleared; }));
    EXPECT_TRUE(fs::exists(AppHome::caches()));
    EXPECT_TRUE(fs::is_empty(AppHome::caches()));
    EXPECT_TRUE(fs::exists(AppHome::documents() + "/TS_data.sqlite"));
    // Half a second of clock is enough for the HUD to go.
    ui.advance(0.5);
    EXPECT_EQ(ui.hudText(), "");
    // An empty folder is already clean.
    ui.tapRow("清除缓存");
    ASSERT_TRUE(until([&] { return ui.hudText() == AssistFunctionController::kCleared; }));
    ui.advance(0.5);
    // A caches folder that cannot be listed is not reported as cleared.
    const std::string caches = AppHome::home() + "/Library/Caches";
    fs::remove_all(caches);
    std::ofstream(caches) << "not a folder";
    ui.tapRow("清除缓存");
    ASSERT_TRUE(until([&] { return ui.hudText() == AssistFunctionController::kClearFailed; }));
    fs::remove(caches);
}

TEST_F(PersonalTabTest, TheHelpPageAndTheFeedbackFormOpenFromTheAssistFunctions) {
    open();
    openRow<AssistFunctionController>(2);
    ui.tapRow("常见问题");
    ui.settle();
    auto page = std::dynamic_pointer_cast<FunctionViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->url, peer.baseURL() + "web/useHelp.jsp");
    EXPECT_EQ(page->title, "常见问题");
    ui.tapBack(*nav);
    ui.settle();
    ui.tapRow("用户反馈");
    ui.settle();
    EXPECT_EQ(top()->className(), "FeedbackViewController");
}

TEST_F(PersonalTabTest, TheServiceNumberIsCalledWhereTheDeviceCanAndTheAboutPageShowsTheVersion) {
    open();
    openRow<VersionInfoViewController>(3);
    // Two taps open the tel URL twice. After tel is made unopenable, a tap raises an alert and
    // adds no third URL.
    ui.tapRow("客服电话");
    ui.tapRow("客服电话");
    EXPECT_EQ(Application::shared().openedURLs(),
              (std::vector<std::string>{std::string("tel:") + VersionInfoViewController::kServiceTelephone,
                                        std::string("tel:") + VersionInfoViewController::kServiceTelephone}));
    Application::shared().setCanOpenScheme("tel", false);
    ui.tapRow("客服电话");
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "提示" / "该设备没有电话功能" [知道了])");
    ui.pressAlertButton("知道了");
    EXPECT_EQ(Application::shared().openedURLs().size(), 2u);

    ui.tapRow("关于Tesmira");
    ui.settle();
    auto about = std::dynamic_pointer_cast<AboutSchoolViewController>(top());
    ASSERT_TRUE(about);
    EXPECT_EQ(nav->navigationBar()->title(), "关于Tesmira");
    EXPECT_EQ(about->versionsLabel->text, "Tesmira（家长版）v2.3");
    EXPECT_TRUE(ui.findTextContaining("家校沟通难"));
}

}  // namespace
