/*
 * Runs the web page screen. viewDidLoad builds a web view that reports to this controller, loads
 * url and adds the loading overlay. The web view's load callbacks show or hide the overlay, or
 * turn it into an error report. back steps through the web history before popping the screen.
 */
#include "widgets/FunctionViewController.h"

#include "common/CustomURLCache.h"
#include "platform/ui/NavigationController.h"
#include "widgets/UIBarButtonItemSA.h"
#include "widgets/WebPageOverlay.h"

using namespace platform;

FunctionViewController::FunctionViewController() {
    // Replaces the process's shared cache each time one of these screens is made.
    URLCache::setSharedURLCache(CustomURLCache::initWithMemoryCapacity(20971520, 209715200, std::nullopt, 86400));
}

void FunctionViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    navigationItem().title = title;
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    Rect vf = root->frame();

    // Sized once, from the root view's frame at load.
    webView = make<WebView>(Rect(0, 0, vf.width(), vf.height() - 64));
    webView->backgroundColor = Color::whiteColor();
    webView->scalesPageToFit = true;
    webView->delegate = self<FunctionViewController>();
    root->addSubview(webView);
    webView->loadRequest(URLRequest{url});

    shelldetail::makeLoadingOverlay(*this, root);
}

void FunctionViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // Set on every appearance, replacing whatever left item the bar had.
    navigationItem().leftBarButtonItem = UIBarButtonItemSA::barButtonItemWithImageName(
        "mk_back.png", "", self<FunctionViewController>(), &FunctionViewController::back);
}

void FunctionViewController::back() {
    if (webView && webView->canGoBack()) {
        webView->goBack();
        return;
    }
    // With no navigation controller and no web history, back does nothing.
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void FunctionViewController::webViewDidStartLoad(WebView&) {
    HUD->show(true);
}

void FunctionViewController::webViewDidFinishLoad(WebView&) {
    hideProgress();
}

void FunctionViewController::webViewDidFailLoad(WebView&, const URLError& error) {
    shelldetail::reportLoadFailure(*HUD, error);
}
