// The in-application web page screen: the opener sets `url` (an absolute
// address) and, except after a QR scan, the title, then pushes it. The page
// fits the screen's width; a loading overlay shows while a page loads, a
// failed load shows an alert, and the back button first walks back through
// the pages visited inside the screen, then leaves it.
//
// Creating the screen installs a new web and picture file cache
// (CustomURLCache: 20 MiB memory, 200 MiB disk, the default folder, one
// day) as the shared URL cache, in place of the one before; the web view
// reads pages from it before it fetches them.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"

class FunctionViewController : public RootViewController, public platform::WebViewDelegate {
public:
    FunctionViewController();

    std::string url;
    void setUrl(std::string value) { url = std::move(value); }

    std::shared_ptr<platform::WebView> webView;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void back();

    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoad(platform::WebView&, const platform::URLError& error) override;
};
