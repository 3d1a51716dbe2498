// The web page screen and the web view against pages served by the peer:
// loading overlay, history and the back button, failed loads, other
// schemes handed to the system.
#include <gtest/gtest.h>

#include "home/FunctionViewController.h"
#include "tests/home/HomeTestSupport.h"

using namespace platform;

namespace {

class FunctionViewControllerTest : public hometest::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        for (const char* page : {"/portalis/web/a.html", "/portalis/web/b.html", "/portalis/web/c.html"})
            peer.servePage(page, std::string("<html>") + page + "</html>", "text/html; charset=utf-8");
        window = makeWindow();
        nav = std::make_shared<NavigationController>(std::make_shared<RootViewController>());
        window->setRootViewController(nav);
        ui.run();
    }

    std::shared_ptr<FunctionViewController> openPage(const std::string& url, const std::string& title) {
        auto page = std::make_shared<FunctionViewController>();
        page->url = url;
        page->title = title;
        nav->pushViewController(page, true);
        ui.settle();
        return page;
    }
    bool loaded(const std::shared_ptr<FunctionViewController>& page) {
        return runUntil([&] { return !page->webView->isLoading(); });
    }
};

TEST_F(FunctionViewControllerTest, LoadsThePageUnderAnOverlayAndFitsIt) {
    auto page = std::make_shared<FunctionViewController>();
    page->url = peer.url("/portalis/web/a.html");
    page->title = "缴费历史";
    nav->pushViewController(page, true);
    EXPECT_TRUE(page->HUD->isShowing());
    EXPECT_EQ(page->HUD->labelText, "努力加载中....");
    ui.settle();
    EXPECT_EQ(nav->navigationBar()->title(), "缴费历史");
    EXPECT_EQ(page->webView->frame(), Rect(0, 0, 320, page->view()->frame().height() - 64));
    EXPECT_TRUE(page->webView->scalesPageToFit);
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_EQ(page->webView->page().body, "<html>/portalis/web/a.html</html>");
    EXPECT_EQ(page->webView->page().mimeType, "text/html");
    EXPECT_EQ(page->webView->requestedURLs(), std::vector<std::string>{peer.url("/portalis/web/a.html")});
}

TEST_F(FunctionViewControllerTest, BackWalksThroughThePagesBeforeLeaving) {
    auto page = openPage(peer.url("/portalis/web/a.html"), "帮助");
    ASSERT_TRUE(loaded(page));
    for (const char* link : {"/portalis/web/b.html", "/portalis/web/c.html"}) {
        page->webView->simulateFollowLink(peer.url(link));
        ASSERT_TRUE(loaded(page));
    }
    EXPECT_EQ(page->webView->page().url, peer.url("/portalis/web/c.html"));
    auto leftItem = page->navigationItem().leftBarButtonItem;
    ASSERT_TRUE(leftItem);
    for (const char* expected : {"/portalis/web/b.html", "/portalis/web/a.html"}) {
        ui.tapLeftBarButton(*nav);
        ASSERT_TRUE(loaded(page));
        EXPECT_EQ(page->webView->page().url, peer.url(expected));
        EXPECT_EQ(nav->viewControllers().size(), 2u);
    }
    ui.tapLeftBarButton(*nav);
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(FunctionViewControllerTest, AFailedLoadHidesTheOverlayAndShowsTheError) {
    testsupport::AppServerPeer gone;
    ASSERT_TRUE(gone.start());
    std::string url = gone.url("/nothing.html");
    gone.stop();
    auto page = openPage(url, "");
    ASSERT_TRUE(loaded(page));
    ui.run();
    EXPECT_EQ(ui.hudText(), "");
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "" / "未能连接到服务器。" [OK])");
}

TEST_F(FunctionViewControllerTest, AnAddressThatIsNoWebPageFailsAtOnce) {
    auto page = openPage("http://bad host/", "");
    ui.run();
    ASSERT_TRUE(ui.alert());
    EXPECT_EQ(ui.alert()->describe(), R"(Alert "" / "URL 无效。" [OK])");
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST(WebViewTest, OtherSchemesGoToTheSystemAndLoadNothing) {
    Application::shared().reset();
    auto web = std::make_shared<WebView>(Rect());
    web->loadRequest("tel:13900000000");
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"tel:13900000000"});
    EXPECT_TRUE(web->history().empty());
    Application::shared().reset();
}

TEST(WebViewTest, HtmlTextShowsAtOnce) {
    struct Recorder : WebViewDelegate {
        std::vector<std::string> events;
        void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
        void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
    };
    auto recorder = std::make_shared<Recorder>();
    auto web = std::make_shared<WebView>(Rect(0, 0, 100, 100));
    web->delegate = recorder;
    web->loadHTMLString("<p>你好</p>", "");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(web->visibleText(), "<p>你好</p>");
    EXPECT_FALSE(web->canGoBack());
}

TEST(WebViewTest, AnInstalledPageLoaderServesThePages) {
    int asked = 0;
    WebView::setPageLoader([&](const std::string& url, auto done, auto) {
        ++asked;
        done(WebPage{url, "cached", "text/html", "utf-8"});
        return std::function<void()>();
    });
    auto web = std::make_shared<WebView>(Rect());
    web->loadRequest("http://127.0.0.1:9/x.html");
    WebView::setPageLoader(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->page().body, "cached");
}

}  // namespace
