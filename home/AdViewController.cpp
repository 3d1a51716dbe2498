/*
 * Implements the banner and ad page. The constructor installs a new shared URL cache. viewDidLoad
 * sizes a web view to fit above the bars and loads either the address or the HTML text, depending
 * on `type`. The web view delegate callbacks show the loading overlay at each start and hide it or
 * report the error at the end. The back button, set up in viewDidAppear, first steps back through
 * the web view's own history and pops the screen only when that history is empty.
 */
#include "home/AdViewController.h"

#include "common/CustomMethod.h"
#include "common/CustomURLCache.h"
#include "platform/Text.h"
#include "widgets/UIBarButtonItemSA.h"
#include "widgets/WebPageOverlay.h"

using namespace platform;

namespace {
constexpr const char* kTextSizeScript = "document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust= '300%'";
}

AdViewController::AdViewController() {
    // This runs on every construction, so each new ad screen replaces whatever shared cache was
    // installed before with a fresh one.
    URLCache::setSharedURLCache(CustomURLCache::initWithMemoryCapacity(20971520, 209715200, std::nullopt, 86400));
}

std::string AdViewController::kBannerAddress(const std::string& adUrl, const std::string& parentCode,
                                             const std::string& userType) {
    std::string code = percentEncode(parentCode), kind = percentEncode(userType);
    if (adUrl.find('?') != std::string::npos) return adUrl + "userCode=" + code + "&userType=" + kind;
    return adUrl + "?userCode=" + code + "&userType=" + kind;
}

void AdViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto self = this->self<AdViewController>();
    auto root = view();
    title = "详情";
    Rect bounds = root->bounds();
    // The web view is 44 points shorter than the root bounds, plus whatever CustomMethod's
    // getCurrentHeight returns.
    myWebView = make<WebView>(
        Rect(0, 0, bounds.width(), bounds.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
    myWebView->backgroundColor = Color::whiteColor();
    myWebView->scalesPageToFit = true;
    myWebView->delegate = self;
    root->addSubview(myWebView);
    // A type other than "L", "K" or "R" loads nothing, and the page stays blank.
    if (type == "L" || type == "K")
        myWebView->loadRequest(URLRequest{urlStr});
    else if (type == "R")
        myWebView->loadHTMLString(htmlStr, std::nullopt);

    // The overlay is added after the web view, so it sits above it.
    shelldetail::makeLoadingOverlay(*this, root);
}

void AdViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // This is set on every appearance and replaces the navigation item's left button with one that
    // calls back().
    navigationItem().leftBarButtonItem = UIBarButtonItemSA::barButtonItemWithImageName(
        "mk_back.png", "", self<AdViewController>(), &AdViewController::back);
}

void AdViewController::back() {
    if (myWebView->canGoBack()) {
        myWebView->goBack();
        return;
    }
    if (auto nav = navigationController()) nav->popViewController(true);
}

void AdViewController::webViewDidStartLoad(WebView&) {
    HUD->show(true);
}

void AdViewController::webViewDidFinishLoad(WebView& webView) {
    // Only server HTML ("R") gets the script that sets the body text size adjustment to 300%;
    // pages loaded from an address keep their own sizing.
    if (type == "R") webView.stringByEvaluatingJavaScriptFromString(kTextSizeScript);
    hideProgress();
}

// The error and the overlay go to the shared failure reporter.
void AdViewController::webViewDidFailLoad(WebView&, const URLError& error) {
    shelldetail::reportLoadFailure(*HUD, error);
}
