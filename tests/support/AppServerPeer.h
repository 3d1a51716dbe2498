// A real application server on 127.0.0.1 for tests and for the local back end.
//
// It serves POST "/portalis/inface" and "/portalis/upload" (a URL-encoded
// form or multipart form data carrying the field "PACKET" and file parts),
// records every request as the wire shows it, and answers with a reply
// scripted per "requestType": a one-shot queue first, then a handler, then a
// fixed reply, then the default reply. A reply is JSON (plain or
// percent-encoded as a whole), any text, an HTML page, a server failure
// (HTTP 500 with an HTML page) or a connection closed before the reply is
// complete; any of them can be held until the test releases it. Hostile
// replies: a redirect, a reply that trickles a byte at a time without end,
// and any reply gzip-compressed as sent (a small body on the wire that
// inflates to a large one). The peer also serves static pages and pictures
// registered with servePage() on GET, and any reply on a GET path
// (serveReply()).
//
// Thread contract: every method may be called from any thread. Requests are
// handled on the server's own threads; scripting and records are guarded.
// The destructor stops the server, releasing held replies first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Json.h"

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

namespace testsupport {

struct PeerFilePart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string data;
};

// One request as it arrived.
struct PeerRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType;
    bool multipart = false;
    // Form fields and file parts in the order of the body.
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<PeerFilePart> files;
    // The raw body of a non-multipart request.
    std::string body;
    // The decoded "PACKET" field, its JSON and its "requestType".
    std::string packet;
    std::optional<platform::Json> json;
    std::string requestType;

    std::optional<std::string> header(const std::string& name) const;
    std::optional<std::string> field(const std::string& name) const;
};

struct PeerReply {
    enum class Kind { Body, Close, Trickle, Slow };
    Kind kind = Kind::Body;
    int status = 200;
    std::string body;
    // When set, sent in place of `body`, without a copy (large bodies).
    std::shared_ptr<const std::string> sharedBody;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    // Trickle: after `body`, one byte every this many real seconds. Slow:
    // a piece of `slowPiece` bytes of the body every this many.
    double trickleInterval = 0;
    std::size_t slowPiece = 0;
    bool paced = false;
    bool hold = false;

    // The JSON text of `value`.
    static PeerReply json(const platform::Json& value);
    // The JSON text of `value`, percent-encoded as a whole.
    static PeerReply encodedJson(const platform::Json& value);
    static PeerReply text(std::string body, std::string contentType = "text/plain; charset=utf-8");
    static PeerReply html(std::string page = "<html><body><h1>Welcome</h1></body></html>");
    // HTTP 500 with an HTML error page.
    static PeerReply fail();
    // Headers, then the connection closes before the body is complete.
    static PeerReply close();
    // `status` (a 3xx) with "Location: `location`".
    static PeerReply redirect(int status, std::string location);
    // `start`, then a blank every `intervalSeconds` (real time) without end
    // and without a length, until the client goes away or the peer stops.
    static PeerReply trickle(std::string start, double intervalSeconds);
    // `body` (shared, never copied) with its length announced, sent as over
    // a slow link: a piece of `piece` bytes at once, then one every
    // `intervalSeconds` (real time). Each piece counts as trickled, so a
    // test can keep a manual clock in step with the link.
    static PeerReply slow(std::shared_ptr<const std::string> body, std::size_t piece, double intervalSeconds,
                          std::string contentType = "image/jpeg");
    // This slow reply with its pieces after the first sent as the test allows
    // them (AppServerPeer::allowPieces), not by real time: a test keeps a
    // manual clock in step with a slow link.
    PeerReply pacedByTest() const;
    // `body` (shared, never copied) as it is, with `contentType`.
    static PeerReply shared(std::shared_ptr<const std::string> body, std::string contentType);
    // This reply, held until release().
    PeerReply held() const;
    // This reply's body gzip-compressed, sent with "Content-Encoding: gzip"
    // (the peer never compresses it again).
    PeerReply gzipped() const;
    // The bytes this reply puts on the wire as its body (trickle: its start).
    std::size_t wireSize() const { return sharedBody ? sharedBody->size() : body.size(); }
};

class AppServerPeer {
public:
    using Handler = std::function<PeerReply(const PeerRequest&)>;

    AppServerPeer();
    ~AppServerPeer();
    AppServerPeer(const AppServerPeer&) = delete;
    AppServerPeer& operator=(const AppServerPeer&) = delete;

    // Listens on 127.0.0.1:`port` (0: any free port). False when it cannot.
    bool start(int port = 0, const std::string& host = "127.0.0.1");
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>/portalis/".
    std::string baseURL() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;

    // --- scripting ---
    void setReply(const std::string& requestType, PeerReply reply);
    void queueReply(const std::string& requestType, PeerReply reply);
    void setHandler(const std::string& requestType, Handler handler);
    // For requests with no scripted reply (initially a 404 HTML page).
    void setDefaultReply(PeerReply reply);
    // GET `path` answers `body` with `mimeType` (Range requests honoured).
    void servePage(const std::string& path, std::string body, std::string mimeType);
    // The same, with a body that `make` makes at the first GET of `path`
    // (once, outside the peer's lock): a page costly to make costs nothing
    // until it is asked for.
    void servePageMadeWhenAsked(const std::string& path, std::function<std::string()> make, std::string mimeType);
    // How many GETs of `path` have arrived (pages and prefixes alike).
    std::size_t pageHits(const std::string& path) const;
    // GET of any path under `prefix` with no page of its own answers `body`
    // (held once, however many addresses share it).
    void servePrefix(const std::string& prefix, std::shared_ptr<const std::string> body, std::string mimeType);
    // GET of `path`, or of any path under a prefix ending in "/", answers
    // `reply` (a redirect, a trickle, a compressed body...); it comes before
    // the pages above.
    void serveReply(const std::string& path, PeerReply reply);
    // The blanks trickled and the slow pieces sent so far (every such reply
    // together), and a wait (real time) until `n` have gone out.
    std::size_t trickled() const;
    bool waitForTrickled(std::size_t n, double realTimeoutSeconds = 10.0);
    // Lets `n` more pieces of the paced slow replies go (all of them
    // together).
    void allowPieces(std::size_t n);

    // --- held replies ---
    // Releases every reply held now.
    void release();
    // Releases the replies held now to requests of `requestType` only: the
    // others stay held (a test that lets one of two requests on their way
    // answer first).
    void release(const std::string& requestType);
    // While on, every reply (whatever is scripted) is held until release():
    // a test that looks at an in-flight state (an overlay after a tap, a
    // pull's spinner) turns it on before the action, looks, then turns it
    // off, which releases every reply held and lets later ones through.
    void holdReplies(bool on);
    std::size_t heldCount() const;
    // Waits (real time) until `n` replies are held.
    bool waitForHeld(std::size_t n, double realTimeoutSeconds = 10.0);

    // --- records ---
    std::vector<PeerRequest> requests() const;
    std::size_t requestCount() const;
    // Waits (real time) until `n` POST requests have arrived.
    bool waitForRequests(std::size_t n, double realTimeoutSeconds = 10.0);
    // The most POST requests handled at the same time so far.
    int maxConcurrent() const;
    void clearRecords();

private:
    PeerReply replyFor(const PeerRequest& request);
    void handlePost(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    // Writes `reply` into `res` (a body, a trickle or a closed connection).
    void answer(const PeerReply& reply, httplib::Response& res);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PeerRequest> records_;
    std::map<std::string, std::deque<PeerReply>> queued_;
    std::map<std::string, PeerReply> fixed_;
    std::map<std::string, Handler> handlers_;
    PeerReply default_;
    std::map<std::string, std::pair<std::string, std::string>> pages_;  // path -> (body, MIME type)
    struct MadePage {
        std::once_flag made;
        std::function<std::string()> make;
        std::string body, mimeType;
    };
    std::map<std::string, std::shared_ptr<MadePage>> madePages_;
    std::map<std::string, std::pair<std::shared_ptr<const std::string>, std::string>> prefixes_;
    std::map<std::string, std::size_t> pageHits_;
    std::map<std::string, PeerReply> getReplies_;
    std::size_t trickled_ = 0;
    std::size_t piecesAllowed_ = 0;
    std::size_t held_ = 0;
    std::uint64_t releases_ = 0;
    std::map<std::string, std::uint64_t> typeReleases_;  // by request type
    bool holdAll_ = false;
    bool stopping_ = false;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
};

// Percent-decodes a form value ('+' is a space); the raw text when it does
// not decode.
std::string formDecode(const std::string& text);

}  // namespace testsupport
