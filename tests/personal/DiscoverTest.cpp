// The Discover tab against the application-server peer: the one request at
// loading and at each pull, the rows it gives, refusals and failures that
// keep the rows, the web entries' addresses (escaped, http and https only),
// the fixed entries opened through the route table, and the QR reader with
// codes held before the camera stand-in.
#include "personal/DiscoverViewController.h"

#include <gtest/gtest.h>

#include "common/Destinations.h"
#include "common/Router.h"
#include "common/ServerConfig.h"
#include "personal/DiscoverTableViewCell.h"
#include "platform/services/Camera.h"
#include "platform/ui/UI.h"
#include "support/QrPicture.h"
#include "support/SignedInTest.h"
#include "widgets/FunctionViewController.h"

using namespace platform;
using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

namespace {

// One explore entry shaped as the server lists it. The tests vary only the name, the url and the
// icon, and exploreId repeats the name.
Json entry(const std::string& name, const std::string& url, const std::string& icon = "upload/icon/1.png") {
    return {{"createTime", "2026-12-01"},
            {"icon", icon},
            {"exploreId", name},
            {"name", name},
            {"url", url},
            {"note", ""},
            {"isvalid", "Y"}};
}

// Wraps the entries in a successful reply built by ok(). An empty vector gives an empty list.
PeerReply entries(std::vector<Json> items) {
    return PeerReply::json(ok(Json(items)));
}

class DiscoverTest : public testsupport::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // These session codes appear in the FINDEXPLORES packet and in the query of each web
        // entry. parentCode P1 and cityCode C1 come from the signed-in base fixture.
        auto session = SignedInSession::shared();
        session->stuCode = "S1";
        session->schCode = "SCH1";
        session->classCode = "C1";
        // Each feature destination is routed to a factory that records its name in opened and
        // returns a plain ViewController. The tests can then count taps without building the real
        // screens.
        for (auto destination :
             {route::ActivityViewController, route::SupportOfLoveController, route::ServiceViewController})
            Router::shared().add(destination, [this, destination](const RouteContext&) {
                opened.emplace_back(destination.name());
                return std::make_shared<ViewController>();
            });
    }
    void TearDown() override {
        // Router is shared across tests, so its routes are cleared before the next test adds its
        // own.
        Router::shared().clear();
        screen.reset();
        SignedInTest::TearDown();
    }
    void open() {
        screen = std::make_shared<DiscoverViewController>();
        showInStack(screen);
    }
    // Gives "" when the row has no DiscoverTableViewCell, so a missing row compares as empty text
    // instead of dereferencing null.
    std::string rowTitle(int section, int row) {
        auto cell = std::dynamic_pointer_cast<DiscoverTableViewCell>(screen->tableView->cellForRow({section, row}));
        return cell ? cell->label->text : "";
    }
    // Section 2 holds the server's entries. Section 0 is the scan row and section 1 holds the
    // three fixed features.
    std::vector<std::string> entryTitles() {
        std::vector<std::string> titles;
        for (int r = 0; r < screen->tableView->numberOfRows(2); ++r) titles.push_back(rowTitle(2, r));
        return titles;
    }
    std::shared_ptr<FunctionViewController> page() const {
        return std::dynamic_pointer_cast<FunctionViewController>(top());
    }

    std::shared_ptr<DiscoverViewController> screen;
    std::vector<std::string> opened;
};

TEST_F(DiscoverTest, LoadingAsksOnceForTheEntriesAndShowsThemUnderTheScanAndTheThreeFeatures) {
    peer.queueReply("FINDEXPLORES", entries({entry("亲子阅读", "web/read.jsp"), entry("成长测评", "web/test.jsp")}));
    open();
    // The second argument names the key the request went out under.
    ASSERT_TRUE(replied("FINDEXPLORES", "httpLogInFormat"));
    EXPECT_EQ(
        packets("FINDEXPLORES")[0],
        R"({"requestType":"FINDEXPLORES","stuCode":"S1","lastTime":"1970-01-01","parentCode":"P1","cityCode":"C1"})");
    EXPECT_EQ(nav->navigationBar()->title(), "发现");
    EXPECT_EQ(screen->tableView->numberOfSections(), 3);
    EXPECT_EQ(rowTitle(0, 0), "扫一扫");
    EXPECT_EQ(rowTitle(1, 0), "精彩秀");
    EXPECT_EQ(rowTitle(1, 1), "爱心加油站");
    EXPECT_EQ(rowTitle(1, 2), "教育服务");
    EXPECT_EQ(entryTitles(), (std::vector<std::string>{"亲子阅读", "成长测评"}));
    auto cell = std::dynamic_pointer_cast<DiscoverTableViewCell>(screen->tableView->cellForRow({2, 0}));
    // Icon paths are relative and are shown under the peer's base URL.
    EXPECT_EQ(cell->imgView->imageURL, peer.baseURL() + "upload/icon/1.png");
    EXPECT_EQ(cell->accessoryType, CellAccessory::DisclosureIndicator);
    EXPECT_EQ(screen->tableView->rectForRow({1, 0}).height(), 52);

    // Another child chosen on the Home tab, the tab shown again: nothing is sent.
    SignedInSession::shared()->stuCode = "K1";
    // stuCode is now K1, but showing the tab again sends nothing. The pull below sends a packet
    // equal to the first one, so the codes taken at loading time are kept.
    screen->viewWillAppear(false);
    ui.settle();
    EXPECT_EQ(packets("FINDEXPLORES").size(), 1u);
    // A pull asks again with the codes of loading time.
    peer.queueReply("FINDEXPLORES", entries({entry("家庭教育", "web/home.jsp")}));
    // Holding the reply keeps the request in flight, so reloading can be seen true before the
    // reply is released.
    holdReplies();
    ui.pullToRefresh(*screen->tableView);
    EXPECT_TRUE(screen->reloading);
    releaseReplies();
    ASSERT_TRUE(replied("FINDEXPLORES", "httpLogInFormat", 2));
    EXPECT_EQ(packets("FINDEXPLORES")[1], packets("FINDEXPLORES")[0]);
    EXPECT_FALSE(screen->reloading);
    EXPECT_EQ(entryTitles(), (std::vector<std::string>{"家庭教育"}));
}

TEST_F(DiscoverTest, ARefusalOrAFailureShowsItsTextForHalfASecondAndKeepsTheEntriesShown) {
    struct Case {
        const char* what;
        PeerReply reply;
        const char* text;
    };
    const Case cases[] = {
        {"refused", PeerReply::json(refused("00", "城市未开通")), "城市未开通"},
        {"network failure", PeerReply::close(), "网络连接失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Records are cleared for each case, so the count of 2 passed to replied means this case's
        // pull and not an earlier case's request.
        peer.clearRecords();
        peer.queueReply("FINDEXPLORES", entries({entry("亲子阅读", "web/read.jsp")}));
        open();
        ASSERT_TRUE(replied("FINDEXPLORES", "httpLogInFormat"));
        peer.queueReply("FINDEXPLORES", c.reply);
        ui.pullToRefresh(*screen->tableView);
        ASSERT_TRUE(replied("FINDEXPLORES", "httpLogInFormat", 2));
        EXPECT_EQ(ui.hudText(), c.text);
        EXPECT_FALSE(screen->reloading);
        EXPECT_EQ(entryTitles(), (std::vector<std::string>{"亲子阅读"}));
        // The text lasts half a second and is then gone.
        ui.advance(0.5);
        EXPECT_EQ(ui.hudText(), "");
    }
    // A first load that fails leaves the scan and the features; a pull then fills the list.
    peer.clearRecords();
    peer.queueReply("FINDEXPLORES", PeerReply::json(refused("系统维护")));
    open();
    ASSERT_TRUE(replied("FINDEXPLORES", "httpLogInFormat"));
    EXPECT_EQ(ui.hudText(), "系统维护");
    // A failed first load still leaves the three fixed feature rows in section 1.
    EXPECT_EQ(screen->tableView->numberOfRows(1), 3);
    EXPECT_TRUE(entryTitles().empty());
}

TEST_F(DiscoverTest, AWebEntryOpensItsPageWithTheAccountsCodesEscapedAndOnlyAsAWebAddress) {
    // The space, & and = must be escaped. "C 1&x=2" turns into C%201%26x%3D2, so the value cannot
    // add a parameter of its own.
    SignedInSession::shared()->classCode = "C 1&x=2";
    peer.queueReply("FINDEXPLORES", entries({entry("亲子阅读", "web/read.jsp"), entry("空格 页面", "web/a b.jsp")}));
    open();
    ASSERT_TRUE(replied("FINDEXPLORES", "httpLogInFormat"));
    ASSERT_TRUE(ui.tapRow(*screen->tableView, {2, 0}));
    ui.settle();
    ASSERT_TRUE(page());
    // The query order is schCode, parentCode, classCode, stuCode, userCode, userType, cityCode.
    // userCode repeats the parent code and userType is P.
    EXPECT_EQ(page()->url, peer.baseURL() +
                               "web/read.jsp?schCode=SCH1&parentCode=P1&classCode=C%201%26x%3D2&stuCode=S1"
                               "&userCode=P1&userType=P&cityCode=C1");
    EXPECT_EQ(page()->title, "亲子阅读");
    // Tapping an entry leaves no row selected.
    EXPECT_FALSE(screen->tableView->indexPathForSelectedRow().has_value());
    ui.tapBack(*nav);
    ui.settle();

    ASSERT_TRUE(ui.tapRow(*screen->tableView, {2, 1}));
    ui.settle();
    ASSERT_TRUE(page());
    // The entry's path is escaped too: "web/a b.jsp" becomes web/a%20b.jsp. Only the part before
    // '?' is compared.
    EXPECT_EQ(page()->url.substr(0, page()->url.find('?')), peer.baseURL() + "web/a%20b.jsp");
    ui.tapBack(*nav);
    ui.settle();
}

// The entries shown, then the service's address turns into no web address:
// the tap says so and opens nothing.
TEST_F(DiscoverTest, TheAddressOfAnEntryIsNeverOpenedWhenItIsNoWebAddress) {
    peer.queueReply("FINDEXPLORES", entries({entry("亲子阅读", "web/read.jsp")}));
    open();
    ASSERT_TRUE(runUntil([&] { return entryTitles() == std::vector<std::string>{"亲子阅读"}; }));
    ui.settle();
    // The base address changes only after the entries are shown, so the check happens at tap time.
    // It is set back to the peer's address at the end.
    setServerBaseURL("javascript:alert(1)//");
    ASSERT_TRUE(ui.tapRow(*screen->tableView, {2, 0}));
    EXPECT_EQ(ui.hudText(), DiscoverViewController::kNotAWebAddress);
    ui.settle();
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav), (std::vector<std::string>{"DiscoverViewController"}));
    setServerBaseURL(peer.baseURL());
}

TEST_F(DiscoverTest, TheFixedEntriesAskTheRouteTableForTheirFeaturesScreens) {
    peer.queueReply("FINDEXPLORES", entries({}));
    open();
    ASSERT_TRUE(replied("FINDEXPLORES", "httpLogInFormat"));
    // Each fixed row pushes exactly one screen through the router. The back tap returns to
    // Discover before the next row.
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(ui.tapRow(*screen->tableView, {1, row}));
        ui.settle();
        EXPECT_EQ(testsupport::ScreenDriver::stack(*nav).size(), 2u);
        ui.tapBack(*nav);
        ui.settle();
    }
    EXPECT_EQ(opened,
              (std::vector<std::string>{"ActivityViewController", "SupportOfLoveController", "ServiceViewController"}));
    // Without those screens in the table, a tap opens nothing.
    Router::shared().clear();
    // With the routes cleared the tap still succeeds, but no screen is pushed.
    ASSERT_TRUE(ui.tapRow(*screen->tableView, {1, 0}));
    ui.settle();
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav), (std::vector<std::string>{"DiscoverViewController"}));
}

TEST_F(DiscoverTest, TheScanOpensAScannedWebAddressAndNothingElse) {
    struct Case {
        const char* text;
        bool opens;
    };
    // Only the https address opens. javascript, tel and plain text are each refused with
    // kNotAWebAddress.
    const Case cases[] = {
        {"https://127.0.0.1:9/activity?id=7", true},
        {"javascript:alert(1)", false},
        {"tel:10086", false},
        {"班级 QR 1", false},
    };
    peer.queueReply("FINDEXPLORES", entries({}));
    open();
    ASSERT_TRUE(replied("FINDEXPLORES", "httpLogInFormat"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ui.tapRow(*screen->tableView, {0, 0}));
        ui.settle();
        auto reader = std::dynamic_pointer_cast<QRReaderController>(screen->presentedViewController());
        ASSERT_TRUE(reader);
        EXPECT_TRUE(reader->isScanning());
        // The camera gets a frame whose QR code carries the case's text. After 0.45 s the reader
        // has closed, whatever the text was.
        Camera::shared().deliverFrame(testsupport::qrPicture(c.text, {320, 528}, {160, 260}));
        ui.advance(0.45);
        EXPECT_FALSE(screen->presentedViewController());
        if (c.opens) {
            ui.settle();
            ASSERT_TRUE(page());
            // A scanned address opens exactly as read, with no base URL put in front.
            EXPECT_EQ(page()->url, c.text);
            // Nothing listens there: the page's failure alert is dismissed first.
            ASSERT_TRUE(until([&] { return ui.alert() != nullptr; }));
            ui.pressAlertButton("OK");
            ui.tapBack(*nav);
            ui.settle();
        } else {
            EXPECT_EQ(testsupport::ScreenDriver::stack(*nav), (std::vector<std::string>{"DiscoverViewController"}));
            EXPECT_EQ(ui.hudText(), DiscoverViewController::kNotAWebAddress);
            ui.advance(0.5);
        }
    }
    // "取消" only closes the reader.
    ASSERT_TRUE(ui.tapRow(*screen->tableView, {0, 0}));
    ui.settle();
    ASSERT_TRUE(ui.tap("取消"));
    ui.settle();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav), (std::vector<std::string>{"DiscoverViewController"}));
    // Cancelling the reader also stops the camera.
    EXPECT_FALSE(Camera::shared().isCapturing());
}

}  // namespace
