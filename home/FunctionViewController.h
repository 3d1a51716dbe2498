// The in-application web page screen: the opener sets `url` (an absolute
// address) and, except after a QR scan, the title, then pushes it. The page
// fits the screen's width; a loading overlay shows while a page loads, a
// failed load shows an alert, and the back button first walks back through
// the pages visited inside the screen, then leaves it.
//
// Pages are fetched by the web view's page loader (WebView::setPageLoader):
// the web and picture file cache plugs in there when it is installed.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"
#include "shell/RootViewController.h"

class FunctionViewController : public RootViewController, public platform::WebViewDelegate {
public:
    static constexpr const char* kLoadingText = "努力加载中....";

    std::string url;
    void setUrl(std::string value) { url = std::move(value); }

    std::shared_ptr<platform::WebView> webView;
    std::shared_ptr<platform::ProgressHUD> HUD;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void back();

    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoad(platform::WebView&, const std::string& localizedDescription) override;
};
