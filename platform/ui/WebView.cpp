/*
 * Runs each page load for a headless web view. Every public entry point builds an Entry and calls
 * start. start cancels the running load, raises generation_ and posts work to the main loop. That
 * work announces the start, then takes inline HTML, a cached response, or a joined or fresh fetch,
 * and hands the page to commit, which updates history and page state and tells the delegate. Each
 * deferred step compares generation_ with the value captured in start and returns if a newer load
 * or stopLoading came between.
 */
#include "platform/ui/WebView.h"

#include "platform/HtmlText.h"
#include "platform/RunLoop.h"

namespace platform {

WebView::~WebView() {
    if (cancel_) cancel_();
}

void WebView::loadRequest(const URLRequest& request) {
    if (auto d = delegate.lock(); d && !d->webViewShouldStartLoad(*this, request, WebNavigationType::Other)) return;
    start(Entry{request.url, std::nullopt}, WebNavigationType::Other, true);
}

void WebView::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) {
    start(Entry{baseURL.value_or(""), html}, WebNavigationType::Other, true);
}

void WebView::simulateLinkTap(const std::string& url) {
    URLRequest request{url};
    if (auto d = delegate.lock(); d && !d->webViewShouldStartLoad(*this, request, WebNavigationType::LinkClicked))
        return;
    start(Entry{url, std::nullopt}, WebNavigationType::LinkClicked, true);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    // The index moves before the load is even posted, and newEntry is false, so commit leaves
    // history untouched.
    --index_;
    start(history_[static_cast<std::size_t>(index_)], WebNavigationType::BackForward, false);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    ++index_;
    start(history_[static_cast<std::size_t>(index_)], WebNavigationType::BackForward, false);
}

void WebView::reload() {
    // index_ is -1 until a page commits, so reload before that does nothing.
    if (index_ < 0) return;
    start(history_[static_cast<std::size_t>(index_)], WebNavigationType::Reload, false);
}

void WebView::stopLoading() {
    if (cancel_) cancel_();
    cancel_ = nullptr;
    // Raising the generation makes every posted or in-flight callback of the old load return
    // without effect.
    ++generation_;
    loading_ = false;
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    if (script == "document.title" || script == "document.title;") return htmlTitle(html_);
    return {};
}

void WebView::start(const Entry& entry, WebNavigationType, bool newEntry) {
    stopLoading();
    // Captured after stopLoading's increment, so only this load's callbacks pass the check.
    unsigned generation = generation_;
    loading_ = true;
    // Only address loads are recorded, including those later answered from the cache.
    if (!entry.html) requested_.push_back(entry.url);
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    postToMain([weak, generation, entry, newEntry] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        if (auto d = self->delegate.lock()) d->webViewDidStartLoad(*self);
        // The delegate may have started another load or stopped this one inside
        // webViewDidStartLoad.
        if (self->generation_ != generation) return;
        if (entry.html) {
            self->commit(entry, newEntry, *entry.html, "text/html", false);
            return;
        }
        URLRequest request{entry.url};
        if (auto cached = URLCache::sharedURLCache()->cachedResponseForRequest(request)) {
            self->commit(entry, newEntry, cached->data, cached->response.mimeType, true);
            return;
        }
        auto answered = [weak, generation, entry, newEntry](const URLResponse* response, const std::string* data,
                                                            const URLError* error) {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            // The fetch has answered, so a later stopLoading or destructor must not cancel it.
            self->cancel_ = nullptr;
            if (error) {
                self->loading_ = false;
                if (auto d = self->delegate.lock()) d->webViewDidFailLoad(*self, *error);
                return;
            }
            self->commit(entry, newEntry, data ? *data : std::string(), response ? response->mimeType : "", false);
        };
        // A cache that fetches the page to keep it answers this load too.
        if (URLCache::sharedURLCache()->joinFetch(request, answered)) return;
        self->cancel_ = loadURL(request, answered);
    });
}

void WebView::commit(const Entry& entry, bool newEntry, std::string html, std::string mime, bool fromCache) {
    if (newEntry) {
        // Forward entries are dropped: history [a,b,c] at index 0 becomes [a,new] with index 1.
        history_.resize(static_cast<std::size_t>(index_ + 1));
        history_.push_back(entry);
        index_ = static_cast<int>(history_.size()) - 1;
    }
    url_ = entry.url;
    html_ = std::move(html);
    // Drops the parsed text so pageText parses the new page on its next call.
    text_.reset();
    mimeType_ = std::move(mime);
    fromCache_ = fromCache;
    scripts_.clear();
    loading_ = false;
    auto self = std::static_pointer_cast<WebView>(shared_from_this());
    if (auto d = delegate.lock()) d->webViewDidFinishLoad(*self);
}

const HtmlText& WebView::pageText() const {
    if (!text_) text_ = htmlToText(html_, url_);
    return *text_;
}

std::string WebView::visibleText() const {
    return html_;
}

std::string WebView::describe() const {
    std::string out = View::describe() + " page=" + (url_.empty() ? "(html)" : url_);
    if (loading_) out += " loading";
    return out;
}

}  // namespace platform
