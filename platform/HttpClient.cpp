#include "platform/HttpClient.h"

#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"

namespace platform {

void returnFreePages() {
    malloc_trim(0);
}

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "text/html; charset=\"UTF-8\"" -> ("text/html", "utf-8").
void splitContentType(const std::string& value, std::string* mime, std::string* encoding) {
    std::size_t semi = value.find(';');
    *mime = lower(trim(std::string_view(value).substr(0, semi)));
    encoding->clear();
    while (semi != std::string::npos) {
        std::size_t next = value.find(';', semi + 1);
        std::string param = trim(
            std::string_view(value).substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1));
        std::size_t eq = param.find('=');
        if (eq != std::string::npos && lower(trim(std::string_view(param).substr(0, eq))) == "charset") {
            std::string cs = trim(std::string_view(param).substr(eq + 1));
            if (cs.size() >= 2 && cs.front() == '"' && cs.back() == '"') cs = cs.substr(1, cs.size() - 2);
            *encoding = lower(cs);
        }
        semi = next;
    }
}

// Scheme, host and port of an absolute address ("http", "127.0.0.1",
// "8080"); `relative`, when given, is resolved against `base` first. Empty
// when the address does not parse.
struct Origin {
    std::string scheme, host, port;
    bool operator==(const Origin&) const = default;
};
std::optional<Origin> originOf(const std::string& base, const char* relative = nullptr) {
    CURLU* u = curl_url();
    std::optional<Origin> out;
    if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        (!relative || curl_url_set(u, CURLUPART_URL, relative, 0) == CURLUE_OK)) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            out = Origin{lower(scheme), lower(host), port};
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return out;
}

}  // namespace

std::optional<std::string> HttpResponse::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return std::nullopt;
}

namespace {
// libcurl's process-wide set-up (and OpenSSL's under it) is not thread-safe:
// it runs once, before the network thread exists.
void curlGlobalInit() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}
}  // namespace

// The network thread: one curl multi handle carrying every transfer. It is
// created on first use; shutdownHttp() stops and joins its thread. The
// object itself is never freed, so a request handed over late (from a
// background thread while the process exits) finds it and is dropped.
class HttpEngine {
public:
    static HttpEngine& shared() {
        MutexLock g(instanceMutex_);
        if (!instance_) instance_ = new HttpEngine();
        return *instance_;
    }
    // The engine when it has been created, else nullptr.
    static HttpEngine* existing() {
        MutexLock g(instanceMutex_);
        return instance_;
    }

    void add(std::shared_ptr<HttpRequest> request) EXCLUDES(mutex_) {
        MutexLock g(mutex_);
        if (stopped_) return;
        incoming_.push_back(std::move(request));
        curl_multi_wakeup(multi_);
    }

    void wake() EXCLUDES(mutex_) {
        MutexLock g(mutex_);
        if (!stopped_) curl_multi_wakeup(multi_);
    }

    // Ends the network thread and drops every transfer (no handler runs).
    void stop() EXCLUDES(mutex_) {
        {
            MutexLock g(mutex_);
            if (stopped_) return;
            stopped_ = true;
            curl_multi_wakeup(multi_);
        }
        if (thread_.joinable()) thread_.join();
        std::deque<std::shared_ptr<HttpRequest>> incoming;
        {
            MutexLock g(mutex_);
            incoming.swap(incoming_);
        }
        for (auto& [easy, t] : active_) curl_multi_remove_handle(multi_, easy);
        active_.clear();
        curl_multi_cleanup(multi_);
        curl_share_cleanup(share_);
        multi_ = nullptr;
        share_ = nullptr;
    }

private:
    // What a response's redirect comes to.
    enum class Redirect { None, Follow, Refused, TooMany };

    struct Transfer {
        HttpEngine* engine = nullptr;
        std::shared_ptr<HttpRequest> request;
        std::uint64_t order = 0;  // start order: the oldest goes on past the budget
        CURL* easy = nullptr;
        curl_mime* mime = nullptr;
        curl_slist* headerList = nullptr;
        std::string formBody;
        HttpResponse response;
        double started = 0;
        double lastActivity = 0;
        curl_off_t downloaded = 0;
        curl_off_t uploaded = 0;
        // The slow window under way: when it began and the bytes moved by then.
        double windowStart = 0;
        curl_off_t windowMoved = 0;
        bool hasBody = false;
        bool bodySent = false;  // the whole request body has gone out
        bool tooLarge = false;  // the reply body passed the request's cap
        bool post = false;      // follows no redirect
        bool download = false;  // counts in the downloads' budget
        Redirect redirect = Redirect::None;
        std::string redirectTo;  // the address curl read, when followed
        int redirects = 0;       // followed so far
        bool waiting = false;    // paused until the budget has room
        std::size_t held = 0;    // bytes counted in the budget (body or reserve)
        char error[CURL_ERROR_SIZE] = {};

        ~Transfer() {
            if (held) engine->release(download, held, false);
            if (easy) curl_easy_cleanup(easy);
            if (mime) curl_mime_free(mime);
            if (headerList) curl_slist_free_all(headerList);
        }
    };

    HttpEngine() {
        curlGlobalInit();
        multi_ = curl_multi_init();
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        thread_ = std::thread([this] { loop(); });
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        std::string& body = t->response.body;
        if (n > t->request->maxBodySize() - body.size()) {
            t->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        if (body.size() + n > HttpRequest::kInflationAllowance) {
            // Bytes that came over the wire so far (before decompression).
            curl_off_t wire = 0;
            curl_easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &wire);
            if ((body.size() + n) / HttpRequest::kMaxInflation >
                static_cast<std::size_t>(std::max<curl_off_t>(wire, 0))) {
                t->tooLarge = true;
                return 0;
            }
        }
        if (body.size() + n > t->held) {
            if (!t->engine->admit(*t, body.size() + n - t->held)) {
                t->waiting = true;
                return CURL_WRITEFUNC_PAUSE;  // curl keeps the bytes until resumed
            }
            t->held = body.size() + n;
        }
        t->waiting = false;
        body.append(data, n);
        t->lastActivity = clock().now();
        return n;
    }

    // Whether the response whose headers curl has read is a redirect, and
    // what it comes to, from curl's own reading: its status and the address
    // it would go to (curl follows nothing itself). A redirect followed is
    // remembered in t.redirectTo.
    Redirect redirectOf(Transfer& t) {
        long code = 0;
        char* to = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &to);
        if (code < 300 || code >= 400 || code == 304 || !to || !*to) return Redirect::None;
        if (t.post) return Redirect::Refused;
        auto from = originOf(t.request->url());
        auto next = originOf(to);
        if (!from || !next || !(*from == *next)) return Redirect::Refused;
        if (t.redirects >= HttpRequest::kMaxRedirects) return Redirect::TooMany;
        t.redirectTo = to;
        return Redirect::Follow;
    }

    // The end of a response's headers: a redirect is decided before any of
    // its body is read, and an announced body is reserved once, within the
    // budget. False ends this response.
    bool headersEnded(Transfer& t) {
        long code = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200) return true;  // an interim response
        t.redirect = redirectOf(t);
        if (t.redirect != Redirect::None) return false;
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && !t.response.header("Content-Encoding") &&
            static_cast<std::size_t>(length) <= t.request->maxBodySize() && static_cast<std::size_t>(length) > t.held &&
            admit(t, static_cast<std::size_t>(length) - t.held)) {
            t.held = static_cast<std::size_t>(length);
            t.response.body.reserve(t.held);
        }
        return true;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        t->lastActivity = clock().now();
        if (line.rfind("HTTP/", 0) == 0) {
            // A new response begins (after an interim reply).
            t->response.headers.clear();
        } else if (trim(line).empty()) {
            // A redirect ends the transfer before anything goes to the new
            // address.
            if (!t->engine->headersEnded(*t)) return 0;
        } else {
            std::size_t colon = line.find(':');
            if (colon != std::string_view::npos)
                t->response.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        return size * count;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(user);
        if (ultotal > 0 && ulnow >= ultotal) t->bodySent = true;
        if (dlnow != t->downloaded || ulnow != t->uploaded) {
            t->downloaded = dlnow;
            t->uploaded = ulnow;
            t->lastActivity = clock().now();
        }
        return t->request->isCancelled() ? 1 : 0;
    }

    void begin(std::shared_ptr<HttpRequest> request) {
        if (request->isCancelled()) return;
        auto t = std::make_unique<Transfer>();
        t->engine = this;
        t->order = nextOrder_++;
        t->request = std::move(request);
        const HttpRequest& r = *t->request;
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, r.url().c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        bool post = r.method() == "POST" || !r.postValues().empty() || !r.files().empty();
        t->post = post;
        t->download = r.isDownload();
        // curl follows no redirect: a GET's is followed here, within its
        // origin (redirectOf, follow), a POST's never.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Zorvo/1.0 (Linux)");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpEngine::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpEngine::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpEngine::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        // An announced length over the cap fails before any byte is taken.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBodySize()));
        if (r.useCookies()) {
            curl_easy_setopt(e, CURLOPT_SHARE, share_);
            curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
        }

        bool hasContentType = false;
        for (const auto& [name, value] : r.headers()) {
            if (sameName(name, "Content-Type")) hasContentType = true;
            t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
        }
        // No "Expect: 100-continue" round trip before a body.
        t->headerList = curl_slist_append(t->headerList, "Expect:");

        t->hasBody = post;
        if (post && r.isMultipart()) {
            t->mime = curl_mime_init(e);
            for (const auto& [name, value] : r.postValues()) {
                curl_mimepart* part = curl_mime_addpart(t->mime);
                curl_mime_name(part, name.c_str());
                curl_mime_data(part, value.data(), value.size());
            }
            for (const auto& f : r.files()) {
                curl_mimepart* part = curl_mime_addpart(t->mime);
                curl_mime_name(part, f.fieldName.c_str());
                curl_mime_data(part, f.data.data(), f.data.size());
                curl_mime_filename(part, f.fileName.c_str());
                curl_mime_type(part, f.contentType.empty() ? "application/octet-stream" : f.contentType.c_str());
            }
            curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
        } else if (post) {
            for (const auto& [name, value] : r.postValues()) {
                if (!t->formBody.empty()) t->formBody += '&';
                t->formBody += formEncode(name) + "=" + formEncode(value);
            }
            if (!hasContentType)
                t->headerList =
                    curl_slist_append(t->headerList, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->formBody.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->formBody.c_str());
        } else if (r.method() == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method().c_str());
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

        t->started = t->lastActivity = t->windowStart = clock().now();
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            fail(*t, HttpError{HttpError::Kind::ConnectionFailed, 0, "could not start the transfer"});
            return;
        }
        active_.emplace(e, std::move(t));
    }

    void fail(Transfer& t, HttpError error) { t.request->deliverFailure(std::move(error)); }

    void finish(CURL* easy, CURLcode result) {
        auto it = active_.find(easy);
        if (it == active_.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        active_.erase(it);
        budgetChanged_ = true;  // another transfer may now be the oldest
        curl_multi_remove_handle(multi_, easy);
        if (t->request->isCancelled()) return;
        // A redirect whose headers ended without curl's address (read once
        // the transfer is over) is decided here.
        if (t->redirect == Redirect::None && result == CURLE_OK) t->redirect = redirectOf(*t);
        switch (t->redirect) {
            case Redirect::None:
                break;
            case Redirect::Follow:
                follow(std::move(t));
                return;
            case Redirect::Refused:
                fail(*t, HttpError{HttpError::Kind::RedirectRefused, static_cast<int>(result), "redirect refused"});
                return;
            case Redirect::TooMany:
                fail(*t, HttpError{HttpError::Kind::TooManyRedirects, static_cast<int>(result), "too many redirects"});
                return;
        }
        if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            fail(*t, HttpError{HttpError::Kind::TooLarge, static_cast<int>(result), "reply body too large"});
            return;
        }
        if (result != CURLE_OK) {
            std::string message = t->error[0] ? std::string(t->error) : std::string(curl_easy_strerror(result));
            fail(*t, HttpError{HttpError::Kind::ConnectionFailed, static_cast<int>(result), message});
            return;
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        t->response.status = status;
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        t->response.url = effective ? effective : t->request->url();
        if (auto ct = t->response.header("Content-Type"))
            splitContentType(*ct, &t->response.mimeType, &t->response.textEncoding);
        // A body that grew without an announced length may hold twice its
        // size; it is trimmed here, before its reader builds on it.
        std::string& body = t->response.body;
        if (body.capacity() - body.size() > body.size() / 4) body.shrink_to_fit();
        // The body stays in the budget until its handler lets it go.
        if (std::size_t held = std::exchange(t->held, 0)) {
            ++budgets_[t->download].handedOver;
            t->response.bodyHold = HttpBodyHold(std::make_shared<BodyHold>(t->download, held));
        }
        t->request->deliverCompletion(std::move(t->response));
    }

    // Starts `t` again at the address of the redirect it follows, as a GET
    // of its own (its body so far given back).
    void follow(std::unique_ptr<Transfer> t) {
        if (std::size_t held = std::exchange(t->held, 0)) release(t->download, held, false);
        ++t->redirects;
        t->redirect = Redirect::None;
        t->response = HttpResponse{};
        t->downloaded = t->uploaded = t->windowMoved = 0;
        t->waiting = false;
        t->lastActivity = t->windowStart = clock().now();
        curl_easy_setopt(t->easy, CURLOPT_URL, t->redirectTo.c_str());
        curl_easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
        CURL* easy = t->easy;
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            fail(*t, HttpError{HttpError::Kind::ConnectionFailed, 0, "could not start the transfer"});
            return;
        }
        active_.emplace(easy, std::move(t));
    }

    // Drops cancelled transfers and fails those idle for their time-out,
    // too slow over a window or past their deadline. Waiting for the budget
    // is neither silence nor slowness.
    void sweep() {
        double now = clock().now();
        for (auto it = active_.begin(); it != active_.end();) {
            Transfer& t = *it->second;
            const HttpRequest& r = *t.request;
            curl_off_t down = 0, up = 0;
            curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
            curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &up);
            const curl_off_t moved = std::max<curl_off_t>(down, 0) + std::max<curl_off_t>(up, 0);
            if (t.waiting) {
                t.lastActivity = t.windowStart = now;
                t.windowMoved = moved;
            }
            bool cancelled = r.isCancelled();
            bool idle = !cancelled && now - t.lastActivity >= r.timeout();
            bool windowEnded = now - t.windowStart >= r.slowWindow();
            bool slow = !cancelled && !idle && windowEnded &&
                        static_cast<double>(moved - t.windowMoved) < r.minimumRate() * (now - t.windowStart);
            bool late = !cancelled && !idle && !slow && r.deadline() > 0 && now - t.started >= r.deadline();
            if (!cancelled && !idle && !slow && !late) {
                if (windowEnded) {
                    t.windowStart = now;
                    t.windowMoved = moved;
                }
                ++it;
                continue;
            }
            curl_multi_remove_handle(multi_, t.easy);
            budgetChanged_ = true;
            if (idle) {
                fail(t, HttpError{HttpError::Kind::TimedOut, static_cast<int>(CURLE_OPERATION_TIMEDOUT),
                                  "no network activity for " + std::to_string(t.request->timeout()) + " s"});
            } else if (slow) {
                fail(t, HttpError{HttpError::Kind::TimedOut, static_cast<int>(CURLE_OPERATION_TIMEDOUT),
                                  "too slow: " + std::to_string(moved - t.windowMoved) + " bytes in " +
                                      std::to_string(now - t.windowStart) + " s"});
            } else if (late) {
                fail(t, HttpError{HttpError::Kind::TimedOut, static_cast<int>(CURLE_OPERATION_TIMEDOUT),
                                  "no whole reply within " + std::to_string(t.request->deadline()) + " s"});
            }
            it = active_.erase(it);
        }
    }

    // Whether `t` may hold `more` bytes: within its budget, or as the
    // oldest transfer of that budget once none of its finished bodies is
    // still held (so one body larger than the budget still arrives and
    // waiting transfers always move on: a held body is let go by its handler
    // or its decoder, which wait for nothing here). Network thread.
    bool admit(const Transfer& t, std::size_t more) {
        Budget& budget = budgets_[t.download];
        bool fits = budget.held.load() + more <= budget_.load();
        if (!fits) {
            if (budget.handedOver.load() != 0) return false;
            for (auto& [easy, other] : active_)
                if (other->download == t.download && other->order < t.order) return false;
        }
        budget.held += more;
        std::size_t held = held_.fetch_add(more) + more;
        std::size_t peak = peak_.load();
        while (held > peak && !peak_.compare_exchange_weak(peak, held)) {
        }
        return true;
    }

    // Resumes the transfers waiting for the budget, oldest first (each may
    // pause again at once). Network thread.
    void resumeWaiting() {
        // Only when the budget may have room or the oldest transfer changed:
        // a resumed transfer that pauses again would otherwise wake the
        // thread at once, pass after pass.
        if (budgetChanged_.exchange(false)) {
            std::vector<Transfer*> paused;
            for (auto& [easy, t] : active_)
                if (t->waiting) paused.push_back(t.get());
            std::sort(paused.begin(), paused.end(), [](Transfer* a, Transfer* b) { return a->order < b->order; });
            for (Transfer* t : paused) {
                t->waiting = false;
                curl_easy_pause(t->easy, CURLPAUSE_CONT);
            }
        }
        std::size_t waiting = 0;
        for (auto& [easy, t] : active_) waiting += t->waiting ? 1 : 0;
        waiting_ = waiting;
    }

    void loop() EXCLUDES(mutex_) {
        for (;;) {
            std::deque<std::shared_ptr<HttpRequest>> incoming;
            {
                MutexLock g(mutex_);
                if (stopped_) return;
                incoming.swap(incoming_);
            }
            for (auto& r : incoming) begin(std::move(r));
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            sweep();
            resumeWaiting();
            std::size_t unsent = 0;
            for (auto& [easy, t] : active_) unsent += (t->hasBody && !t->bodySent) ? 1 : 0;
            {
                MutexLock g(mutex_);
                unsent_ = unsent + incoming_.size();
                ++passes_;
            }
            passed_.notify_all();
            // Time-outs and cancels are noticed at the next wake-up; under a
            // manual clock the clock moves without any socket event.
            int waitMs = active_.empty() ? 1000 : (clockIsManual() ? 5 : 50);
            curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
        }
    }

public:
    // A body's bytes given back to its budget (any thread): by a transfer
    // that ends without handing its body over, or (`handedOver`) once the
    // body is let go.
    void release(bool download, std::size_t bytes, bool handedOver) {
        budgets_[download].held -= bytes;
        held_ -= bytes;
        if (handedOver) --budgets_[download].handedOver;
        budgetChanged_ = true;
        wake();
    }

    // A body handed over, counted in its budget until this is dropped
    // (HttpResponse::bodyHold).
    struct BodyHold {
        bool download;
        std::size_t bytes;
        BodyHold(bool d, std::size_t b) : download(d), bytes(b) {}
        BodyHold(const BodyHold&) = delete;
        BodyHold& operator=(const BodyHold&) = delete;
        ~BodyHold() {
            if (HttpEngine* engine = HttpEngine::existing()) engine->release(download, bytes, true);
            // The allocator keeps a large body's freed pages in the arena of
            // the thread that made it, where the next body need not reuse
            // them: they go back to the system, so the process holds what it
            // uses.
            if (bytes >= kLargeBodyBytes) returnFreePages();
        }
    };
    void setBudget(std::size_t bytes) { budget_ = bytes; }
    HttpBodyUse use() const { return {held_.load(), peak_.load(), waiting_.load()}; }
    void resetUse() { peak_ = held_.load(); }

    // True when a whole pass of the network thread has run since the call and
    // every running request had then sent its whole body.
    bool requestsSent() EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        std::uint64_t start = passes_;
        lock.waitFor(passed_, std::chrono::milliseconds(200), [&] {
            mutex_.assertHeld();  // the wait tests it under the lock
            return passes_ >= start + 2;
        });
        return passes_ >= start + 2 && unsent_ == 0 && incoming_.empty();
    }

private:
    static inline Mutex instanceMutex_;
    static inline HttpEngine* instance_ GUARDED_BY(instanceMutex_) = nullptr;

    std::thread thread_;
    Mutex mutex_;
    bool stopped_ GUARDED_BY(mutex_) = false;
    std::condition_variable passed_;
    std::uint64_t passes_ GUARDED_BY(mutex_) = 0;
    std::size_t unsent_ GUARDED_BY(mutex_) = 0;
    std::deque<std::shared_ptr<HttpRequest>> incoming_ GUARDED_BY(mutex_);
    std::map<CURL*, std::unique_ptr<Transfer>> active_;  // network thread only
    std::uint64_t nextOrder_ = 0;                        // network thread only
    // The budget's accounts: read and written from the network thread and
    // (release) the main thread.
    // Each budget's account: the bytes held and the finished bodies not yet
    // let go. [0]: the application's requests, [1]: downloads.
    struct Budget {
        std::atomic<std::size_t> held{0};
        std::atomic<std::size_t> handedOver{0};
    };
    Budget budgets_[2];
    std::atomic<std::size_t> budget_{kHttpBodyBudget};  // of each
    std::atomic<std::size_t> held_{0};                  // both together
    std::atomic<std::size_t> peak_{0};
    std::atomic<std::size_t> waiting_{0};
    std::atomic<bool> budgetChanged_{false};  // bytes given back or a transfer gone since the last resume
    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;
};

bool httpRequestsSent() {
    return HttpEngine::shared().requestsSent();
}

void setHttpBodyBudget(std::size_t bytes) {
    HttpEngine::shared().setBudget(bytes);
}

HttpBodyUse httpBodyUse() {
    return HttpEngine::shared().use();
}

void resetHttpBodyUse() {
    HttpEngine::shared().resetUse();
}

void initHttp() {
    curlGlobalInit();
}

void shutdownHttp() {
    if (HttpEngine* engine = HttpEngine::existing()) engine->stop();
}

std::shared_ptr<HttpRequest> HttpRequest::make(std::string url) {
    return std::make_shared<HttpRequest>(std::move(url));
}

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}

void HttpRequest::addHeader(std::string name, std::string value) {
    headers_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::addPostValue(std::string name, std::string value) {
    method_ = "POST";
    fields_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::addFile(HttpFilePart part) {
    method_ = "POST";
    files_.push_back(std::move(part));
}

void HttpRequest::setCompletionHandler(CompletionHandler handler) {
    MutexLock g(handlerMutex_);
    completion_ = std::move(handler);
}

void HttpRequest::setFailureHandler(FailureHandler handler) {
    MutexLock g(handlerMutex_);
    failure_ = std::move(handler);
}

void HttpRequest::clearHandlers() {
    CompletionHandler c;
    FailureHandler f;
    {
        MutexLock g(handlerMutex_);
        c.swap(completion_);
        f.swap(failure_);
    }
    // The handlers (and what they hold) are released outside the lock.
}

void HttpRequest::start() {
    State expected = State::Idle;
    if (cancelled_ || !state_.compare_exchange_strong(expected, State::Executing)) return;
    HttpEngine::shared().add(shared_from_this());
}

void HttpRequest::cancel() {
    if (cancelled_.exchange(true)) return;
    clearHandlers();
    State s = state_.load();
    if (s != State::Finished) {
        state_ = State::Finished;
        if (s == State::Executing) HttpEngine::shared().wake();
    }
}

void HttpRequest::deliverCompletion(HttpResponse response) {
    auto self = shared_from_this();
    // The response carries its body's hold: the body is let go when the post
    // ends (run, cancelled or dropped at shutdown) unless the handler keeps
    // the hold.
    postToMain([self, response = std::move(response)]() mutable {
        if (self->cancelled_) return;
        CompletionHandler handler;
        FailureHandler unused;
        {
            MutexLock g(self->handlerMutex_);
            handler.swap(self->completion_);
            unused.swap(self->failure_);
        }
        self->state_ = State::Finished;
        if (handler) handler(response);
        response.body = std::string();
        response.bodyHold.reset();
    });
}

void HttpRequest::deliverFailure(HttpError error) {
    auto self = shared_from_this();
    postToMain([self, error = std::move(error)] {
        if (self->cancelled_) return;
        FailureHandler handler;
        CompletionHandler unused;
        {
            MutexLock g(self->handlerMutex_);
            handler.swap(self->failure_);
            unused.swap(self->completion_);
        }
        self->state_ = State::Finished;
        if (handler) handler(error);
    });
}

}  // namespace platform
