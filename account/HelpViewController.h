// The login help page: the server's page `url` in a web view under the
// title the opener gives ("帮助"), with a loading overlay. Its "返回" makes a
// new login screen the window's root. A failed load shows the error's text
// in an alert with "OK". Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/UI.h"
#include "platform/ui/WebView.h"

class HelpViewController : public RootViewController, public platform::WebViewDelegate {
public:
    std::string url;
    std::shared_ptr<platform::WebView> webView;

    void viewDidLoad() override;
    void back();

    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoad(platform::WebView&, const platform::URLError& error) override;
};
