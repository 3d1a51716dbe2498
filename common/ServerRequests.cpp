/*
 * Sends declared operations through the shared API client on the main thread and hands each caller
 * a judged ServerReply with the shared parsed reply. Every send path wraps the caller's Answer in
 * answerReply and answerFailure. A reply is judged by the operation's success rule, empty code and
 * closed code, and every answer listener then hears of it. A failure gives the caller a default
 * ServerReply and null JSON and notifies no listener. restored rebuilds a stored packet as a
 * request for one of the given operations, and postRequest sends it.
 */
#include "common/ServerRequests.h"

#include "common/CustomMethod.h"
#include "common/ServerReplies.h"
#include "common/ZorvoAPIClient.h"
#include "platform/MainThread.h"
#include "platform/RunLoop.h"

using platform::Json;

namespace {

// A function-local static is built on first use. Listeners are only ever added, never removed.
std::vector<std::function<void(const ServerOperation&)>>& answerListeners() {
    static std::vector<std::function<void(const ServerOperation&)>> listeners;
    return listeners;
}

ZorvoAPIClient::SucceedBlock answerReply(const ServerOperation& operation, ServerRequests::Answer done) {
    // Only a pointer is kept, so the operation must outlive the request; static declarations do.
    const ServerOperation* declared = &operation;
    return [declared, done = std::move(done)](const Json& json) {
        if (done) {
            // The client's shared reply when this is it: handed on without a copy.
            auto shared = ZorvoAPIClient::sharedReply(json);
            // Any other reply is copied once into a shared JSON, so the Answer always gets a
            // non-null pointer.
            if (!shared) shared = std::make_shared<const Json>(json);
            done(ServerRequests::judged(*declared, *shared), shared);
        }
        // A copy: a listener may add another.
        auto listeners = answerListeners();
        // Listeners run after the caller's Answer, even when there is no Answer.
        for (const auto& listener : listeners) listener(*declared);
    };
}

ZorvoAPIClient::FailedBlock answerFailure(ServerRequests::Answer done) {
    return [done = std::move(done)](const std::shared_ptr<ZorvoAPIResult>&) {
        // Failures reach only the caller; answer listeners are not told.
        if (done) done(ServerReply{}, nullptr);
    };
}

}  // namespace

const Json& SharedJson::get() const {
    static const Json null;
    // An empty SharedJson reads as a static null, so readers can look up keys without checking
    // first.
    return value_ ? *value_ : null;
}

// RETURN_MSG is kept whatever the outcome. A reply that passes the success rule is Success.
// Otherwise, a RETURN_CODE equal to emptyCode gives Empty, and anything else is Refused, marked
// closed only when the code equals closedCode.
ServerReply ServerRequests::judged(const ServerOperation& operation, const Json& value) {
    ServerReply reply;
    reply.message = platform::jString(value, "RETURN_MSG");
    if (operation.succeeded(value)) {
        reply.outcome = ServerReply::Outcome::Success;
        return reply;
    }
    const std::string code = platform::jString(value, "RETURN_CODE");
    // With no emptyCode declared, a reply that fails the rule can never be Empty.
    if (operation.emptyCode && code == operation.emptyCode) {
        reply.outcome = ServerReply::Outcome::Empty;
        return reply;
    }
    reply.outcome = ServerReply::Outcome::Refused;
    reply.closedRefusal = operation.closedCode && code == operation.closedCode;
    return reply;
}

// A key from the sender overrides the operation's in-flight key. replyKept, when declared, limits
// parsing to what the readers read.
void ServerRequests::post(const ServerOperation& operation, const std::string& packet, Answer done, const char* key) {
    platform::assertMainThread("ServerRequests::send");
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(answerReply(operation, done), answerFailure(done),
                                                          key ? key : operation.requestKey(), packet,
                                                          operation.replyKept ? &operation.replyKept() : nullptr);
}

ServerRequest<> ServerRequests::restored(const std::string& packet,
                                         std::initializer_list<const ServerOperation*> operations) {
    auto json = platform::parseJson(packet);
    // A packet that is no JSON restores to an empty request.
    if (!json) return {};
    const std::string type = platform::jString(*json, "requestType");
    for (const ServerOperation* operation : operations)
        if (operation && type == operation->requestType) return {operation, packet, nullptr};
    return {};
}

void ServerRequests::postRequest(const ServerOperation* operation, const std::string& packet, Answer done,
                                 const char* key) {
    platform::assertMainThread("ServerRequests::send");
    if (operation) return post(*operation, packet, std::move(done), key);
    // With no operation, failure is answered through a later main-thread post, so done never runs
    // inside this call.
    if (done) platform::postToMain([done = std::move(done)] { done(ServerReply{}, nullptr); });
}

// The packet goes out encoded by CustomMethod, under the operation's own key and with no
// replyKept.
void ServerRequests::postEscaped(const ServerOperation& operation, const std::string& packet, Answer done) {
    platform::assertMainThread("ServerRequests::sendEscapedTwice");
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(answerReply(operation, done), answerFailure(done),
                                                          operation.requestKey(),
                                                          CustomMethod::sharedMethod().encode(packet));
}

// Uploads take no in-flight key or replyKept from this side.
void ServerRequests::postPictures(const ServerOperation& operation, const std::string& packet, const Images& pictures,
                                  Answer done) {
    platform::assertMainThread("ServerRequests::upload");
    ZorvoAPIClient::sharedClient()->uploadImagesWithSucceedBlock(answerReply(operation, done), answerFailure(done),
                                                                 packet, pictures);
}

void ServerRequests::postHeadPhoto(const ServerOperation& operation, const std::string& packet,
                                   const std::shared_ptr<platform::Image>& photo, Answer done) {
    platform::assertMainThread("ServerRequests::uploadHeadPhoto");
    ZorvoAPIClient::sharedClient()->modifyParentInfoWithSucceedBlock(answerReply(operation, done), answerFailure(done),
                                                                     packet, photo);
}

void ServerRequests::addAnswerListener(std::function<void(const ServerOperation&)> listener) {
    platform::assertMainThread("ServerRequests::addAnswerListener");
    answerListeners().push_back(std::move(listener));
}

// An integer stays a number and a string stays text; anything else, such as null or a float,
// becomes "1". For example, 3 gives 3, "2" gives "2" and null gives "1".
FieldValue ServerRequests::page(const Json& pageValue) {
    if (pageValue.is_number_integer()) return FieldValue(pageValue.get<std::int64_t>());
    return FieldValue(pageValue.is_string() ? pageValue.get<std::string>() : std::string("1"));
}

// Any string counts as the first page, even "5"; an integer never does.
bool ServerRequests::isFirstPage(const Json& pageValue) {
    return pageValue.is_string();
}
