// The banner and ad page: shows a web address ("L", and "K" with the user's
// data already added by the opener) or an HTML text from the server ("R")
// in a web view with a loading overlay; any other type shows nothing. Its
// back button walks the page's own history before it leaves the screen.
//
// Creating the screen installs a new web and picture file cache
// (CustomURLCache, 20 MiB memory, 200 MiB disk, one day) as the shared URL
// cache, in place of the one before.
//
// Openers: kBannerAddress() builds the address of a "K" banner; the other
// types pass the banner's address or content unchanged.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/UI.h"
#include "platform/ui/WebView.h"

class AdViewController : public RootViewController, public platform::WebViewDelegate {
public:
    AdViewController();

    std::string urlStr;
    std::string htmlStr;
    std::string type;
    std::shared_ptr<platform::WebView> myWebView;

    // The address a "K" banner opens: `adUrl` followed by "userCode=" and
    // "&userType=" with the two values (after "?" when `adUrl` has none).
    // The values are percent-escaped as query values, so a code holding "&",
    // "=" or "#" cannot change the address's other parameters.
    static std::string kBannerAddress(const std::string& adUrl, const std::string& parentCode,
                                      const std::string& userType);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void back();

    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoad(platform::WebView&, const platform::URLError& error) override;
};
