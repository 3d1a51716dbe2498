// ZorvoAPIClient: the one client of the application server. Every feature
// sends its request through it.
//
// A request is a JSON text (a flat object whose "requestType" names the
// operation) posted in the form field "PACKET" to the server's "inface"
// endpoint, or with pictures to its "upload" endpoint. The reply body is
// percent-decoded and parsed as JSON; the success block gets the parsed
// value, or null when the body is not JSON (an HTML error page, a bad
// escape): the HTTP status is not examined. A failed exchange (no
// connection, refused, closed, 5 s without network activity; no retry)
// reaches the failure block with the not-connected ZorvoAPIResult.
//
// Request keys: requests under the same key exclude each other on the wire.
// A call under a busy key with the same request (same endpoint, JSON text
// and pictures) joins the request on the wire; any other request waits and
// is sent when the running one ends, in call order. Each caller's blocks
// receive the reply to its own request only, exactly once, and are then
// released.
//
// Thread contract: every method may be called from any thread. The sending
// steps run on the global background queue; the blocks always run on the
// main run loop.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/Image.h"
#include "platform/JsonFwd.h"
#include "platform/ThreadSafety.h"

// What a failure block receives. The only result that reaches failure
// blocks is the not-connected one (status 0, response id 629145).
class ZorvoAPIResult {
public:
    static constexpr std::int32_t kNotConnectedId = 629145;

    ZorvoAPIResult(std::int32_t status, std::int32_t response_id, std::string response_string);

    static std::shared_ptr<ZorvoAPIResult> resultWithNotConnect();
    static std::shared_ptr<ZorvoAPIResult> initWithNotConnect();
    // status from "status", response id from "error_id", text from
    // "error_string" (tolerant: missing or wrongly typed gives 0 / "").
    static std::shared_ptr<ZorvoAPIResult> initWithAttributes(const platform::Json& attributes);

    bool isNoNetworking() const { return response_id_ == kNotConnectedId; }

    std::int32_t status() const { return status_; }
    std::int32_t response_id() const { return response_id_; }
    const std::string& response_string() const { return response_string_; }

private:
    std::int32_t status_ = 0;
    std::int32_t response_id_ = 0;
    std::string response_string_;
};

class ZorvoAPIClient : public std::enable_shared_from_this<ZorvoAPIClient> {
public:
    // The parsed reply; null when the body was not JSON.
    using SucceedBlock = std::function<void(const platform::Json& reply)>;
    using FailedBlock = std::function<void(const std::shared_ptr<ZorvoAPIResult>& result)>;
    using Images = std::vector<std::shared_ptr<platform::Image>>;

    // Fixed request keys.
    static constexpr const char* kLogInFormat = "httpLogInFormat";
    static constexpr const char* kImageFormat = "getImageFormat";
    static constexpr const char* kParentInfo = "getParentInfo";

    // The one client of the process, created on first use, never released.
    static std::shared_ptr<ZorvoAPIClient> sharedClient();
    // While a succeed block runs: the shared parsed reply it was given when
    // `reply` is that one, else null (a caller keeps it without a copy).
    static std::shared_ptr<const platform::Json> sharedReply(const platform::Json& reply);

    // A separate client (tests); the application uses sharedClient().
    ZorvoAPIClient();
    ~ZorvoAPIClient();
    ZorvoAPIClient(const ZorvoAPIClient&) = delete;
    ZorvoAPIClient& operator=(const ZorvoAPIClient&) = delete;

    // Posts `jsonStr` to the JSON endpoint under the key `httpFormat`. With
    // `kept`, the reply is parsed keeping only what it names
    // (platform::parseJson): the rest of a large reply is never built.
    void loginWithSucceedBlock(SucceedBlock succeed, FailedBlock failed, const std::string& httpFormat,
                               const std::string& jsonStr, const platform::JsonKeep* kept = nullptr);
    // The same under the shared key "httpLogInFormat".
    void loginWithSucceedBlock(SucceedBlock succeed, FailedBlock failed, const std::string& jsonStr);
    // Posts to the upload endpoint under "getImageFormat", one JPEG part
    // "photoContent_<i>" per picture; no pictures: a plain form.
    void uploadImagesWithSucceedBlock(SucceedBlock succeed, FailedBlock failed, const std::string& jsonStr,
                                      const Images& images);
    // Posts to the upload endpoint under "getParentInfo" with one JPEG part
    // "headPhoto"; no picture: a plain form.
    void modifyParentInfoWithSucceedBlock(SucceedBlock succeed, FailedBlock failed, const std::string& jsonStr,
                                          const std::shared_ptr<platform::Image>& image);

    // True unless a request under the key is on the wire (or being started).
    bool isFinishedHttpRequestsWithHttpFormat(const std::string& httpFormat);
    // Cancels the key's request on the wire; its callers get the
    // not-connected failure, once, on the main loop. The next waiting
    // request of the key, if any, is then sent.
    void removeHttpRequestWithHttpFormat(const std::string& httpFormat);
    // Answers every caller under the key with the not-connected failure now,
    // once, on the main loop (the requests still go out; their replies
    // reach nobody).
    void removeUIBlocksWithHttpFormat(const std::string& httpFormat);
    // Cancels every request and drops every block (between tests).
    void reset();

    // Decodes %XX escapes as UTF-8 ("+" stays "+"); nothing when an escape is
    // malformed or the bytes are not UTF-8.
    static std::optional<std::string> urlDecoded(std::string_view text);
    // True when "qdm_p_isQuit" is false and "qdm_p_autouserPsw" and
    // "qdm_p_autouserPhone" hold non-empty text.
    static bool checkUserLogin();

private:
    enum class Endpoint { Inface, Upload };
    enum class Pictures { None, List, Head };

    struct Caller {
        SucceedBlock succeed;
        FailedBlock failed;
    };
    struct Outgoing {
        std::uint64_t id = 0;
        Endpoint endpoint = Endpoint::Inface;
        Pictures pictures = Pictures::None;
        std::string json;
        Images images;
        // What the reply's parse keeps; everything when null. The same
        // request text asks for the same reply, so joined callers share it.
        const platform::JsonKeep* kept = nullptr;
        std::vector<Caller> callers;

        bool sameRequest(const Outgoing& other) const;
    };
    struct KeyState {
        std::optional<Outgoing> running;
        std::shared_ptr<platform::HttpRequest> request;
        std::deque<Outgoing> waiting;
    };

    void send(const std::string& key, Outgoing outgoing, SucceedBlock succeed, FailedBlock failed);
    void enqueue(const std::string& key, Outgoing outgoing) EXCLUDES(mutex_);
    // Builds and starts the key's running request (background thread).
    void launch(const std::string& key, Outgoing outgoing) EXCLUDES(mutex_);
    // Takes the key's callers of request `id` and moves on to the next
    // waiting request; false when `id` is no longer the running request.
    bool finishRunning(const std::string& key, std::uint64_t id, std::vector<Caller>* callers) EXCLUDES(mutex_);
    void onReply(const std::string& key, std::uint64_t id, const platform::JsonKeep* kept,
                 platform::HttpResponse& response);
    void onFailure(const std::string& key, std::uint64_t id);
    // Each caller's failure block, once, on the main loop.
    static void answerNotConnected(std::vector<Caller>& callers);
    std::shared_ptr<platform::HttpRequest> buildRequest(const Outgoing& outgoing) const;

    platform::Mutex mutex_;
    std::map<std::string, KeyState> requests_ GUARDED_BY(mutex_);
    std::uint64_t nextId_ GUARDED_BY(mutex_) = 1;
};
