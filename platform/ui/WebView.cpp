#include "platform/ui/WebView.h"

#include <mutex>

#include "platform/HttpClient.h"
#include "platform/RunLoop.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

std::mutex loaderMutex;
WebView::PageLoader& installedLoader() {
    static WebView::PageLoader loader;
    return loader;
}

std::function<void()> httpLoad(const std::string& url, std::function<void(const WebPage&)> done,
                               std::function<void(const std::string&)> fail) {
    auto request = HttpRequest::make(url);
    request->setCompletionHandler([done, url](const HttpResponse& r) {
        done(WebPage{r.url.empty() ? url : r.url, r.body, r.mimeType, r.textEncoding});
    });
    request->setFailureHandler([fail](const HttpError&) { fail(WebView::kCannotConnectText); });
    request->start();
    return [request] { request->cancel(); };
}

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' ||
                                                                                  c == '-' || c == '.'));
        if (!ok) return {};
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

bool hasNoBlanks(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

void WebView::setPageLoader(PageLoader loader) {
    std::lock_guard<std::mutex> lock(loaderMutex);
    installedLoader() = std::move(loader);
}

WebView::PageLoader WebView::pageLoader() {
    std::lock_guard<std::mutex> lock(loaderMutex);
    if (installedLoader()) return installedLoader();
    return httpLoad;
}

WebView::~WebView() {
    if (cancel_) cancel_();
}

void WebView::loadRequest(const std::string& url) {
    requested_.push_back(url);
    start(url, true);
}

void WebView::start(const std::string& url, bool addToHistory) {
    stopLoading();
    std::string scheme = schemeOf(url);
    if (!scheme.empty() && scheme != "http" && scheme != "https" && scheme != "about") {
        // tel:, mailto: … belong to other applications.
        Application::shared().openURL(url);
        return;
    }
    unsigned generation = ++generation_;
    std::weak_ptr<View> weak = shared_from_this();
    auto self = [weak, generation]() -> WebView* {
        auto view = weak.lock();
        auto* web = static_cast<WebView*>(view.get());
        return web && web->generation_ == generation ? web : nullptr;
    };
    cancel_ = [] {};
    if (auto d = delegate.lock()) d->webViewDidStartLoad(*this);
    if (generation != generation_) return;  // the delegate started another load

    auto fail = [self, weak](const std::string& text) {
        auto keep = weak.lock();
        WebView* me = self();
        if (!me) return;
        me->cancel_ = nullptr;
        if (auto d = me->delegate.lock()) d->webViewDidFailLoad(*me, text);
    };
    if ((scheme != "http" && scheme != "https") || !hasNoBlanks(url) || url.size() <= scheme.size() + 3) {
        postToMain([fail] { fail(kBadURLText); });
        return;
    }
    auto done = [self, weak, addToHistory](const WebPage& page) {
        auto keep = weak.lock();
        WebView* me = self();
        if (!me) return;
        me->cancel_ = nullptr;
        me->page_ = page;
        if (addToHistory) me->history_.push_back(page.url);
        if (auto d = me->delegate.lock()) d->webViewDidFinishLoad(*me);
    };
    auto cancel = pageLoader()(url, done, fail);
    if (generation == generation_ && cancel_) cancel_ = cancel ? cancel : [] {};
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    stopLoading();
    ++generation_;
    page_ = WebPage{baseURL, html, "text/html", "utf-8"};
    history_.clear();
    history_.push_back(baseURL);
    if (auto d = delegate.lock()) d->webViewDidStartLoad(*this);
    if (auto d = delegate.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::stopLoading() {
    if (!cancel_) return;
    auto cancel = std::move(cancel_);
    cancel_ = nullptr;
    ++generation_;
    cancel();
}

void WebView::goBack() {
    if (!canGoBack()) return;
    history_.pop_back();
    start(history_.back(), false);
}

std::string WebView::visibleText() const {
    return page_.body;
}

std::string WebView::describe() const {
    return View::describe() + " url=" + page_.url + (isLoading() ? " loading" : "");
}

}  // namespace platform
