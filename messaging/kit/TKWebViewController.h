// The kit's web page screen: loads one address into a web view on its first
// appearance (never again when it comes back on screen), shows a dark
// square with a spinner while a page loads, takes the page's title as its
// navigation title ("加载网页失败" when a load fails) and has the kit's
// "返回" back button. Only http and https addresses are loaded, the first
// one and any link followed inside the page; any other address ("file:",
// "javascript:", "tel:"…) is not opened.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "messaging/kit/TKBasicViewController.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/WebView.h"

class TKWebViewController : public TKBasicViewController {
public:
    static constexpr const char* kLoadFailed = "加载网页失败";

    explicit TKWebViewController(std::optional<std::string> url = std::nullopt);
    ~TKWebViewController() override;

    std::optional<std::string> URL;
    std::shared_ptr<platform::WebView> webView;
    std::shared_ptr<platform::View> busyCoverView;
    std::shared_ptr<platform::ActivityIndicator> busyIndicator;
    bool webLoaded = false;

    // Whether the screen opens `url` (http and https only).
    static bool opensURL(const std::string& url);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews();
    void configureNavigationBar() override;

    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void webViewDidFailLoad();

private:
    class WebRelay;
    std::shared_ptr<WebRelay> relay_;
};
