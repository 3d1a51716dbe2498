/*
 * Provides an HTTP test server built on cpp-httplib that stands in for the application server.
 * POSTs to the two portal paths are recorded with their form or multipart fields and with the
 * request type from their PACKET JSON. Each POST is answered by a queued reply, a handler, a fixed
 * reply or the default 404, in that order. GETs are served from scripted replies, fixed pages,
 * pages made on first request, or prefix pages. One mutex guards all recorded and scripted state,
 * and one condition variable wakes every waiter: held replies, paced or timed bodies, and tests
 * waiting for counts.
 */
#include "support/AppServerPeer.h"

#include <httplib.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/Json.h"
#include "platform/Text.h"

namespace testsupport {

namespace {

// Header names are compared without regard to case. Each byte goes through unsigned char so that
// bytes above 127 are valid arguments for tolower.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Splits on '&' and then on the first '='. Empty items are skipped, and an item without '=' gets
// an empty value. For example, a=1&&b gives (a, 1) and (b, empty).
std::vector<std::pair<std::string, std::string>> parseForm(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 0;
    // pos can equal size after a trailing '&'; that gives one empty item, which is skipped, and
    // then the break.
    while (pos <= body.size()) {
        std::size_t amp = body.find('&', pos);
        std::string item = body.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        if (!item.empty()) {
            std::size_t eq = item.find('=');
            if (eq == std::string::npos)
                out.emplace_back(formDecode(item), "");
            else
                out.emplace_back(formDecode(item.substr(0, eq)), formDecode(item.substr(eq + 1)));
        }
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    return out;
}

const char* kErrorPage =
    "<html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>HTTP Status 500 - Internal Server Error</h1></body></html>";

}  // namespace

// '+' becomes a space before percent decoding. If decoding fails, the original text comes back
// unchanged, plus signs included.
std::string formDecode(const std::string& text) {
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return platform::percentDecode(spaced).value_or(text);
}

// Returns the first header whose name matches case-insensitively, or nullopt if none does.
std::optional<std::string> PeerRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return std::nullopt;
}

// Unlike headers, fields match by exact name; the first occurrence in form order wins.
std::optional<std::string> PeerRequest::field(const std::string& name) const {
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    return std::nullopt;
}

PeerReply PeerReply::json(const platform::Json& value) {
    return text(platform::toJsonText(value), "application/json; charset=utf-8");
}

PeerReply PeerReply::encodedJson(const platform::Json& value) {
    // The JSON text is percent-encoded and sent as plain text, not as application/json.
    return text(platform::percentEncode(platform::toJsonText(value)), "text/plain; charset=utf-8");
}

PeerReply PeerReply::text(std::string body, std::string contentType) {
    PeerReply r;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

PeerReply PeerReply::html(std::string page) {
    return text(std::move(page), "text/html; charset=utf-8");
}

PeerReply PeerReply::fail() {
    PeerReply r = html(kErrorPage);
    r.status = 500;
    return r;
}

PeerReply PeerReply::close() {
    PeerReply r;
    r.kind = Kind::Close;
    return r;
}

// Returns a copy marked to wait in handlePost until released; the reply it is called on is
// unchanged.
PeerReply PeerReply::held() const {
    PeerReply r = *this;
    r.hold = true;
    return r;
}

// Location is an extra header, so answer sends this reply through a content provider.
PeerReply PeerReply::redirect(int status, std::string location) {
    PeerReply r = html("<html><body>Moved</body></html>");
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

PeerReply PeerReply::trickle(std::string start, double intervalSeconds) {
    // Not a type the server would compress: a compressor would keep the
    // single bytes back.
    PeerReply r = text(std::move(start), "application/octet-stream");
    r.kind = Kind::Trickle;
    r.trickleInterval = intervalSeconds;
    return r;
}

PeerReply PeerReply::slow(std::shared_ptr<const std::string> body, std::size_t piece, double intervalSeconds,
                          std::string contentType) {
    PeerReply r = shared(std::move(body), std::move(contentType));
    r.kind = Kind::Slow;
    // A piece size of 0 becomes 1, so every provider call sends at least one byte and moves
    // forward.
    r.slowPiece = std::max<std::size_t>(piece, 1);
    r.trickleInterval = intervalSeconds;
    return r;
}

// A paced copy sends each piece after the first only when allowPieces has granted one.
PeerReply PeerReply::pacedByTest() const {
    PeerReply r = *this;
    r.paced = true;
    return r;
}

// The body is shared, not copied, by every reply made from it.
PeerReply PeerReply::shared(std::shared_ptr<const std::string> body, std::string contentType) {
    PeerReply r;
    r.sharedBody = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

// Compresses whichever body is set in one deflate call, into a buffer sized by deflateBound.
// windowBits 15 + 16 asks zlib for a gzip wrapper. The result becomes the shared body, so answer
// sends it as it is, together with the Content-Encoding header.
PeerReply PeerReply::gzipped() const {
    const std::string& plain = sharedBody ? *sharedBody : body;
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&z, plain.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    // With the output room given by deflateBound, Z_FINISH completes in one call, and total_out is
    // then the packed length.
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    PeerReply r = *this;
    r.sharedBody = std::make_shared<const std::string>(std::move(packed));
    r.body.clear();
    r.headers.emplace_back("Content-Encoding", "gzip");
    return r;
}

// Request types with no reply of their own get a 404 page until setDefaultReply replaces it.
AppServerPeer::AppServerPeer() {
    default_ = PeerReply::html("<html><body><h1>404 Not Found</h1></body></html>");
    default_.status = 404;
}

AppServerPeer::~AppServerPeer() {
    stop();
}

// A second start while running returns true, leaving the port and routes as they were.
bool AppServerPeer::start(int port, const std::string& host) {
    if (server_) return true;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Cleared so that a peer stopped earlier holds and paces replies again.
        stopping_ = false;
    }
    server_ = std::make_unique<httplib::Server>();
    // One request per connection: stop() then never waits for idle
    // keep-alive connections.
    server_->set_keep_alive_max_count(1);
    for (std::string path : {"/portalis/inface", "/portalis/upload"}) {
        server_->Post(path, [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) { handlePost(req, res, reader); });
    }
    server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::shared_ptr<MadePage> made;
        std::optional<PeerReply> scripted;
        {
            std::lock_guard<std::mutex> g(mutex_);
            ++pageHits_[req.path];
            // Every matching scripted path overwrites scripted, so the last match in the map's
            // iteration order wins. A path ending in '/' also covers everything below it; for
            // example, /img/ covers /img/a.png.
            for (auto& [path, reply] : getReplies_)
                if (req.path == path || (path.back() == '/' && req.path.rfind(path, 0) == 0)) scripted = reply;
        }
        // The scripted reply is answered after the lock has been released.
        if (scripted) {
            answer(*scripted, res);
            return;
        }
        {
            std::lock_guard<std::mutex> g(mutex_);
            // Fixed pages are looked up first, then made pages, then prefixes. servePage and
            // servePageMadeWhenAsked each erase the other's entry, so a path sits in at most one
            // of the two page maps.
            if (auto it = pages_.find(req.path); it != pages_.end()) {
                res.set_content(it->second.first, it->second.second.c_str());
                return;
            }
            if (auto it = madePages_.find(req.path); it != madePages_.end()) {
                made = it->second;
            } else {
                for (auto& [prefix, page] : prefixes_)
                    if (req.path.rfind(prefix, 0) == 0) {
                        res.set_content(*page.first, page.second.c_str());
                        return;
                    }
                res.status = 404;
                res.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html; charset=utf-8");
                return;
            }
        }
        // The page is made once, by the first request that reaches it, and outside the lock.
        // Concurrent requests wait on call_once, and the shared_ptr keeps the page alive even if
        // its entry is replaced meanwhile.
        std::call_once(made->made, [&] { made->body = made->make(); });
        res.set_content(made->body, made->mimeType.c_str());
    });
    // SO_REUSEADDR only: a port another process listens on (a leftover back
    // end) is refused, never shared (httplib's default adds SO_REUSEPORT).
    auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
    server_->set_socket_options([listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
        *listening = sock;
    });
    // Port 0 takes any free port, and a fixed port that fails to bind gives -1. On either failure
    // the server is dropped and port_ goes back to 0.
    if (port == 0) {
        port_ = server_->bind_to_any_port(host.c_str());
    } else {
        port_ = server_->bind_to_port(host.c_str(), port) ? port : -1;
    }
    if (port_ <= 0) {
        server_.reset();
        port_ = 0;
        return false;
    }
    // httplib listens with a queue of 5 connections. A screen opens several
    // at once (its pictures, its requests, one request per connection), and
    // on a busy machine the accept thread may not run for a while: past the
    // queue the kernel drops the connection's SYN and the client waits for
    // TCP to send it again, 1, 3, 7, 15 s later. A server's queue is as long
    // as the system allows; listen() again on the socket sets it so.
    if (*listening != INVALID_SOCKET) ::listen(*listening, SOMAXCONN);
    // The socket listens from here on; connections wait until accepted.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server whose accept loop has begun.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond for up to 10 real seconds. start returns true even if the loop still
    // has not begun by then.
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void AppServerPeer::stop() {
    if (!server_) return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Set under the lock before the wake-up, so every handler that is holding a reply or
        // pacing a body sees it and ends. A held POST then answers by closing its connection.
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

std::string AppServerPeer::baseURL() const {
    // The base URL of the portal paths, ending in a slash.
    return url("/portalis/");
}

std::string AppServerPeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Used for every request of the type that has neither a queued reply nor a handler.
void AppServerPeer::setReply(const std::string& requestType, PeerReply reply) {
    std::lock_guard<std::mutex> g(mutex_);
    fixed_[requestType] = std::move(reply);
}

// Queued replies are used once each, first in first out, ahead of handlers and fixed replies.
void AppServerPeer::queueReply(const std::string& requestType, PeerReply reply) {
    std::lock_guard<std::mutex> g(mutex_);
    queued_[requestType].push_back(std::move(reply));
}

// A handler of a type takes precedence over the fixed reply of the same type.
void AppServerPeer::setHandler(const std::string& requestType, Handler handler) {
    std::lock_guard<std::mutex> g(mutex_);
    handlers_[requestType] = std::move(handler);
}

void AppServerPeer::setDefaultReply(PeerReply reply) {
    std::lock_guard<std::mutex> g(mutex_);
    default_ = std::move(reply);
}

// Counts every GET of the path, whichever source answered it, 404s included, because the count is
// raised before the lookup.
std::size_t AppServerPeer::pageHits(const std::string& path) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = pageHits_.find(path);
    return it == pageHits_.end() ? 0 : it->second;
}

// A prefix body is shared by every path under it, and is consulted only when no fixed or made page
// exists for the path.
void AppServerPeer::servePrefix(const std::string& prefix, std::shared_ptr<const std::string> body,
                                std::string mimeType) {
    std::lock_guard<std::mutex> g(mutex_);
    prefixes_[prefix] = {std::move(body), std::move(mimeType)};
}

void AppServerPeer::serveReply(const std::string& path, PeerReply reply) {
    std::lock_guard<std::mutex> g(mutex_);
    getReplies_[path] = std::move(reply);
}

// Totals the trickled spaces and slow pieces sent over all replies.
std::size_t AppServerPeer::trickled() const {
    std::lock_guard<std::mutex> g(mutex_);
    return trickled_;
}

// Adds n pieces that paced Slow bodies may send. Each piece after a body's first uses up one
// grant.
void AppServerPeer::allowPieces(std::size_t n) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        piecesAllowed_ += n;
    }
    changed_.notify_all();
}

// Waits in real time until n spaces or pieces have gone out across all replies; returns false on
// time-out.
bool AppServerPeer::waitForTrickled(std::size_t n, double realTimeoutSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(realTimeoutSeconds), [&] { return trickled_ >= n; });
}

void AppServerPeer::servePage(const std::string& path, std::string body, std::string mimeType) {
    std::lock_guard<std::mutex> g(mutex_);
    madePages_.erase(path);
    pages_[path] = {std::move(body), std::move(mimeType)};
}

void AppServerPeer::servePageMadeWhenAsked(const std::string& path, std::function<std::string()> make,
                                           std::string mimeType) {
    // The page is built outside the lock; only the map update happens under it.
    auto page = std::make_shared<MadePage>();
    page->make = std::move(make);
    page->mimeType = std::move(mimeType);
    std::lock_guard<std::mutex> g(mutex_);
    pages_.erase(path);
    madePages_[path] = std::move(page);
}

// Releases every reply held at this moment; replies held after this wait for the next release.
void AppServerPeer::release() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        ++releases_;
    }
    changed_.notify_all();
}

// Releases only the held replies of one request type; these releases are counted apart from the
// general ones.
void AppServerPeer::release(const std::string& requestType) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        ++typeReleases_[requestType];
    }
    changed_.notify_all();
}

// Turning holding off also counts as a general release, so replies already held go out.
void AppServerPeer::holdReplies(bool on) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        holdAll_ = on;
        if (!on) ++releases_;
    }
    changed_.notify_all();
}

// Counts the replies currently waiting in handlePost.
std::size_t AppServerPeer::heldCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return held_;
}

bool AppServerPeer::waitForHeld(std::size_t n, double realTimeoutSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(realTimeoutSeconds), [&] { return held_ >= n; });
}

std::vector<PeerRequest> AppServerPeer::requests() const {
    std::lock_guard<std::mutex> g(mutex_);
    return records_;
}

std::size_t AppServerPeer::requestCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return records_.size();
}

bool AppServerPeer::waitForRequests(std::size_t n, double realTimeoutSeconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(realTimeoutSeconds),
                             [&] { return records_.size() >= n; });
}

// The highest number of POSTs in flight at once, since start or the last clearRecords.
int AppServerPeer::maxConcurrent() const {
    std::lock_guard<std::mutex> g(mutex_);
    return maxInFlight_;
}

// After clearing, the maximum restarts from the requests still in flight rather than from zero.
void AppServerPeer::clearRecords() {
    std::lock_guard<std::mutex> g(mutex_);
    records_.clear();
    maxInFlight_ = inFlight_;
}

// Picks the reply in this order: the next queued reply for the type, else the type's handler, else
// its fixed reply, else the default. A request with no parsed type is looked up under the empty
// name.
PeerReply AppServerPeer::replyFor(const PeerRequest& request) {
    Handler handler;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto q = queued_.find(request.requestType);
        if (q != queued_.end() && !q->second.empty()) {
            PeerReply r = std::move(q->second.front());
            q->second.pop_front();
            return r;
        }
        auto h = handlers_.find(request.requestType);
        if (h != handlers_.end()) {
            // The handler is copied so that it can run after the lock is released, even if
            // setHandler replaces it meanwhile.
            handler = h->second;
        } else {
            auto f = fixed_.find(request.requestType);
            return f != fixed_.end() ? f->second : default_;
        }
    }
    // A handler may take its time; it runs outside the lock.
    return handler(request);
}

void AppServerPeer::handlePost(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
    PeerRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
    r.contentType = req.get_header_value("Content-Type");
    r.multipart = req.is_multipart_form_data();
    // Parts with neither a file name nor a content type become fields; the rest are kept as files
    // with their bytes.
    if (r.multipart) {
        std::vector<PeerFilePart> parts;
        reader(
            [&](const httplib::MultipartFormData& part) {
                parts.push_back({part.name, part.filename, part.content_type, {}});
                return true;
            },
            [&](const char* data, std::size_t length) {
                // Content bytes belong to the part announced most recently.
                if (!parts.empty()) parts.back().data.append(data, length);
                return true;
            });
        for (auto& p : parts) {
            if (p.fileName.empty() && p.contentType.empty())
                r.fields.emplace_back(p.name, std::move(p.data));
            else
                r.files.push_back(std::move(p));
        }
    } else {
        reader([&](const char* data, std::size_t length) {
            r.body.append(data, length);
            return true;
        });
        // A body that is not multipart is parsed as a URL-encoded form, whatever its content type.
        r.fields = parseForm(r.body);
    }
    // A request without PACKET, or whose PACKET is not JSON, is recorded with an empty request
    // type.
    r.packet = r.field("PACKET").value_or("");
    r.json = platform::parseJson(r.packet);
    if (r.json) r.requestType = platform::jString(*r.json, "requestType");

    {
        std::lock_guard<std::mutex> g(mutex_);
        // The request is recorded and counted in flight before its reply is chosen. Waiting tests
        // therefore see it even while its handler runs or its reply is held.
        records_.push_back(r);
        ++inFlight_;
        maxInFlight_ = std::max(maxInFlight_, inFlight_);
    }
    changed_.notify_all();

    PeerReply reply = replyFor(r);
    bool stopped = false;
    std::unique_lock<std::mutex> lock(mutex_);
    // Checked under the same lock as the wait: a release between the two
    // would otherwise leave the reply held until the next one.
    if (reply.hold || holdAll_) {
        // held_ is raised before the wait so that waitForHeld sees this reply as held.
        ++held_;
        changed_.notify_all();
        // Snapshots both release counters. Any later release, general or for this type, changes
        // one of them and ends the wait.
        const std::uint64_t generation = releases_;
        std::uint64_t& ofType = typeReleases_[r.requestType];
        const std::uint64_t typeGeneration = ofType;
        changed_.wait(lock, [&] { return releases_ != generation || ofType != typeGeneration || stopping_; });
        --held_;
        // If neither counter moved, the wait ended because stop() set stopping_, and the reply is
        // replaced by a closed connection.
        stopped = releases_ == generation && ofType == typeGeneration;
    }
    --inFlight_;
    lock.unlock();
    if (stopped) reply = PeerReply::close();
    answer(reply, res);
}

void AppServerPeer::answer(const PeerReply& reply, httplib::Response& res) {
    if (reply.kind == PeerReply::Kind::Close) {
        // Headers go out, then the connection closes with the body missing.
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink&) { return false; });
        return;
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name.c_str(), value);
    if (reply.kind == PeerReply::Kind::Trickle) {
        // The first call sends the start text. Each later call waits trickleInterval real seconds,
        // or ends at stop, then writes one space and counts it.
        auto started = std::make_shared<bool>(false);
        res.set_chunked_content_provider(
            reply.contentType.c_str(), [this, reply, started](std::size_t, httplib::DataSink& sink) {
                if (!*started) {
                    *started = true;
                    // An empty start writes nothing, but the first call still counts as a success.
                    return reply.body.empty() || sink.write(reply.body.data(), reply.body.size());
                }
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait_for(lock, std::chrono::duration<double>(reply.trickleInterval),
                                      [&] { return stopping_; });
                    if (stopping_) return false;
                }
                if (!sink.write(" ", 1)) return false;
                {
                    std::lock_guard<std::mutex> g(mutex_);
                    ++trickled_;
                }
                changed_.notify_all();
                return true;
            });
        return;
    }
    if (reply.kind == PeerReply::Kind::Slow) {
        std::shared_ptr<const std::string> body = reply.sharedBody;
        // The length is declared up front, and each provider call sends at most one piece from the
        // offset it is given.
        res.set_content_provider(body->size(), reply.contentType.c_str(),
                                 [this, body, piece = reply.slowPiece, interval = reply.trickleInterval,
                                  paced = reply.paced](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // The first piece goes out at once. Later pieces wait for a
                                     // grant when paced, otherwise for the interval.
                                     if (offset > 0) {
                                         std::unique_lock<std::mutex> lock(mutex_);
                                         if (paced) {
                                             changed_.wait(lock, [&] { return stopping_ || piecesAllowed_ > 0; });
                                             if (!stopping_) --piecesAllowed_;
                                         } else {
                                             changed_.wait_for(lock, std::chrono::duration<double>(interval),
                                                               [&] { return stopping_; });
                                         }
                                         if (stopping_) return false;
                                     }
                                     // For example, 1000 bytes in pieces of 300 go out as 300,
                                     // 300, 300 and 100, each one counted in trickled_.
                                     if (!sink.write(body->data() + offset, std::min(piece, body->size() - offset)))
                                         return false;
                                     {
                                         std::lock_guard<std::mutex> g(mutex_);
                                         ++trickled_;
                                     }
                                     changed_.notify_all();
                                     return true;
                                 });
        return;
    }
    // Any reply with headers of its own takes this path, so a redirect or a gzipped reply does
    // too.
    if (reply.sharedBody || !reply.headers.empty()) {
        // Sent with its length as it is: neither copied nor compressed again.
        std::shared_ptr<const std::string> body =
            reply.sharedBody ? reply.sharedBody : std::make_shared<const std::string>(reply.body);
        res.set_content_provider(body->size(), reply.contentType.c_str(),
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                                 });
        return;
    }
    // Every other body goes through set_content, where the server itself may compress it.
    res.set_content(reply.body, reply.contentType.c_str());
}

}  // namespace testsupport
