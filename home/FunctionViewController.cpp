/*
 * Implements the in-application web page screen. viewDidLoad builds a full-width web view and its
 * loading overlay, then starts loading `url`. The web view delegate callbacks bring the overlay to
 * the front and show it at each start, hide it on finish or failure, and raise an alert with the
 * failure text. back() steps through the web view's history before it pops the screen.
 */
#include "home/FunctionViewController.h"

#include "platform/ui/NavigationController.h"
#include "shell/UIBarButtonItemSA.h"

using namespace platform;

void FunctionViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    navigationItem().title = title;
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    Rect vf = root->frame();

    // The view is 64 points shorter than the root view's frame.
    webView = make<WebView>(Rect(0, 0, vf.width(), vf.height() - 64));
    webView->backgroundColor = Color::whiteColor();
    webView->scalesPageToFit = true;
    webView->delegate = self<FunctionViewController>();
    root->addSubview(webView);

    // The overlay exists before the load starts, so it shows for the first page too.
    HUD = make<ProgressHUD>(root);
    HUD->labelText = kLoadingText;
    root->addSubview(HUD);
    // The load starts last, after the delegate and overlay exist, so the first start callback
    // finds both.
    webView->loadRequest(url);
}

void FunctionViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    navigationItem().leftBarButtonItem = UIBarButtonItemSA::barButtonItemWithImageName(
        "mk_back.png", "", self<FunctionViewController>(), &FunctionViewController::back);
}

void FunctionViewController::back() {
    // A web view that was never created falls through to popping the screen.
    if (webView && webView->canGoBack()) {
        webView->goBack();
        return;
    }
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void FunctionViewController::webViewDidStartLoad(WebView&) {
    if (!HUD) return;
    // The overlay is raised above any view added after it, so pages loaded later still show it on
    // top.
    if (HUD->superview()) HUD->superview()->bringSubviewToFront(HUD.get());
    HUD->show(true);
}

void FunctionViewController::webViewDidFinishLoad(WebView&) {
    if (HUD) HUD->hide(true);
}

void FunctionViewController::webViewDidFailLoad(WebView&, const std::string& localizedDescription) {
    if (HUD) HUD->hide(true);
    // The alert has no delegate, so its button only dismisses it.
    auto alert = std::make_shared<AlertView>("", localizedDescription, std::weak_ptr<AlertViewDelegate>(), "OK");
    alert->show();
}
