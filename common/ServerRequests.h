// The one way a screen sends an application-server request: an operation
// with its named values (common/ServerOperations.h) goes out through the
// server client, and the handler gets exactly one answer, on the main loop:
// its outcome (success by the operation's declared rule, refused with the
// server's "RETURN_MSG", or network failure) and the parsed reply.
//
// The in-flight key (ZorvoAPIClient) is the operation's own unless the
// sender names one. Only this and common/ talk to ZorvoAPIClient; features
// and the shell send through here (scripts/check-includes.sh checks it).
// A screen hands a handler made by RootViewController::guarded, so a reply
// for a screen that has gone is dropped.
//
// Thread contract: main thread only; handlers run on the main loop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ServerOperations.h"
#include "platform/Image.h"
#include "platform/Json.h"

// A parsed reply, shared read-only by every caller of its request and every
// copy of its ServerReply: a large reply is parsed once and never copied.
// Reads as the JSON value it holds (null when empty).
class SharedJson {
public:
    SharedJson() = default;
    SharedJson(std::nullptr_t) {}
    SharedJson(platform::Json value) : value_(std::make_shared<const platform::Json>(std::move(value))) {}
    explicit SharedJson(std::shared_ptr<const platform::Json> value) : value_(std::move(value)) {}
    operator const platform::Json&() const { return get(); }
    const platform::Json& get() const;

private:
    std::shared_ptr<const platform::Json> value_;
};

struct ServerReply {
    enum class Outcome { Success, Refused, NetworkFailure };
    Outcome outcome = Outcome::NetworkFailure;
    SharedJson json;      // the parsed reply (null after a failure or a body that is no JSON)
    std::string message;  // its "RETURN_MSG"

    bool succeeded() const { return outcome == Outcome::Success; }
    bool refused() const { return outcome == Outcome::Refused; }
    bool networkFailure() const { return outcome == Outcome::NetworkFailure; }
};

// A request built from an operation's values, for a screen that decides
// which operation to send in one place and sends it in another.
struct ServerRequest {
    const ServerOperation* operation;
    platform::Json json;
};

class ServerRequests {
public:
    using Done = std::function<void(const ServerReply&)>;
    using Images = std::vector<std::shared_ptr<platform::Image>>;

    // Posts the request to the JSON endpoint under the operation's key, or
    // `key` when given. `done` may be empty (the reply is then not read).
    template <OperationValues Values>
    static void send(const Values& values, Done done = {}, const char* key = nullptr) {
        post(Values::operation, requestOf(values), std::move(done), key);
    }
    // The request, built now and sent later with send(request, ...).
    template <OperationValues Values>
    static ServerRequest request(const Values& values) {
        return ServerRequest{&Values::operation, requestOf(values)};
    }
    static void send(const ServerRequest& request, Done done, const char* key = nullptr) {
        post(*request.operation, request.json, std::move(done), key);
    }
    // The application server's one wire quirk: it percent-decodes the packet
    // of "APPLYLOVEASSIST" once more than any other, so that request's JSON
    // text is percent-escaped (CustomMethod::encode) before the form
    // encoding escapes it again. No other operation goes this way.
    template <OperationValues Values>
    static void sendEscapedTwice(const Values& values, Done done) {
        postEscaped(Values::operation, requestOf(values), std::move(done));
    }
    // Posts the request with `pictures` to the upload endpoint (one JPEG part
    // "photoContent_<i>" per picture).
    template <OperationValues Values>
    static void upload(const Values& values, const Images& pictures, Done done) {
        postPictures(Values::operation, requestOf(values), pictures, std::move(done));
    }
    // Posts the request with one JPEG part "headPhoto" (none without a
    // picture) to the upload endpoint.
    template <OperationValues Values>
    static void uploadHeadPhoto(const Values& values, const std::shared_ptr<platform::Image>& photo, Done done) {
        postHeadPhoto(Values::operation, requestOf(values), photo, std::move(done));
    }

    // A list's page value (PagedListBase::pageValue()) as a page-number field's value.
    static FieldValue page(const platform::Json& pageValue);

    // How a reply of `operation` is answered (also for tests).
    static ServerReply judged(const ServerOperation& operation, const platform::Json& reply);
    // The same for a reply already shared: nothing is copied.
    static ServerReply judged(const ServerOperation& operation, std::shared_ptr<const platform::Json> reply);

    // Runs `listener` with the operation after every reply the server gave
    // (accepted or refused, not a network failure), once the request's own
    // handler has run: work that waits for the server to be reachable again
    // starts from there. Listeners stay for the life of the process.
    static void addAnswerListener(std::function<void(const ServerOperation&)> listener);

private:
    static void post(const ServerOperation& operation, const platform::Json& request, Done done, const char* key);
    static void postEscaped(const ServerOperation& operation, const platform::Json& request, Done done);
    static void postPictures(const ServerOperation& operation, const platform::Json& request, const Images& pictures,
                             Done done);
    static void postHeadPhoto(const ServerOperation& operation, const platform::Json& request,
                              const std::shared_ptr<platform::Image>& photo, Done done);
};
