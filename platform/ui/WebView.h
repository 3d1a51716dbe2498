// A web view: loads a page from an address or shows an HTML text, keeps the
// page history, and tells its delegate when a load starts, finishes or
// fails. Headless: the page is not rendered; what it shows is state a test
// reads (the address, the HTML, where it came from, the scripts run).
//
// A load of an address first asks the shared URL cache
// (URLCache::sharedURLCache(), platform/URLLoading.h) and otherwise fetches
// the page over HTTP. Whatever the HTTP status, the body is the page (a
// server error page shows like any page); only a failed exchange or an
// unusable address is a load failure. Start, finish and failure reach the
// delegate from the main loop, never inside the call that began the load.
// A new load cancels the running one without telling the delegate.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HtmlText.h"
#include "platform/URLLoading.h"
#include "platform/ui/View.h"

namespace platform {

class WebView;

enum class WebNavigationType { LinkClicked, BackForward, Reload, Other };

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(WebView&, const URLRequest&, WebNavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoad(WebView&, const URLError&) {}
};

class WebView : public View {
public:
    using View::View;
    ~WebView() override;

    bool scalesPageToFit = false;
    std::weak_ptr<WebViewDelegate> delegate;

    void loadRequest(const URLRequest& request);
    // HTML with no base address when `baseURL` is absent.
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL);
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < static_cast<int>(history_.size()); }
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    bool isLoading() const { return loading_; }
    // Runs a script in the page (recorded); the result is "" except for
    // "document.title", which reads the page's title.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // --- what the page shows
    // The address of the page shown ("" for HTML without a base, or before any load).
    const std::string& currentURL() const { return url_; }
    const std::string& pageHTML() const { return html_; }
    // The page's readable lines and links (htmlToText), parsed once per page
    // shown: whatever lists or draws the page reads it without parsing again.
    const HtmlText& pageText() const;
    const std::string& pageMIMEType() const { return mimeType_; }
    // The page came from the shared cache rather than the network.
    bool pageFromCache() const { return fromCache_; }
    // Scripts run in the page shown, in order (cleared by each new page).
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
    // Every address this view asked for, in order.
    const std::vector<std::string>& requestedURLs() const { return requested_; }

    // What a finger does: follows a link of the page to `url`.
    void simulateLinkTap(const std::string& url);

    std::string visibleText() const override;
    std::string describe() const override;

private:
    struct Entry {
        std::string url;  // empty for HTML without base
        std::optional<std::string> html;
    };
    void start(const Entry& entry, WebNavigationType type, bool newEntry);
    void commit(const Entry& entry, bool newEntry, std::string html, std::string mime, bool fromCache);

    std::vector<Entry> history_;
    int index_ = -1;
    std::string url_, html_, mimeType_;
    mutable std::optional<HtmlText> text_;  // pageText(), until the next page
    bool fromCache_ = false;
    bool loading_ = false;
    std::vector<std::string> scripts_;
    std::vector<std::string> requested_;
    std::function<void()> cancel_;
    unsigned generation_ = 0;
};

}  // namespace platform
