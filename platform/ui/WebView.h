// A web view: loads pages by address or from HTML text, keeps the history
// of the pages it visited, and tells its delegate when a load starts,
// finishes or fails. Nothing is rendered: the view records every address it
// was asked to load and keeps the text of the page it shows, which a test
// reads; a finger following a link is simulateFollowLink().
//
// Pages with "http" or "https" addresses are fetched with GET through the
// page loader (by default platform::HttpRequest, 5 s time-out; a web cache
// installs its own loader with setPageLoader()). Any HTTP status counts as a
// loaded page, as in a browser; a failed exchange is a failed load. An
// address of another scheme ("tel:", "mailto:") is handed to the system
// (Application::openURL) and loads nothing; an address that is not a URL
// fails at once.
//
// Main thread only; fetched pages arrive on the main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    // `localizedDescription`: the error text a user reads.
    virtual void webViewDidFailLoad(WebView&, const std::string& localizedDescription) {}
};

// One fetched page.
struct WebPage {
    std::string url;  // the address finally reached
    std::string body;
    std::string mimeType;
    std::string textEncoding;
};

class WebView : public View {
public:
    static constexpr const char* kCannotConnectText = "未能连接到服务器。";
    static constexpr const char* kBadURLText = "URL 无效。";

    // Fetches `url`; calls exactly one of the two blocks on the main loop,
    // unless the returned cancel block runs first.
    using PageLoader = std::function<std::function<void()>(
        const std::string& url, std::function<void(const WebPage&)> done, std::function<void(const std::string&)> fail)>;
    // The loader every web view uses; an empty one restores the HTTP loader.
    static void setPageLoader(PageLoader loader);
    static PageLoader pageLoader();

    using View::View;
    ~WebView() override;

    std::weak_ptr<WebViewDelegate> delegate;
    bool scalesPageToFit = false;

    void loadRequest(const std::string& url);
    // Shows `html` at once (no fetch); `baseURL` may be empty.
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void stopLoading();

    bool canGoBack() const { return history_.size() > 1; }
    // Loads the previous page of the history again.
    void goBack();

    bool isLoading() const { return static_cast<bool>(cancel_); }
    // The page shown (address and text); empty before the first load.
    const WebPage& page() const { return page_; }
    // Every address the view was asked to load, in order.
    const std::vector<std::string>& requestedURLs() const { return requested_; }
    // The addresses of the pages visited, oldest first.
    const std::vector<std::string>& history() const { return history_; }

    // What a finger does: follows a link of the page to `url`.
    void simulateFollowLink(const std::string& url) { loadRequest(url); }

    std::string visibleText() const override;
    std::string describe() const override;

private:
    void start(const std::string& url, bool addToHistory);
    std::vector<std::string> requested_;
    std::vector<std::string> history_;
    WebPage page_;
    std::function<void()> cancel_;
    unsigned generation_ = 0;
};

}  // namespace platform
