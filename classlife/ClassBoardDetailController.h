// One plain class notice ("公告详情"): the server's page
// "classNoticeDetail.html?classNoticeCode=<code>" in a web view as wide as
// the screen, the loading overlay while it loads, an alert when it fails.
// The opener sets classNoticeCode before the push. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/WebView.h"

class ClassBoardDetailController : public RootViewController, public platform::WebViewDelegate {
public:
    std::string classNoticeCode;
    std::shared_ptr<platform::WebView> webView;

    void viewDidLoad() override;
    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoad(platform::WebView&, const platform::URLError& error) override;
};
