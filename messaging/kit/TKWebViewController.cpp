/*
 * Hosts a web view that loads one address when the screen first appears, and shows a busy square
 * while pages load. A private WebRelay is the web view's delegate. It vetoes every navigation
 * whose address fails opensURL() and forwards the start, finish and failure events to this screen.
 * The screen then shows or hides the square and sets the navigation title from the page title or
 * kLoadFailed.
 */
#include "messaging/kit/TKWebViewController.h"

#include <algorithm>
#include <cctype>

using namespace platform;

// The relay holds the screen through a raw pointer that the destructor clears. Callbacks that
// arrive after the screen is gone therefore do nothing.
class TKWebViewController::WebRelay : public WebViewDelegate {
public:
    explicit WebRelay(TKWebViewController* screen) : screen(screen) {}
    TKWebViewController* screen;

    bool webViewShouldStartLoad(WebView&, const URLRequest& request, WebNavigationType) override {
        // Every navigation, including links followed inside the page, passes the same scheme test
        // as the first address.
        return opensURL(request.url);
    }
    void webViewDidStartLoad(WebView&) override {
        if (screen) screen->webViewDidStartLoad();
    }
    void webViewDidFinishLoad(WebView&) override {
        if (screen) screen->webViewDidFinishLoad();
    }
    void webViewDidFailLoad(WebView&, const URLError&) override {
        if (screen) screen->webViewDidFailLoad();
    }
};

TKWebViewController::TKWebViewController(std::optional<std::string> url)
    : URL(std::move(url)), relay_(std::make_shared<WebRelay>(this)) {}

TKWebViewController::~TKWebViewController() {
    relay_->screen = nullptr;
}

bool TKWebViewController::opensURL(const std::string& url) {
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* scheme : {"http://", "https://"}) {
        std::string_view prefix(scheme);
        if (lower.starts_with(prefix) && lower.size() > prefix.size() && lower[prefix.size()] != '/') return true;
    }
    return false;
}

void TKWebViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    webView = std::make_shared<WebView>(view()->bounds());
    view()->addSubview(webView);
    busyCoverView = std::make_shared<View>(Rect(0, 0, 80, 80));
    busyCoverView->backgroundColor = Color::white(0, 0.6);
    busyCoverView->cornerRadius = 5;
    busyIndicator = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge);
    busyCoverView->addSubview(busyIndicator);
    busyIndicator->startAnimating();
    view()->addSubview(busyCoverView);
    // Lays the views out once right away, so the web view and the square are placed before the
    // first layout pass.
    viewDidLayoutSubviews();
}

void TKWebViewController::viewDidLayoutSubviews() {
    Rect b = view()->bounds();
    webView->setFrame(b);
    busyCoverView->setCenter(Point(b.width() / 2, b.height() / 2));
    busyIndicator->setCenter(Point(40, 40));
}

void TKWebViewController::viewDidAppear(bool animated) {
    TKBasicViewController::viewDidAppear(animated);
    // webLoaded is set even when there is no address or it is refused, so the screen never tries
    // to load again on a later appearance.
    if (webLoaded) return;
    if (URL && opensURL(*URL)) {
        webView->delegate = relay_;
        webView->loadRequest(URLRequest{*URL});
    }
    webLoaded = true;
}

void TKWebViewController::configureNavigationBar() {
    installBackButton();
}

void TKWebViewController::webViewDidStartLoad() {
    busyCoverView->hidden = false;
}

void TKWebViewController::webViewDidFinishLoad() {
    busyCoverView->hidden = true;
    // The page's document.title becomes the navigation title in white.
    setNavigationTitle(webView->stringByEvaluatingJavaScriptFromString("document.title;"), Color::whiteColor());
}

void TKWebViewController::webViewDidFailLoad() {
    busyCoverView->hidden = true;
    setNavigationTitle(std::string(kLoadFailed), Color::whiteColor());
}
