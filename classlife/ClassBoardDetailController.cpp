/*
 * Shows one notice page. viewDidLoad builds the web view, makes this screen its delegate and
 * starts the load; the delegate callbacks then drive the HUD: shown when loading starts, hidden
 * when it finishes, and handed to shelldetail::reportLoadFailure when it fails.
 */
#include "classlife/ClassBoardDetailController.h"

#include "common/ServerConfig.h"
#include "widgets/WebPageOverlay.h"

using namespace platform;

void ClassBoardDetailController::viewDidLoad() {
    RootViewController::viewDidLoad();
    navigationItem().title = "公告详情";
    auto root = view();
    // As wide as the view (not a fixed 320 points).
    webView = std::make_shared<WebView>(Rect(0, 0, root->frame().width(), root->frame().height()));
    webView->backgroundColor = Color::whiteColor();
    webView->scalesPageToFit = true;
    webView->delegate = self<ClassBoardDetailController>();
    root->addSubview(webView);
    // classNoticeCode is appended as it stands, so it must be set before the view loads.
    webView->loadRequest(URLRequest{serverBaseURL() + "classNoticeDetail.html?classNoticeCode=" + classNoticeCode});
    makeHUD("努力加载中...", root);
}

void ClassBoardDetailController::webViewDidStartLoad(WebView&) {
    showProgress("努力加载中...");
}

void ClassBoardDetailController::webViewDidFinishLoad(WebView&) {
    hideProgress();
}

void ClassBoardDetailController::webViewDidFailLoad(WebView&, const URLError& error) {
    shelldetail::reportLoadFailure(*HUD, error);
}
