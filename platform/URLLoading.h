// The URL loading system that web views use: requests and responses, the
// process-wide shared URL cache, and one asynchronous GET.
//
// Before a web view loads an address from the network it asks the shared
// cache (URLCache::sharedURLCache()) for a stored response; the application
// may install its own cache class there (setSharedURLCache). The base cache
// keeps responses that are stored into it explicitly in memory, up to its
// memory capacity (oldest first out); it never writes files.
//
// loadURL() fetches one address on the HTTP client (platform/HttpClient.h):
// exactly one of a response with its data or an error reaches the handler,
// on the main loop.
//
// Thread contract: the shared-cache accessors and every URLCache operation
// may be called from any thread (the base cache has its own lock); loadURL()
// may be called from any thread and answers on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ThreadSafety.h"

namespace platform {

struct URLRequest {
    std::string url;
    std::string method = "GET";
};

struct URLResponse {
    std::string url;
    std::string mimeType;
    // The body's length; -1 when unknown.
    std::int64_t expectedContentLength = -1;
    std::string textEncodingName;
    // The HTTP status (0 for a response made from stored files).
    long statusCode = 0;
};

struct CachedURLResponse {
    URLResponse response;
    std::string data;
};

struct URLError {
    enum Code {
        UnsupportedURL = -1002,
        TimedOut = -1001,
        CannotConnectToHost = -1004,
        Cancelled = -999,
        HTTPTooManyRedirects = -1007,
        RedirectRefused = -1010,
        DataLengthExceedsMaximum = -1103,
    };
    int code = CannotConnectToHost;
    // The text a user is shown.
    std::string localizedDescription;
};

// True for an absolute "http" or "https" address (scheme in any case) made
// only of the characters an address may hold: ASCII letters and digits, the
// marks and reserved characters of RFC 2396, escapes as %XX, and at most one
// "#" before the fragment. The one address check of the system.
bool isValidURL(std::string_view text);

class URLCache {
public:
    URLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, std::optional<std::string> diskPath);
    virtual ~URLCache() = default;
    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

    // The cache web views consult; a base cache of 4 MiB until one is installed.
    static std::shared_ptr<URLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<URLCache> cache);

    // A stored response for the request, or null.
    virtual std::shared_ptr<CachedURLResponse> cachedResponseForRequest(const URLRequest& request);
    virtual void storeCachedResponse(std::shared_ptr<CachedURLResponse> response, const URLRequest& request);
    virtual void removeCachedResponseForRequest(const URLRequest& request);
    virtual void removeAllCachedResponses();

    using FetchAnswer =
        std::function<void(const URLResponse* response, const std::string* data, const URLError* error)>;
    // A cache that fills a miss with a fetch of its own gives that fetch's
    // answer to `answer` (on the main loop) and says true, so the page is
    // fetched once; false (the base cache) when the caller must load it.
    virtual bool joinFetch(const URLRequest& request, FetchAnswer answer);

    std::uint64_t memoryCapacity() const { return memoryCapacity_; }
    std::uint64_t diskCapacity() const { return diskCapacity_; }
    std::uint64_t currentMemoryUsage() const;

private:
    const std::uint64_t memoryCapacity_;
    const std::uint64_t diskCapacity_;
    mutable Mutex mutex_;
    std::deque<std::pair<std::string, std::shared_ptr<CachedURLResponse>>> entries_ GUARDED_BY(mutex_);
    std::uint64_t usage_ GUARDED_BY(mutex_) = 0;
};

// What a user reads when a page or picture cannot be had because of what
// the server sent (beside the connection's "Could not connect to the
// server." and "The request timed out."): a body past its cap or
// inflating too far, a redirect loop, a redirect to another server.
inline constexpr const char* kPageTooLargeText = "页面太大，无法打开";
inline constexpr const char* kTooManyRedirectsText = "页面反复跳转，无法打开";
inline constexpr const char* kRedirectRefusedText = "页面跳转到了其他服务器，已停止打开";

struct HttpError;
// The error a load reports for a failed exchange, in the words above.
URLError urlErrorOf(const HttpError& failure);

// Fetches `request` (GET unless it says otherwise), as a download
// (HttpRequest::setDownload). The handler gets the
// response and its body, or an error (no response).
using URLLoadHandler = std::function<void(const URLResponse* response, const std::string* data, const URLError* error)>;
// Returns a cancel function: after it is called the handler never runs.
std::function<void()> loadURL(const URLRequest& request, URLLoadHandler handler);

}  // namespace platform
