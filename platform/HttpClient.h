// HTTP requests on libcurl: GET, URL-encoded POST and multipart POST.
//
// One HttpRequest is one exchange. The caller fills it in (URL, method,
// headers, form fields, file parts, time-out, handlers), calls start() and
// gets exactly one of its two handlers on the main run loop: the completion
// handler once the whole reply has arrived (whatever its HTTP status), or
// the failure handler when the exchange fails (no connection, refused
// connection, connection closed before the reply was complete, or no network
// activity for the time-out). A cancelled request calls neither. There is no
// retry.
//
// The time-out counts seconds without activity (no byte sent or received)
// on the process clock, so under a ManualClock it fires only when a test
// advances the clock.
//
// All transfers run on one network thread of our own (a curl multi handle);
// start() only hands the request over and returns.
//
// Thread contract: configure a request from one thread before start(); after
// start() its configuration is frozen. start(), cancel(), clearHandlers()
// and the state queries may be called from any thread. Handlers run on the
// main thread; response() is valid there once the completion handler runs.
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

struct HttpResponse {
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
        TimedOut,          // no activity for the time-out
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
    using CompletionHandler = std::function<void(const HttpResponse&)>;
    using FailureHandler = std::function<void(const HttpError&)>;

    static constexpr double kDefaultTimeout = 5.0;
    // The largest reply body a request takes by default (replies, pages and
    // pictures are far smaller); a longer one fails the exchange.
    static constexpr std::size_t kDefaultMaxBodySize = 32u * 1024u * 1024u;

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
    // The largest reply body taken; a longer one (announced or received)
    // fails the exchange with ConnectionFailed "reply body too large".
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

    // The reply, once the completion handler has run (main thread).
    const HttpResponse& response() const { return response_; }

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
    std::size_t maxBodySize_ = kDefaultMaxBodySize;
    bool useCookies_ = true;

    Mutex handlerMutex_;
    CompletionHandler completion_ GUARDED_BY(handlerMutex_);
    FailureHandler failure_ GUARDED_BY(handlerMutex_);

    std::atomic<State> state_{State::Idle};
    std::atomic<bool> cancelled_{false};
    HttpResponse response_;
};

// Tests: true once every running request has handed its whole body to the
// network and the network thread has noticed it (may wait up to 0.2 s). Wait
// for this before moving a manual clock past a time-out, so the last bytes
// sent do not count as activity after the move.
bool httpRequestsSent();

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
