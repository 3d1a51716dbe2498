// The kit's web page against a real HTTP server on 127.0.0.1: it loads its
// address once, covers the page with a spinner while loading, takes the
// page's title as its own, says "加载网页失败" on a failure, and opens only
// http and https addresses, the first one and any link followed.
#include <gtest/gtest.h>

#include "messaging/kit/TKWebViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/AppServerPeer.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// Each test gets a freshly started server peer and a window whose navigation stack starts with one
// plain root controller, so a pushed web page sits directly above that root.
class WebPageTest : public testsupport::ScreenTest {
protected:
    // Both pages are served before any test opens one. The notice title has spaces around it, so
    // the title check also shows that these spaces are dropped. The untitled page has no title
    // element at all. If the peer fails to start, the fatal assertion ends SetUp and the test body
    // does not run.
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(peer.start());
        peer.servePage("/notice.html", "<html><head><title> 班级通知 </title></head><body>明天春游</body></html>",
                       "text/html");
        peer.servePage("/untitled.html", "<html><body>无标题</body></html>", "text/html");
        window = makeWindow();
        nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        window->setRootViewController(nav);
        ui.settle();
    }
    // Pushes the page with animation and settles the UI before returning, so its first load has
    // started when a test looks at the spinner; an empty optional gives a page with no address.
    std::shared_ptr<TKWebViewController> open(std::optional<std::string> url) {
        auto page = std::make_shared<TKWebViewController>(std::move(url));
        nav->pushViewController(page, true);
        ui.settle();
        return page;
    }
    // Polls until the web view no longer reports loading, then runs the UI loop once more so the
    // title and spinner changes that follow the load are applied before the test checks them.
    void waitForLoad(TKWebViewController& page) {
        runUntil([&] { return !page.webView->isLoading(); });
        ui.run();
    }
    // A missing title view, or one that is not a label, yields a marker text that matches no
    // expected title, so the check fails instead of dereferencing null.
    static std::string titleOf(TKWebViewController& page) {
        auto label = std::dynamic_pointer_cast<Label>(page.navigationItem().titleView);
        return label ? label->text : "(no title label)";
    }
    testsupport::AppServerPeer peer;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
};

TEST_F(WebPageTest, APageLoadsOnceUnderTheSpinnerAndGivesItsTitle) {
    auto page = open(peer.url("/notice.html"));
    EXPECT_FALSE(page->busyCoverView->hidden) << "the spinner while the page loads";
    waitForLoad(*page);
    EXPECT_TRUE(page->busyCoverView->hidden);
    EXPECT_EQ(titleOf(*page), "班级通知");
    EXPECT_NE(page->webView->pageHTML().find("明天春游"), std::string::npos);

    nav->pushViewController(std::make_shared<ViewController>(), true);
    ui.settle();
    nav->popViewController(true);
    ui.settle();
    // The requested-URL log counts loads: one entry after another controller was pushed over the
    // page and popped shows that reappearing does not reload.
    EXPECT_EQ(page->webView->requestedURLs().size(), 1u) << "coming back does not load again";

    // Tapping the back button pops the page, leaving only the root controller.
    ASSERT_TRUE(ui.tap("返回"));
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(WebPageTest, AFailedLoadSaysSoAndALaterPageReplacesIt) {
    // A loopback address on port 1 serves as an address whose load fails.
    auto page = open("http://127.0.0.1:1/gone.html");
    waitForLoad(*page);
    EXPECT_EQ(titleOf(*page), "加载网页失败");
    EXPECT_TRUE(page->busyCoverView->hidden);

    // A followed link to a good page brings the spinner back while it loads and replaces the
    // failure title.
    page->webView->simulateLinkTap(peer.url("/untitled.html"));
    ui.run();
    EXPECT_FALSE(page->busyCoverView->hidden);
    waitForLoad(*page);
    EXPECT_EQ(titleOf(*page), "") << "a page without a title gives an empty one";
}

TEST_F(WebPageTest, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://127.0.0.1/a.html", true},
        {"HTTPS://example.com", true},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"tel:10086", false},
        {"sms:10086", false},
        {"ftp://example.com/a", false},
        {"www.example.com", false},
        {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(TKWebViewController::opensURL(c.url), c.opens) << c.url;

    // A refused first address is never requested, and the view does not report loading.
    auto file = open("file:///etc/passwd");
    ui.run();
    EXPECT_TRUE(file->webView->requestedURLs().empty());
    EXPECT_FALSE(file->webView->isLoading());
    nav->popViewController(false);
    ui.settle();

    // Links with refused schemes are dropped: the log keeps only the first request and the current
    // URL stays on the page.
    auto page = open(peer.url("/notice.html"));
    waitForLoad(*page);
    page->webView->simulateLinkTap("javascript:alert(document.cookie)");
    page->webView->simulateLinkTap("file:///etc/passwd");
    ui.run();
    EXPECT_EQ(page->webView->requestedURLs().size(), 1u);
    EXPECT_EQ(page->webView->currentURL(), peer.url("/notice.html"));
}

TEST_F(WebPageTest, WithoutAnAddressNothingLoadsAndTheSpinnerStays) {
    // With no address the page counts as loaded yet requests nothing, and its spinner is not
    // hidden.
    auto page = open(std::nullopt);
    ui.run();
    EXPECT_TRUE(page->webLoaded);
    EXPECT_FALSE(page->busyCoverView->hidden);
    EXPECT_TRUE(page->webView->requestedURLs().empty());
}

}  // namespace
