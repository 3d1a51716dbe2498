// The banner and ad page driven as a user would: what each type loads, the
// loading overlay, the page's own history behind the back button, load
// failures, the cache it installs, and the address of a "K" banner.
#include "home/AdViewController.h"

#include "common/CustomURLCache.h"
#include "common/SANavigationController.h"
#include "tests/shell/ShellScreenFixture.h"

using namespace platform;

namespace {

// Fixture whose helpers push ad screens onto one navigation stack per test. The stack is created
// on the first call, so each later open lands one level deeper on it.
class AdViewControllerTest : public shelltest::ShellScreenTest {
protected:
    // Fills in the screen's type, address and HTML before the push, so the screen has them when it
    // appears. It returns as soon as the push has settled, which is before any page has finished
    // loading, so callers can still see the loading overlay.
    std::shared_ptr<AdViewController> open(const std::string& type, const std::string& url,
                                           const std::string& html = "") {
        // The root is a plain ViewController. One push therefore makes a stack of two, and a
        // second open in the same test makes three.
        if (!nav_) nav_ = show(std::make_shared<SANavigationController>(std::make_shared<ViewController>()));
        auto screen = std::make_shared<AdViewController>();
        screen->type = type;
        screen->urlStr = url;
        screen->htmlStr = html;
        nav_->pushViewController(screen, true);
        ui.settle();
        return screen;
    }
    // Gives back until's verdict on the web view having stopped loading. Callers assert on it
    // before they read the page, the address or the scripts.
    bool loaded(const std::shared_ptr<AdViewController>& screen) {
        return until([&] { return !screen->myWebView->isLoading(); });
    }
    // Builds the full address on the test peer, so expected addresses compare equal to what the
    // web view reports as its current URL.
    std::string page(const std::string& name) { return peer_.url("/portalis/" + name); }

    // Stays null until open first runs.
    std::shared_ptr<SANavigationController> nav_;
};

// Type "L" loads the screen's address into the web view, scales the page to fit and runs no script
// on it.
TEST_F(AdViewControllerTest, ALinkedPageLoadsUnderTheOverlay) {
    // The peer answers this path with the given body, so the loaded page's HTML can be compared
    // byte for byte.
    peer_.servePage("/portalis/ad1.html", "<html>广告</html>", "text/html");
    auto screen = open("L", page("ad1.html"));
    EXPECT_EQ(nav_->navigationBar()->title(), "详情");
    // Made 64 points shorter than the screen: it fills the view below the bar.
    EXPECT_EQ(screen->myWebView->frame(), Rect(0, 0, 320, screen->view()->bounds().height()));
    EXPECT_TRUE(screen->myWebView->scalesPageToFit);
    // Read from the screen's own HUD while the load is still running, because open returns before
    // the page arrives.
    EXPECT_EQ(screen->HUD->labelText, "努力加载中....");
    ASSERT_TRUE(loaded(screen));
    // An empty HUD text once loading ends shows the overlay has been taken down.
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_EQ(screen->myWebView->currentURL(), page("ad1.html"));
    EXPECT_EQ(screen->myWebView->pageHTML(), "<html>广告</html>");
    // Unlike the "R" type below, a linked page gets no script evaluated.
    EXPECT_TRUE(screen->myWebView->evaluatedScripts().empty());
}

// Type "R" renders htmlStr without any address and enlarges its text with one script. A type the
// screen does not know renders nothing, even when it is given both an address and HTML.
TEST_F(AdViewControllerTest, RichContentShowsLargeTextAndUnknownTypesShowNothing) {
    auto rich = open("R", "", "<p>简介</p>");
    ASSERT_TRUE(loaded(rich));
    EXPECT_EQ(rich->myWebView->pageHTML(), "<p>简介</p>");
    // The HTML is loaded directly, so the web view reports no current URL.
    EXPECT_EQ(rich->myWebView->currentURL(), "");
    // Exactly one script is evaluated: the one that sets the body's text size adjustment to 300%.
    EXPECT_EQ(rich->myWebView->evaluatedScripts(),
              std::vector<std::string>{"document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '300%'"});

    // This screen is given both a reachable page and HTML, so the test can show that neither of
    // them is used.
    auto unknown = open("X", page("ad1.html"), "<p>x</p>");
    // No load starts here, so the helper loaded() would not wait for anything. ui.run only lets
    // the queued work finish before the checks.
    ui.run();
    EXPECT_FALSE(unknown->myWebView->isLoading());
    // Not even a request goes out for the address.
    EXPECT_TRUE(unknown->myWebView->requestedURLs().empty());
    EXPECT_EQ(unknown->myWebView->pageHTML(), "");
    // No overlay is left behind either.
    EXPECT_EQ(ui.hudText(), "");
}

// For type "K", the back button steps through the web view's own history first and pops the screen
// only when that history is used up.
TEST_F(AdViewControllerTest, BackWalksThePageHistoryBeforeLeaving) {
    // Each page's body is its own name, so pageHTML tells which page is showing.
    for (const char* name : {"a.html", "b.html", "c.html"})
        peer_.servePage(std::string("/portalis/") + name, name, "text/html");
    auto screen = open("K", page("a.html"));
    ASSERT_TRUE(loaded(screen));
    // Two simulated link taps build the history a → b → c.
    screen->myWebView->simulateLinkTap(page("b.html"));
    ASSERT_TRUE(loaded(screen));
    screen->myWebView->simulateLinkTap(page("c.html"));
    ASSERT_TRUE(loaded(screen));
    EXPECT_EQ(screen->myWebView->pageHTML(), "c.html");

    // The first back goes from c to b inside the web view, and the screen stays on the stack.
    ASSERT_TRUE(ui.tapLeftBarButton(*nav_));
    ASSERT_TRUE(loaded(screen));
    EXPECT_EQ(screen->myWebView->currentURL(), page("b.html"));
    ASSERT_TRUE(ui.tapLeftBarButton(*nav_));
    ASSERT_TRUE(loaded(screen));
    EXPECT_EQ(screen->myWebView->currentURL(), page("a.html"));
    // After two backs the stack still holds the root and the ad screen.
    EXPECT_EQ(ui.stack(*nav_).size(), 2u);
    // With no page history left, this back pops the ad screen itself.
    ASSERT_TRUE(ui.tapLeftBarButton(*nav_));
    ui.settle();
    EXPECT_EQ(ui.stack(*nav_), std::vector<std::string>{"ViewController"});
}

// A load that fails raises an alert with the system's reason for the failure, and the screen is
// not popped because of it.
TEST_F(AdViewControllerTest, AFailedLoadSaysWhyAndTheScreenStays) {
    // A loopback address where the connection fails, as the expected alert message shows.
    auto screen = open("L", "http://127.0.0.1:1/ad.html");
    expectLoadFailureAlert("Could not connect to the server.");
    ui.pressAlertButton("OK");

    // An address that is no web address fails the same way.
    auto bad = open("L", "not an address");
    expectLoadFailureAlert("unsupported URL");
    ui.pressAlertButton("OK");
    // After both alerts are dismissed, back pops the second failed screen. That leaves the root
    // and the first failed screen, which proves both had stayed pushed.
    ASSERT_TRUE(ui.tapLeftBarButton(*nav_));
    ui.settle();
    EXPECT_EQ(ui.stack(*nav_).size(), 2u);
}

// Merely constructing an AdViewController installs a fresh CustomURLCache as the shared URL cache.
// Pages stored by one screen are still served to a screen built later, although that later screen
// installs yet another cache object.
TEST_F(AdViewControllerTest, EachScreenInstallsANewFileCacheThatLaterPagesLoadFrom) {
    peer_.servePage("/portalis/ad1.html", "<html>广告</html>", "text/html");
    auto first = std::make_shared<AdViewController>();
    // The cast succeeds only if the construction on the line before replaced the shared cache with
    // a CustomURLCache.
    auto cache = std::dynamic_pointer_cast<CustomURLCache>(URLCache::sharedURLCache());
    ASSERT_TRUE(cache);
    // These capacities and the cache time are the values each construction sets.
    EXPECT_EQ(cache->memoryCapacity(), 20971520u);
    EXPECT_EQ(cache->diskCapacity(), 209715200u);
    EXPECT_EQ(cache->cacheTime, 86400);
    // A second construction installs a different cache object, so the pointer no longer matches.
    auto second = std::make_shared<AdViewController>();
    EXPECT_NE(URLCache::sharedURLCache(), cache);

    // open builds another screen, and with it another cache, before this first load goes to the
    // network.
    auto screen = open("L", page("ad1.html"));
    ASSERT_TRUE(loaded(screen));
    EXPECT_FALSE(screen->myWebView->pageFromCache());
    // The cache is looked up again, because the screen that open created has replaced the one
    // checked above.
    auto installed = std::dynamic_pointer_cast<CustomURLCache>(URLCache::sharedURLCache());
    // The page is stored in the background. The test waits until that fetch is done so that the
    // next load can find it.
    ASSERT_TRUE(until([&] { return !installed->isFetching(page("ad1.html")); }));

    // This screen installs yet another cache, and its load is still served from what the earlier
    // screen stored.
    auto again = open("L", page("ad1.html"));
    ASSERT_TRUE(loaded(again));
    EXPECT_TRUE(again->myWebView->pageFromCache());
    EXPECT_EQ(again->myWebView->pageHTML(), "<html>广告</html>");
}

// kBannerAddress appends userCode and userType to a banner's address, and percent-encodes both
// values.
TEST(AdViewControllerAddressTest, AKBannerCarriesTheParentAndTheAccountType) {
    struct Case {
        const char *adUrl, *parentCode, *userType, *expected;
    };
    // With no query in the address a '?' is added before the parameters. After a trailing '&' the
    // parameters follow directly.
    const Case cases[] = {
        {"http://h/a.jsp", "P1", "P", "http://h/a.jsp?userCode=P1&userType=P"},
        {"http://h/a.jsp?x=1&", "P1", "P", "http://h/a.jsp?x=1&userCode=P1&userType=P"},
        {"http://h/a.jsp?x=1", "P1", "P", "http://h/a.jsp?x=1userCode=P1&userType=P"},
        // A value cannot add parameters of its own.
        {"http://h/a.jsp", "P1&admin=1", "P#", "http://h/a.jsp?userCode=P1%26admin%3D1&userType=P%23"},
    };
    // Streaming adUrl names the failing case in the assertion message.
    for (const auto& c : cases)
        EXPECT_EQ(AdViewController::kBannerAddress(c.adUrl, c.parentCode, c.userType), c.expected) << c.adUrl;
}

}  // namespace
