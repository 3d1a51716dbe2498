/*
 * Sends every request of the application through a queue per key. Each public call wraps its
 * arguments in an Outgoing and passes it to send, which moves to the background and calls enqueue.
 * enqueue joins the call to an identical running or waiting request, queues it behind a different
 * one, or makes it the key's running request and calls launch. onReply and onFailure both go
 * through finishRunning, which takes the running request's callers under the mutex and schedules
 * the next waiting request. Requests are matched by id, not by key, so a late reply to a cancelled
 * or reset request reaches nobody.
 */
#include "common/ZorvoAPIClient.h"

#include <utility>

#include "common/ServerConfig.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Dispatch.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace {
// Idle timeout handed to setTimeout; the deadline below bounds the whole exchange.
constexpr double kTimeoutSeconds = 5.0;
// The whole exchange's deadline: a reply that trickles still ends. Pictures
// add a second per 16 KiB, so a slow but steady upload is not cut short.
constexpr double kDeadlineSeconds = 30.0;
// Example: 160 KiB of encoded JPEG gives a deadline of 30 + 163840 / 16384 = 40 seconds.
constexpr double kUploadBytesPerSecond = 16.0 * 1024.0;
constexpr double kJpegQuality = 0.99;
// Text of every not-connected result, paired with kNotConnectedId.
const char* kNotConnectedText = "貌似你的网络有点问题";

// Only accurate to the second, so pictures of one request usually share a file name; in a list
// only the part names photoContent_<i> tell them apart.
std::string fileTime() {
    return platform::formatDate(platform::clock().now(), "yyyyMMddHHmmss");
}
}  // namespace

// ---------------------------------------------------------------- ZorvoAPIResult

ZorvoAPIResult::ZorvoAPIResult(std::int32_t status, std::int32_t response_id, std::string response_string)
    : status_(status), response_id_(response_id), response_string_(std::move(response_string)) {}

// Each call builds a new result with status 0.
std::shared_ptr<ZorvoAPIResult> ZorvoAPIResult::initWithNotConnect() {
    return std::make_shared<ZorvoAPIResult>(0, kNotConnectedId, kNotConnectedText);
}

std::shared_ptr<ZorvoAPIResult> ZorvoAPIResult::resultWithNotConnect() {
    return initWithNotConnect();
}

std::shared_ptr<ZorvoAPIResult> ZorvoAPIResult::initWithAttributes(const platform::Json& attributes) {
    return std::make_shared<ZorvoAPIResult>(static_cast<std::int32_t>(platform::jInt(attributes, "status")),
                                            static_cast<std::int32_t>(platform::jInt(attributes, "error_id")),
                                            platform::jString(attributes, "error_string"));
}

// ---------------------------------------------------------------- ZorvoAPIClient

std::shared_ptr<ZorvoAPIClient> ZorvoAPIClient::sharedClient() {
    // Never released: replies may still arrive while the process exits.
    static auto* client = new std::shared_ptr<ZorvoAPIClient>(std::make_shared<ZorvoAPIClient>());
    // The heap copy is never deleted, so no static destructor runs at exit; the function-local
    // static is initialised once, even under concurrent first calls.
    return *client;
}

ZorvoAPIClient::ZorvoAPIClient() = default;

// The handlers hold only weak pointers, so a reply after destruction does nothing; cancelling
// stops the exchanges themselves.
ZorvoAPIClient::~ZorvoAPIClient() {
    for (auto& [key, state] : requests_)
        if (state.request) state.request->cancel();
}

// Ignores id, kept and callers. Images compare by pointer, so two equal pictures held in different
// objects make different requests.
bool ZorvoAPIClient::Outgoing::sameRequest(const Outgoing& other) const {
    return endpoint == other.endpoint && pictures == other.pictures && json == other.json && images == other.images;
}

// Leaves the defaults: the inface endpoint and no pictures.
void ZorvoAPIClient::loginWithSucceedBlock(SucceedBlock succeed, FailedBlock failed, const std::string& httpFormat,
                                           const std::string& jsonStr, const platform::JsonKeep* kept) {
    Outgoing out;
    out.json = jsonStr;
    out.kept = kept;
    send(httpFormat, std::move(out), std::move(succeed), std::move(failed));
}

void ZorvoAPIClient::loginWithSucceedBlock(SucceedBlock succeed, FailedBlock failed, const std::string& jsonStr) {
    loginWithSucceedBlock(std::move(succeed), std::move(failed), kLogInFormat, jsonStr);
}

void ZorvoAPIClient::uploadImagesWithSucceedBlock(SucceedBlock succeed, FailedBlock failed, const std::string& jsonStr,
                                                  const Images& images) {
    Outgoing out;
    out.endpoint = Endpoint::Upload;
    out.pictures = Pictures::List;
    out.json = jsonStr;
    out.images = images;
    send(kImageFormat, std::move(out), std::move(succeed), std::move(failed));
}

void ZorvoAPIClient::modifyParentInfoWithSucceedBlock(SucceedBlock succeed, FailedBlock failed,
                                                      const std::string& jsonStr,
                                                      const std::shared_ptr<platform::Image>& image) {
    Outgoing out;
    out.endpoint = Endpoint::Upload;
    out.pictures = Pictures::Head;
    out.json = jsonStr;
    // A null image gives a plain form with no picture part.
    if (image) out.images.push_back(image);
    send(kParentInfo, std::move(out), std::move(succeed), std::move(failed));
}

void ZorvoAPIClient::send(const std::string& key, Outgoing outgoing, SucceedBlock succeed, FailedBlock failed) {
    // Keeps the client alive until the background step has run.
    auto self = shared_from_this();
    platform::runInBackground(
        [self, key, out = std::move(outgoing), succeed = std::move(succeed), failed = std::move(failed)]() mutable {
            // Without a success block there is nobody to tell: nothing is sent,
            // and the blocks of other callers stay as they are.
            if (!succeed) return;
            // A fresh Outgoing starts with exactly one caller, this one.
            out.callers.push_back({std::move(succeed), std::move(failed)});
            self->enqueue(key, std::move(out));
        });
}

// Example: the key runs A; a call with B is queued with a new id; a second B call joins the queued
// B instead of queueing again.
void ZorvoAPIClient::enqueue(const std::string& key, Outgoing outgoing) {
    Outgoing toLaunch;
    {
        platform::MutexLock g(mutex_);
        KeyState& state = requests_[key];
        if (state.running) {
            if (state.running->sameRequest(outgoing)) {
                for (auto& c : outgoing.callers) state.running->callers.push_back(std::move(c));
                return;
            }
            for (auto& w : state.waiting) {
                if (w.sameRequest(outgoing)) {
                    for (auto& c : outgoing.callers) w.callers.push_back(std::move(c));
                    return;
                }
            }
            // Ids are handed out only to requests that enter the queue; joined calls get none.
            outgoing.id = nextId_++;
            state.waiting.push_back(std::move(outgoing));
            return;
        }
        outgoing.id = nextId_++;
        state.running = std::move(outgoing);
        // launch gets a copy without callers. The callers stay in the map, so later joiners and
        // removeUIBlocksWithHttpFormat still see them.
        toLaunch = *state.running;
        toLaunch.callers.clear();
    }
    // Called outside the lock because building the request encodes JPEGs.
    launch(key, std::move(toLaunch));
}

std::shared_ptr<platform::HttpRequest> ZorvoAPIClient::buildRequest(const Outgoing& outgoing) const {
    std::string url = serverBaseURL() + (outgoing.endpoint == Endpoint::Inface ? "inface" : "upload");
    auto request = platform::HttpRequest::make(url);
    request->setMethod("POST");
    request->setTimeout(kTimeoutSeconds);
    request->addPostValue("PACKET", outgoing.json);
    // Pictures that are missing or cannot be encoded are left out; the part
    // numbers stay consecutive.
    int index = 0;
    // Sums the encoded sizes that feed the deadline.
    double pictureBytes = 0;
    for (const auto& image : outgoing.images) {
        if (!image) continue;
        std::string jpeg = image->jpegData(kJpegQuality);
        if (jpeg.empty()) continue;
        pictureBytes += static_cast<double>(jpeg.size());
        // index grows only when a part is added. Example: images {null, A, B} give photoContent_0
        // = A and photoContent_1 = B.
        if (outgoing.pictures == Pictures::List) {
            request->addFile(
                {"photoContent_" + std::to_string(index++), fileTime() + ".jpg", "image/jpeg", std::move(jpeg)});
        } else {
            // Only the first picture that encodes is sent as the head photo.
            request->addFile({"headPhoto", "upload/pic" + fileTime() + ".jpg", "image/jpeg", std::move(jpeg)});
            break;
        }
    }
    request->setDeadline(kDeadlineSeconds + pictureBytes / kUploadBytesPerSecond);
    return request;
}

void ZorvoAPIClient::launch(const std::string& key, Outgoing outgoing) {
    auto request = buildRequest(outgoing);
    std::weak_ptr<ZorvoAPIClient> weak = weak_from_this();
    std::uint64_t id = outgoing.id;
    // The JsonKeep is dereferenced when the reply arrives, so it must outlive the exchange.
    const platform::JsonKeep* kept = outgoing.kept;
    request->setCompletionHandler([weak, key, id, kept](platform::HttpResponse& response) {
        if (auto self = weak.lock()) self->onReply(key, id, kept, response);
    });
    request->setFailureHandler([weak, key, id](const platform::HttpError&) {
        if (auto self = weak.lock()) self->onFailure(key, id);
    });
    {
        platform::MutexLock g(mutex_);
        KeyState& state = requests_[key];
        // A remove or reset between enqueue and here has ended this request, so it is never
        // started.
        if (!state.running || state.running->id != id) return;  // removed meanwhile
        state.request = request;                                // the key's previous request is finished: forget it
    }
    // Started outside the lock; the handlers take the mutex again.
    request->start();
}

bool ZorvoAPIClient::finishRunning(const std::string& key, std::uint64_t id, std::vector<Caller>* callers) {
    std::optional<Outgoing> next;
    {
        platform::MutexLock g(mutex_);
        auto it = requests_.find(key);
        if (it == requests_.end() || !it->second.running || it->second.running->id != id) return false;
        KeyState& state = it->second;
        *callers = std::move(state.running->callers);
        // The next waiting request becomes running under the same lock, so a concurrent enqueue
        // sees the key busy and call order holds.
        state.running.reset();
        if (!state.waiting.empty()) {
            state.running = std::move(state.waiting.front());
            state.waiting.pop_front();
            next = *state.running;
            next->callers.clear();
        }
    }
    if (next) {
        auto self = shared_from_this();
        // Launched on the background queue, whatever thread finished the previous request.
        platform::runInBackground([self, key, out = std::move(*next)]() mutable { self->launch(key, std::move(out)); });
    }
    return true;
}

namespace {
// The reply whose succeed blocks run now (main thread only).
std::shared_ptr<const platform::Json> g_delivered;
}  // namespace

// Matches by address, so a reference to any other Json, or a call outside a succeed block, gives
// null.
std::shared_ptr<const platform::Json> ZorvoAPIClient::sharedReply(const platform::Json& reply) {
    return g_delivered && g_delivered.get() == &reply ? g_delivered : nullptr;
}

void ZorvoAPIClient::onReply(const std::string& key, std::uint64_t id, const platform::JsonKeep* kept,
                             platform::HttpResponse& response) {
    // One parsed reply shared by every caller of the request (read-only):
    // no caller's block gets a copy of its own. The body is decoded where it
    // lies and freed once parsed, so a large reply is held once as text and
    // never beside a decoded copy; a request that names what its reply keeps
    // builds only that.
    auto reply = std::make_unique<platform::Json>();  // null: the body was not JSON
    // Measured before the body is moved out.
    const bool large = response.body.size() >= platform::kLargeBodyBytes;
    {
        // The text is a block-local, so it is freed before any caller runs.
        std::string text = std::move(response.body);
        // If decoding or parsing fails, reply stays default-constructed.
        if (platform::percentDecodeInPlace(text))
            if (auto parsed = kept ? platform::parseJson(text, *kept) : platform::parseJson(text))
                *reply = std::move(*parsed);
    }
    // The records the callers decode settle among a large reply's parse
    // tree: once the last caller lets the tree go, its pages go back to the
    // system, or the process would keep them at the size of the tree.
    std::shared_ptr<const platform::Json> shared(reply.release(), [large](const platform::Json* tree) {
        // Runs when the last holder drops the tree: the last posted block, or a copy kept through
        // sharedReply.
        delete tree;
        if (large) platform::returnFreePages();
    });
    std::vector<Caller> callers;
    // The reply is parsed before this check, so a request removed meanwhile still pays for the
    // parse, which is then discarded.
    if (!finishRunning(key, id, &callers)) return;
    for (auto& c : callers) {
        // Every caller's block captures the same tree; the failure blocks are released here
        // unused.
        platform::postToMain([succeed = std::move(c.succeed), shared] {
            // The reply being delivered, for sharedReply(); blocks may nest.
            std::shared_ptr<const platform::Json> outer = std::exchange(g_delivered, shared);
            succeed(*shared);
            // Restores the outer reply so nested deliveries unwind correctly.
            g_delivered = std::move(outer);
        });
    }
}

// The error details are not looked at; every failure becomes not-connected.
void ZorvoAPIClient::onFailure(const std::string& key, std::uint64_t id) {
    std::vector<Caller> callers;
    if (finishRunning(key, id, &callers)) answerNotConnected(callers);
}

void ZorvoAPIClient::answerNotConnected(std::vector<Caller>& callers) {
    for (auto& c : callers) {
        if (!c.failed) continue;  // no failure block: the failure is silent for this caller
        // Each posted block builds its own result object.
        platform::postToMain([failed = std::move(c.failed)] { failed(ZorvoAPIResult::resultWithNotConnect()); });
    }
}

bool ZorvoAPIClient::isFinishedHttpRequestsWithHttpFormat(const std::string& httpFormat) {
    platform::MutexLock g(mutex_);
    auto it = requests_.find(httpFormat);
    // Also true for a key that was never used.
    return it == requests_.end() || !it->second.running;
}

void ZorvoAPIClient::removeHttpRequestWithHttpFormat(const std::string& httpFormat) {
    std::shared_ptr<platform::HttpRequest> request;
    std::optional<std::uint64_t> runningId;
    {
        platform::MutexLock g(mutex_);
        auto it = requests_.find(httpFormat);
        if (it == requests_.end()) return;
        // Moved out so the cancel happens outside the lock.
        request = std::move(it->second.request);
        if (it->second.running) runningId = it->second.running->id;
    }
    if (request) request->cancel();
    // Frees the key and sends its next waiting request; the cancelled
    // request's callers are answered.
    std::vector<Caller> cancelled;
    // The id check lets only one of this path and a racing onFailure take the callers.
    if (runningId && finishRunning(httpFormat, *runningId, &cancelled)) answerNotConnected(cancelled);
}

// The requests keep running; their replies find empty caller lists.
void ZorvoAPIClient::removeUIBlocksWithHttpFormat(const std::string& httpFormat) {
    std::vector<Caller> dropped;  // released outside the lock
    {
        platform::MutexLock g(mutex_);
        auto it = requests_.find(httpFormat);
        if (it == requests_.end()) return;
        KeyState& state = it->second;
        if (state.running) {
            for (auto& c : state.running->callers) dropped.push_back(std::move(c));
            state.running->callers.clear();
        }
        for (auto& w : state.waiting) {
            for (auto& c : w.callers) dropped.push_back(std::move(c));
            w.callers.clear();
        }
    }
    // Callers without a failure block are simply released.
    answerNotConnected(dropped);
}

void ZorvoAPIClient::reset() {
    std::map<std::string, KeyState> old;
    {
        platform::MutexLock g(mutex_);
        // Swapped so the cancels happen outside the lock. The callers in old are destroyed
        // unanswered, and late replies find no key.
        old.swap(requests_);
    }
    for (auto& [key, state] : old)
        if (state.request) state.request->cancel();
}

std::optional<std::string> ZorvoAPIClient::urlDecoded(std::string_view text) {
    return platform::percentDecode(text);
}

// A set quit flag wins. Otherwise both the saved password and the phone must exist and be
// non-empty.
bool ZorvoAPIClient::checkUserLogin() {
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.boolForKey("qdm_p_isQuit")) return false;
    auto psw = defaults.stringForKey("qdm_p_autouserPsw");
    auto phone = defaults.stringForKey("qdm_p_autouserPhone");
    return psw && !psw->empty() && phone && !phone->empty();
}
