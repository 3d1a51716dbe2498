// HTTP requests on libcurl: GET, URL-encoded POST and multipart POST.
//
// One HttpRequest is one exchange. The caller fills it in (URL, method,
// headers, form fields, file parts, time-out, deadline, handlers), calls
// start() and gets exactly one of its two handlers on the main run loop: the
// completion handler once the whole reply has arrived (whatever its HTTP
// status), or the failure handler when the exchange fails (no connection,
// refused connection, connection closed before the reply was complete, no
// network activity for the time-out, too slow a transfer, no whole reply by
// a deadline the caller set, a redirect refused, a body too large). A
// cancelled request calls neither. There is no retry.
//
// Time: the time-out counts seconds without activity (no byte sent or
// received). A transfer that keeps moving is never cut for its length, yet
// one that trickles ends: every 30 s (the slow window) it must have moved at
// least 256 bytes a second on average (sent and received together), or it
// fails as too slow; so an honest picture at a few KB/s arrives however long
// it takes, while a reply that sends a byte every few seconds to hold a
// request open ends after one window. A caller may also set a deadline, the
// seconds from start() to the whole reply (none by default). All of them
// are read on the process clock, so under a ManualClock they fire only when
// a test advances the clock; waiting for the budget (below) counts as none
// of them.
//
// What a reply may cost: a body is capped (32 MiB unless the caller sets
// another), a compressed body may not inflate past 100 times the bytes that
// came over the wire (beyond its first MiB), and the bodies held at once,
// from the first byte until they are let go, share a budget (64 MiB): a
// transfer that would pass it waits until bodies are let go, except that the
// oldest transfer goes on once no finished body of its budget is still
// held, so one body larger than the budget still arrives. A body is let go
// when its completion handler returns, unless the handler keeps the
// response's bodyHold with the body (a picture queued for its decoder): then
// when that hold is dropped. Downloads (pictures, pages: setDownload) and the
// application's own requests have a budget each, so no request ever waits
// behind pictures.
//
// Redirects are decided on what curl itself read of the response (its
// status and the address it would go to), never on a reading of our own: a
// GET follows a redirect only to the same scheme, host and port (at most
// 10; more fail as a loop); a POST follows none, and any refused redirect
// fails the exchange, so a request body never goes anywhere but where the
// caller sent it.
//
// All transfers run on one network thread of our own (a curl multi handle);
// start() only hands the request over and returns.
//
// Thread contract: configure a request from one thread before start(); after
// start() its configuration is frozen. start(), cancel(), clearHandlers()
// and the state queries may be called from any thread. Handlers run on the
// main thread; the completion handler may move the body out of the response
// it is given (the request keeps no copy).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ThreadSafety.h"

namespace platform {

// A body of this size or more gives the allocator's free pages back to the
// system once it is let go (returnFreePages), and so should what is decoded
// from it once that is let go: its many small blocks, freed among blocks
// made after them, would otherwise stay resident.
inline constexpr std::size_t kLargeBodyBytes = 4u << 20;
// Hands the allocator's free pages back to the system (any thread).
void returnFreePages();

// A reply body's place in the budget of bodies held (see above): the body
// counts until its hold is dropped. It moves with the body to keep it
// counted; a copy holds nothing, so a response copied for later never
// holds the budget by accident.
class HttpBodyHold {
public:
    HttpBodyHold() = default;
    explicit HttpBodyHold(std::shared_ptr<const void> hold) : hold_(std::move(hold)) {}
    HttpBodyHold(HttpBodyHold&&) noexcept = default;
    HttpBodyHold& operator=(HttpBodyHold&&) noexcept = default;
    HttpBodyHold(const HttpBodyHold&) {}
    HttpBodyHold& operator=(const HttpBodyHold&) { return *this; }
    ~HttpBodyHold() = default;
    void reset() { hold_.reset(); }
    explicit operator bool() const { return hold_ != nullptr; }

private:
    std::shared_ptr<const void> hold_;
};

struct HttpResponse {
    // Keeps the body counted in the budget of bodies held while it lives. A
    // completion handler that keeps the body beyond its return (queued for
    // a decoder) moves this with it and drops it once the body is gone;
    // otherwise the body is let go when the handler returns. (First, so the
    // body is freed before it goes.)
    HttpBodyHold bodyHold;
    long status = 0;
    // Header lines of the final response, in the order received.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // From Content-Type: "text/html", "image/jpeg", … (lower case), and the
    // charset parameter ("utf-8") when there is one.
    std::string mimeType;
    std::string textEncoding;
    // The address finally reached (after redirects).
    std::string url;

    // The first header of that name (case-insensitive), nothing when absent.
    std::optional<std::string> header(const std::string& name) const;
};

struct HttpError {
    enum class Kind {
        ConnectionFailed,  // refused, unreachable, bad address, closed early
        TimedOut,          // no activity for the time-out, too slow, or no whole reply by the deadline
        TooLarge,          // the body passed its cap or inflated too far ("reply body too large")
        RedirectRefused,   // to another origin, or of a POST ("redirect refused")
        TooManyRedirects,  // more than kMaxRedirects, a loop ("too many redirects")
    };
    Kind kind = Kind::ConnectionFailed;
    int curlCode = 0;
    std::string message;
};

struct HttpFilePart {
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    std::string data;
};

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
public:
    // May move the body out of the response.
    using CompletionHandler = std::function<void(HttpResponse&)>;
    using FailureHandler = std::function<void(const HttpError&)>;

    static constexpr double kDefaultTimeout = 5.0;
    // Every window of this many seconds a transfer must move at least
    // kMinimumRate bytes a second on average, or it fails as too slow.
    static constexpr double kSlowWindow = 30.0;
    static constexpr double kMinimumRate = 256.0;
    // The redirects a GET follows within its origin.
    static constexpr int kMaxRedirects = 10;
    // The largest reply body a request takes by default (replies, pages and
    // pictures are far smaller); a longer one fails the exchange.
    static constexpr std::size_t kDefaultMaxBodySize = 32u * 1024u * 1024u;
    // A compressed body may grow to this many times the bytes received once
    // it is past kInflationAllowance; a body that inflates further fails the
    // exchange like one past the cap.
    static constexpr std::size_t kMaxInflation = 100;
    static constexpr std::size_t kInflationAllowance = 1024u * 1024u;

    static std::shared_ptr<HttpRequest> make(std::string url);
    explicit HttpRequest(std::string url);

    // --- configuration (before start) ---
    const std::string& url() const { return url_; }
    // "GET" (the default) or "POST". Adding a form field or file makes it a POST.
    void setMethod(std::string method) { method_ = std::move(method); }
    const std::string& method() const { return method_; }
    void addHeader(std::string name, std::string value);
    // A form field; sent URL-encoded unless the request is multipart.
    void addPostValue(std::string name, std::string value);
    // A file part; makes the body multipart.
    void addFile(HttpFilePart part);
    // Sends the body as multipart even without file parts.
    void setMultipart(bool multipart) { multipart_ = multipart; }
    bool isMultipart() const { return multipart_ || !files_.empty(); }
    // Seconds without network activity before the exchange fails.
    void setTimeout(double seconds) { timeout_ = seconds; }
    double timeout() const { return timeout_; }
    // Seconds from start() until the whole reply must have arrived, however
    // steadily bytes come; past it the exchange fails with TimedOut. 0 (the
    // default): none, the slow window alone ends a trickle.
    void setDeadline(double seconds) { deadline_ = seconds; }
    double deadline() const { return deadline_; }
    // The slow window's length and floor (kSlowWindow, kMinimumRate unless
    // set); tests scale them.
    void setSlowLimit(double windowSeconds, double minimumBytesPerSecond) {
        slowWindow_ = windowSeconds;
        minimumRate_ = minimumBytesPerSecond;
    }
    double slowWindow() const { return slowWindow_; }
    double minimumRate() const { return minimumRate_; }
    // A download (a picture, a page) counts its body in the downloads'
    // budget, apart from the application's own requests (the default).
    void setDownload(bool download) { download_ = download; }
    bool isDownload() const { return download_; }
    // The largest reply body taken; a longer one (announced, received or
    // inflated) fails the exchange with ConnectionFailed "reply body too
    // large".
    void setMaxBodySize(std::size_t bytes) { maxBodySize_ = bytes; }
    std::size_t maxBodySize() const { return maxBodySize_; }
    // Keeps cookies the server sets and sends them back (shared by every
    // request of the process). On by default.
    void setUseCookies(bool use) { useCookies_ = use; }

    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    const std::vector<std::pair<std::string, std::string>>& postValues() const { return fields_; }
    const std::vector<HttpFilePart>& files() const { return files_; }
    bool useCookies() const { return useCookies_; }

    void setCompletionHandler(CompletionHandler handler);
    void setFailureHandler(FailureHandler handler);
    // Drops both handlers; neither will be called.
    void clearHandlers();

    // --- running ---
    // Hands the request to the network thread. A request starts once.
    void start();
    // Stops the exchange; no handler runs afterwards.
    void cancel();

    // Started and its outcome not yet delivered.
    bool isExecuting() const { return state_.load() == State::Executing; }
    // Its completion or failure has been delivered.
    bool isFinished() const { return state_.load() == State::Finished; }
    bool isCancelled() const { return cancelled_.load(); }

private:
    friend class HttpEngine;
    enum class State { Idle, Executing, Finished };

    void deliverCompletion(HttpResponse response);
    void deliverFailure(HttpError error);

    std::string url_;
    std::string method_ = "GET";
    std::vector<std::pair<std::string, std::string>> headers_;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<HttpFilePart> files_;
    bool multipart_ = false;
    double timeout_ = kDefaultTimeout;
    double deadline_ = 0;
    double slowWindow_ = kSlowWindow;
    double minimumRate_ = kMinimumRate;
    bool download_ = false;
    std::size_t maxBodySize_ = kDefaultMaxBodySize;
    bool useCookies_ = true;

    Mutex handlerMutex_;
    CompletionHandler completion_ GUARDED_BY(handlerMutex_);
    FailureHandler failure_ GUARDED_BY(handlerMutex_);

    std::atomic<State> state_{State::Idle};
    std::atomic<bool> cancelled_{false};
};

// Tests: true once every running request has handed its whole body to the
// network and the network thread has noticed it (may wait up to 0.2 s). Wait
// for this before moving a manual clock past a time-out, so the last bytes
// sent do not count as activity after the move.
bool httpRequestsSent();

// The budget of reply bodies held at once (see the top of this file), the
// downloads' and the requests' each.
static constexpr std::size_t kHttpBodyBudget = 64u * 1024u * 1024u;
// Tests: a smaller budget for each (kHttpBodyBudget again to undo), and
// what the bodies cost so far, both budgets together: the bytes held now,
// the most held at once since the last resetHttpBodyUse(), and the
// transfers waiting for their budget.
struct HttpBodyUse {
    std::size_t held = 0;
    std::size_t peak = 0;
    std::size_t waiting = 0;
};
void setHttpBodyBudget(std::size_t bytes);
HttpBodyUse httpBodyUse();
void resetHttpBodyUse();

// Process set-up and tear-down, both on the main thread. initHttp() sets up
// libcurl (and the TLS library under it), which is not safe to do while
// other threads run: the process entry calls it before any thread starts.
// shutdownHttp() stops and joins the network thread and drops the transfers
// still running (no handler runs); call it after the background queues have
// stopped and before returning from main. Requests started after it are
// dropped.
void initHttp();
void shutdownHttp();

}  // namespace platform
