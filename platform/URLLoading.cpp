/*
 * Checks addresses, keeps the process-wide shared cache behind a mutex, and turns one request into
 * an HTTP exchange whose outcome reaches a single handler. The shared cache is made on first read
 * with 4 MiB of memory and 20 MiB of disk capacity. Each cache holds its stored responses in a
 * deque in storing order, under its own lock. Lookups match on the URL text alone, and eviction
 * takes from the front, so the response stored longest ago goes first.
 */
#include "platform/URLLoading.h"

#include <cctype>

#include "platform/HttpClient.h"
#include "platform/RunLoop.h"
#include "platform/ThreadSafety.h"

namespace platform {

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

Mutex g_sharedMutex;
// A function-local static reached only through this accessor, which is annotated as needing
// g_sharedMutex held, so every read or write of the slot is under that lock.
std::shared_ptr<URLCache>& sharedSlot() REQUIRES(g_sharedMutex) {
    static std::shared_ptr<URLCache> cache;
    return cache;
}

// The size charged against memoryCapacity_: body bytes, plus URL length, plus a fixed 64. A
// 1000-byte body at a 20-character URL costs 1084.
std::uint64_t costOf(const CachedURLResponse& r) {
    return r.data.size() + r.response.url.size() + 64;
}

}  // namespace

bool isValidURL(std::string_view text) {
    auto hasScheme = [&](std::string_view scheme) {
        if (text.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
        return true;
    };
    std::string_view rest;
    if (hasScheme("http://"))
        rest = text.substr(7);
    else if (hasScheme("https://"))
        rest = text.substr(8);
    else
        return false;
    if (rest.empty() || rest.front() == '/') return false;
    static constexpr std::string_view kAllowed = "-_.!~*'();/?:@&=+$,[]";
    bool fragment = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(rest[i]);
        // Bytes of 0x80 and above never pass any test below, so an address with non-ASCII bytes is
        // rejected.
        if (c < 0x80 && std::isalnum(c)) continue;
        if (kAllowed.find(static_cast<char>(c)) != std::string_view::npos) continue;
        // An escape needs two hex digits after the percent sign. "%2F" passes and skips both
        // digits, while "%zz" or a "%2" at the end fails.
        if (c == '%' && i + 2 < rest.size() && isHex(rest[i + 1]) && isHex(rest[i + 2])) {
            i += 2;
            continue;
        }
        // Only the first "#" is taken; a second one falls through to false.
        if (c == '#' && !fragment) {
            fragment = true;
            continue;
        }
        return false;
    }
    return true;
}

URLCache::URLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, std::optional<std::string>)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity) {}

std::shared_ptr<URLCache> URLCache::sharedURLCache() {
    MutexLock lock(g_sharedMutex);
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<URLCache>(4 * 1024 * 1024, 20 * 1024 * 1024, std::nullopt);
    return slot;
}

void URLCache::setSharedURLCache(std::shared_ptr<URLCache> cache) {
    // Declared before the lock, so it is destroyed after the lock is released, and the replaced
    // cache's destructor runs outside g_sharedMutex.
    std::shared_ptr<URLCache> old;
    MutexLock lock(g_sharedMutex);
    old = std::move(sharedSlot());
    sharedSlot() = std::move(cache);
}

std::shared_ptr<CachedURLResponse> URLCache::cachedResponseForRequest(const URLRequest& request) {
    MutexLock lock(mutex_);
    // A linear scan that ignores the request's method. A hit does not move the entry, so eviction
    // order stays the order of storing.
    for (auto& [url, response] : entries_)
        if (url == request.url) return response;
    return nullptr;
}

void URLCache::storeCachedResponse(std::shared_ptr<CachedURLResponse> response, const URLRequest& request) {
    if (!response) return;
    MutexLock lock(mutex_);
    // Drops any earlier entry for the same URL first, so each URL appears at most once and a
    // re-stored response goes to the back.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == request.url) {
            usage_ -= costOf(*it->second);
            entries_.erase(it);
            break;
        }
    }
    std::uint64_t cost = costOf(*response);
    // Too big ever to fit: nothing is stored, and any earlier entry for this URL is already gone.
    if (cost > memoryCapacity_) return;
    // Evicts from the front until the new cost fits. With a 4 MiB capacity, 3.5 MiB in use and a 1
    // MiB response, the oldest entries go until usage is at most 3 MiB.
    while (!entries_.empty() && usage_ + cost > memoryCapacity_) {
        usage_ -= costOf(*entries_.front().second);
        entries_.pop_front();
    }
    entries_.emplace_back(request.url, std::move(response));
    usage_ += cost;
}

void URLCache::removeCachedResponseForRequest(const URLRequest& request) {
    MutexLock lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == request.url) {
            usage_ -= costOf(*it->second);
            entries_.erase(it);
            return;
        }
    }
}

void URLCache::removeAllCachedResponses() {
    MutexLock lock(mutex_);
    entries_.clear();
    usage_ = 0;
}

// The base cache runs no fetch of its own, so the caller always loads the page itself.
bool URLCache::joinFetch(const URLRequest&, FetchAnswer) {
    return false;
}

std::uint64_t URLCache::currentMemoryUsage() const {
    MutexLock lock(mutex_);
    return usage_;
}

// ConnectionFailed falls out of the switch to CannotConnectToHost.
URLError urlErrorOf(const HttpError& failure) {
    switch (failure.kind) {
        case HttpError::Kind::TimedOut:
            return {URLError::TimedOut, "The request timed out."};
        case HttpError::Kind::TooLarge:
            return {URLError::DataLengthExceedsMaximum, kPageTooLargeText};
        case HttpError::Kind::TooManyRedirects:
            return {URLError::HTTPTooManyRedirects, kTooManyRedirectsText};
        case HttpError::Kind::RedirectRefused:
            return {URLError::RedirectRefused, kRedirectRefusedText};
        case HttpError::Kind::ConnectionFailed:
            break;
    }
    return {URLError::CannotConnectToHost, "Could not connect to the server."};
}

std::function<void()> loadURL(const URLRequest& request, URLLoadHandler handler) {
    // One shared slot holds the handler for both HTTP callbacks and the invalid-address path, so
    // whichever runs calls the same function.
    auto shared = std::make_shared<URLLoadHandler>(std::move(handler));
    // An address that fails the check never reaches the HTTP client. The UnsupportedURL error is
    // posted instead, and the returned function only sets the flag that the posted call reads.
    if (!isValidURL(request.url)) {
        // Answered on the main loop like any other load.
        auto cancelled = std::make_shared<bool>(false);
        postToMain([shared, cancelled] {
            if (*cancelled || !*shared) return;
            URLError error{URLError::UnsupportedURL, "unsupported URL"};
            (*shared)(nullptr, nullptr, &error);
        });
        return [cancelled] { *cancelled = true; };
    }
    auto http = HttpRequest::make(request.url);
    http->setMethod(request.method);
    http->setDownload(true);
    http->setCompletionHandler([shared](const HttpResponse& reply) {
        URLResponse response;
        response.url = reply.url;
        response.mimeType = reply.mimeType;
        response.textEncodingName = reply.textEncoding;
        // The whole body is in memory, so its length is known and -1 is never reported here.
        response.expectedContentLength = static_cast<std::int64_t>(reply.body.size());
        response.statusCode = reply.status;
        if (*shared) (*shared)(&response, &reply.body, nullptr);
    });
    http->setFailureHandler([shared](const HttpError& failure) {
        URLError error = urlErrorOf(failure);
        if (*shared) (*shared)(nullptr, nullptr, &error);
    });
    http->start();
    // The cancel function holds the request, keeping it alive as long as the caller keeps the
    // function.
    return [http] { http->cancel(); };
}

}  // namespace platform
