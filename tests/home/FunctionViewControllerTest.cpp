// The web page screen and the web view against pages served by the peer:
// loading overlay, history and the back button, failed loads, other
// schemes handed to the system.
#include <gtest/gtest.h>

#include "common/CustomURLCache.h"
#include "tests/home/HomeTestSupport.h"
#include "widgets/FunctionViewController.h"

using namespace platform;

namespace {

class FunctionViewControllerTest : public hometest::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // Each page's body contains its own path, so pageHTML shows which address was actually
        // loaded.
        for (const char* page : {"/portalis/web/a.html", "/portalis/web/b.html", "/portalis/web/c.html"})
            peer.servePage(page, std::string("<html>") + page + "</html>", "text/html; charset=utf-8");
        window = makeWindow();
        nav = std::make_shared<NavigationController>(std::make_shared<RootViewController>());
        window->setRootViewController(nav);
        // One run of the loop lets the window install the navigation controller before any test
        // pushes onto it. The stack then holds only the root screen, so a pushed page makes its
        // size two.
        ui.run();
    }

    // Pushes with animation and settles the loop so the push is finished. The web load may still
    // be in flight when this returns.
    std::shared_ptr<FunctionViewController> openPage(const std::string& url, const std::string& title) {
        auto page = std::make_shared<FunctionViewController>();
        page->url = url;
        page->title = title;
        nav->pushViewController(page, true);
        ui.settle();
        return page;
    }
    // Spins the loop until the web view stops loading. It returns false if runUntil gives up,
    // which is why callers ASSERT on it.
    bool loaded(const std::shared_ptr<FunctionViewController>& page) {
        return runUntil([&] { return !page->webView->isLoading(); });
    }
};

TEST_F(FunctionViewControllerTest, LoadsThePageUnderAnOverlayAndFitsIt) {
    auto page = std::make_shared<FunctionViewController>();
    page->url = peer.url("/portalis/web/a.html");
    page->title = "缴费历史";
    nav->pushViewController(page, true);
    // The label is set as soon as the page is pushed. The overlay itself only shows once the load
    // starts on the next run of the loop.
    EXPECT_EQ(page->HUD->labelText, "努力加载中....");
    EXPECT_FALSE(page->HUD->isShowing());
    ui.run();  // the load starts
    // A local load can already be finished after one run, so the overlay is only checked while
    // loading is still in progress.
    if (page->webView->isLoading()) {
        EXPECT_TRUE(page->HUD->isShowing());
    }
    ui.settle();
    EXPECT_EQ(nav->navigationBar()->title(), "缴费历史");
    // The web view fills the full 320-point width and is 64 points shorter than the controller's
    // view.
    EXPECT_EQ(page->webView->frame(), Rect(0, 0, 320, page->view()->frame().height() - 64));
    EXPECT_TRUE(page->webView->scalesPageToFit);
    ASSERT_TRUE(loaded(page));
    // An empty HUD text after the load means the overlay was hidden again.
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_EQ(page->webView->pageHTML(), "<html>/portalis/web/a.html</html>");
    // The peer sends "text/html; charset=utf-8", but the MIME type is reported without its
    // parameters.
    EXPECT_EQ(page->webView->pageMIMEType(), "text/html");
    EXPECT_EQ(page->webView->requestedURLs(), std::vector<std::string>{peer.url("/portalis/web/a.html")});
    // Pushing and laying out the page cause a single request, not a reload.
    EXPECT_EQ(peer.pageHits("/portalis/web/a.html"), 1u) << "fetched once";
}

TEST_F(FunctionViewControllerTest, BackWalksThroughThePagesBeforeLeaving) {
    auto page = openPage(peer.url("/portalis/web/a.html"), "帮助");
    ASSERT_TRUE(loaded(page));
    for (const char* link : {"/portalis/web/b.html", "/portalis/web/c.html"}) {
        page->webView->simulateLinkTap(peer.url(link));
        ASSERT_TRUE(loaded(page));
    }
    EXPECT_EQ(page->webView->currentURL(), peer.url("/portalis/web/c.html"));
    // The screen replaces the default back button with its own left item. Each tap on it first
    // walks the web history and only pops the screen when no history is left.
    auto leftItem = page->navigationItem().leftBarButtonItem;
    ASSERT_TRUE(leftItem);
    for (const char* expected : {"/portalis/web/b.html", "/portalis/web/a.html"}) {
        ui.tapLeftBarButton(*nav);
        ASSERT_TRUE(loaded(page));
        EXPECT_EQ(page->webView->currentURL(), peer.url(expected));
        // While history remains, the page stays pushed above the root.
        EXPECT_EQ(nav->viewControllers().size(), 2u);
    }
    ui.tapLeftBarButton(*nav);
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(FunctionViewControllerTest, AFailedLoadHidesTheOverlayAndShowsTheError) {
    // Starting the peer and then stopping it gives an address with nothing listening, so the
    // connection is refused instead of a page being missing.
    testsupport::AppServerPeer gone;
    ASSERT_TRUE(gone.start());
    std::string url = gone.url("/nothing.html");
    gone.stop();
    auto page = openPage(url, "");
    ASSERT_TRUE(loaded(page));
    // The extra run lets the failure handler present its alert after loading has stopped.
    ui.run();
    EXPECT_EQ(ui.hudText(), "");
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "" / "Could not connect to the server." [OK])");
}

TEST_F(FunctionViewControllerTest, AnAddressThatIsNoWebPageFailsAtOnce) {
    // The space makes the host invalid, so the load fails before any request is sent.
    auto page = openPage("http://bad host/", "");
    ui.run();
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "" / "unsupported URL" [OK])");
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(FunctionViewControllerTest, EachScreenInstallsAFreshFileCacheThatServesTheNextVisit) {
    auto first = std::make_shared<FunctionViewController>();
    // This is the cache installed by first. Constructing second must replace it with a new
    // CustomURLCache.
    auto cache1 = URLCache::sharedURLCache();
    auto second = std::make_shared<FunctionViewController>();
    auto cache2 = std::dynamic_pointer_cast<CustomURLCache>(URLCache::sharedURLCache());
    ASSERT_TRUE(cache2);
    EXPECT_NE(cache1, cache2);
    // 20971520 is 20 × 1024 × 1024 bytes, 209715200 is 200 × 1024 × 1024, and 86400 is 24 × 60 ×
    // 60.
    EXPECT_EQ(cache2->memoryCapacity(), 20971520u);
    EXPECT_EQ(cache2->diskCapacity(), 209715200u);
    EXPECT_EQ(cache2->cacheTime, 86400);

    std::string url = peer.url("/portalis/web/a.html");
    auto page = openPage(url, "帮助");
    ASSERT_TRUE(loaded(page));
    EXPECT_FALSE(page->webView->pageFromCache());
    // Wait until the cache has finished storing the response, so that the second visit cannot
    // arrive before the entry exists.
    ASSERT_TRUE(runUntil([&] {
        auto cache = std::dynamic_pointer_cast<CustomURLCache>(URLCache::sharedURLCache());
        return cache && !cache->isFetching(url);
    }));
    nav->popViewController(false);
    // The new controller installs yet another cache, so a hit here shows that the stored response
    // outlives the cache object that wrote it.
    auto again = openPage(url, "帮助");
    ASSERT_TRUE(loaded(again));
    EXPECT_TRUE(again->webView->pageFromCache());
    EXPECT_EQ(again->webView->pageHTML(), "<html>/portalis/web/a.html</html>");
}

}  // namespace
