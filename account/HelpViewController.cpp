/*
 * Shows the help web page and sends the web view's load events to the loading overlay. viewDidLoad
 * reads the title and url, so the opener must assign both before the view loads. A load start
 * shows HUD, a finish hides it, and a failure passes HUD and the error to reportLoadFailure.
 */
#include "account/HelpViewController.h"

#include "account/LoginViewController.h"
#include "common/SignedInSession.h"
#include "widgets/WebPageOverlay.h"

using namespace platform;

void HelpViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto self = this->self<HelpViewController>();
    auto root = view();
    navigationItem().title = title;
    root->backgroundColor = Color::whiteColor();
    auto backItem = BarButtonItem::withTitle("返回", BarButtonStyle::Plain);
    backItem->setAction(self, &HelpViewController::back);
    navigationItem().leftBarButtonItem = backItem;

    Rect bounds = root->bounds();
    // The web view is 64 points shorter than the root view.
    webView = make<WebView>(Rect(0, 0, bounds.width(), bounds.height() - 64));
    webView->backgroundColor = Color::whiteColor();
    webView->scalesPageToFit = true;
    webView->delegate = self;
    root->addSubview(webView);
    // The request is issued before makeLoadingOverlay runs, and the start callback uses HUD.
    webView->loadRequest(URLRequest{url});

    shelldetail::makeLoadingOverlay(*this, root);
}

void HelpViewController::back() {
    SignedInSession::shared()->window->setRootViewController(std::make_shared<LoginViewController>());
}

void HelpViewController::webViewDidStartLoad(WebView&) {
    HUD->show(true);
}

void HelpViewController::webViewDidFinishLoad(WebView&) {
    hideProgress();
}

void HelpViewController::webViewDidFailLoad(WebView&, const URLError& error) {
    shelldetail::reportLoadFailure(*HUD, error);
}
