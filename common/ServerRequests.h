// The one way a screen sends an application-server request: an operation
// with its named values (common/ServerOperations.h) goes out through the
// server client, and the handler gets exactly one typed answer, on the main
// loop: ServerResult<Model> (a ServerReply) says how the server answered
// (success by the operation's declared rule, its declared "nothing there"
// code, refused with the server's "RETURN_MSG", or network failure) and
// carries the model the operation declares as its reply, read from the
// reply by the model's own reader. An operation that declares none
// answers with a plain ServerReply. The reply's JSON never reaches a
// screen: the envelope is judged here, once, and the body is read only by
// the model readers (common/ and the models' sources).
//
// The in-flight key (ZorvoAPIClient) is the operation's own unless the
// sender names one. Only this and common/ talk to ZorvoAPIClient; features
// and the shell send through here (scripts/check-includes.sh checks it).
// A screen hands a handler made by RootViewController::guarded, so a reply
// for a screen that has gone is dropped.
//
// Thread contract: main thread only; handlers run on the main loop.
#pragma once

#include <cassert>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/ServerOperations.h"
#include "platform/Image.h"
#include "platform/JsonFwd.h"

// How the server answered a request.
struct ServerReply {
    enum class Outcome {
        Success,         // by the operation's declared rule
        Empty,           // the operation's declared "nothing there" code (ServerOperation::emptyCode)
        Refused,         // any other reply, or a body that is no JSON
        NetworkFailure,  // no reply
    };
    Outcome outcome = Outcome::NetworkFailure;
    std::string message;  // the reply's "RETURN_MSG"
    // A refusal with the operation's declared closing code (ServerOperation::closedCode).
    bool closedRefusal = false;

    bool succeeded() const { return outcome == Outcome::Success; }
    bool empty() const { return outcome == Outcome::Empty; }
    bool refused() const { return outcome == Outcome::Refused; }
    bool networkFailure() const { return outcome == Outcome::NetworkFailure; }
    bool closed() const { return closedRefusal; }
};

// The typed answer: the envelope and the operation's reply model, read from
// every reply the server gave (a refusal may carry values too, such as a
// code request's session id). A network failure has no model: reading it
// then is a fault of the handler (asserted; a default Model where asserts
// are off).
template <class Model>
class ServerResult : public ServerReply {
public:
    ServerResult() = default;
    // A result as ServerRequests hands it (also for tests).
    ServerResult(ServerReply reply, Model model) : ServerReply(std::move(reply)), model_(std::move(model)) {}

    const Model& model() const {
        assert(!networkFailure() && "a network failure has no reply model");
        return model_;
    }

private:
    Model model_{};
};
// What the handler of an operation gets: its ServerResult, or the plain
// ServerReply when it declares no model.
template <class Model>
struct ResultFor {
    using type = ServerResult<Model>;
};
template <>
struct ResultFor<void> {
    using type = ServerReply;
};

// The reply model an operation declares beside its fields, as its reader:
//
//     static constexpr auto reply = &HomeWorkInfo::homeWorkInfoWithDict;
//
// a function of the whole reply's JSON (const platform::Json&), defined in
// the model's source. Without one the operation's model is void.
template <class Values>
struct ReplyOf {
    using Model = void;
};
template <class Values>
requires requires {
    Values::reply;
}
struct ReplyOf<Values> {
    using Model = std::invoke_result_t<decltype(Values::reply), const platform::Json&>;
};
template <class Values>
using ModelOf = typename ReplyOf<Values>::Model;
template <class Values>
using ResultOf = typename ResultFor<ModelOf<Values>>::type;

// A model's reader: the model from the whole reply's JSON.
template <class Model>
using ReplyReader = Model (*)(const platform::Json&);

namespace serverdetail {
struct RawPost;
}

// A request built from an operation's values, for a screen that decides
// which operation to send in one place and sends it in another. Operations
// with the same reply model give the same type. Only ServerRequests makes
// one (request(), restored()); an empty one is what a default leaves.
template <class Model = void>
class ServerRequest {
public:
    ServerRequest() = default;
    const ServerOperation* operation() const { return operation_; }
    const std::string& packet() const { return packet_; }  // the request's JSON text

private:
    friend class ServerRequests;
    ServerRequest(const ServerOperation* operation, std::string packet, ReplyReader<Model> read)
        : operation_(operation), packet_(std::move(packet)), read_(read) {}
    const ServerOperation* operation_ = nullptr;
    std::string packet_;
    ReplyReader<Model> read_ = nullptr;
};

class ServerRequests {
public:
    template <class Model>
    using Handler = std::function<void(const typename ResultFor<Model>::type&)>;
    // The handler of an operation that declares no model.
    using Done = Handler<void>;
    using Images = std::vector<std::shared_ptr<platform::Image>>;

    // Posts the request to the JSON endpoint under the operation's key, or
    // `key` when given. `done` may be empty (the reply is then not read).
    template <OperationValues Values>
    static void send(const Values& values, Handler<ModelOf<Values>> done = {}, const char* key = nullptr) {
        post(Values::operation, packetOf(values), answer<ModelOf<Values>>(readerOf<Values>(), std::move(done)), key);
    }
    // The request, built now and sent later with send(request, ...).
    template <OperationValues Values>
    static ServerRequest<ModelOf<Values>> request(const Values& values) {
        return {&Values::operation, packetOf(values), readerOf<Values>()};
    }
    // A request kept as its text (ServerRequest::packet()) made again: only
    // when its "requestType" is that of one of `operations`; empty otherwise.
    static ServerRequest<> restored(const std::string& packet,
                                    std::initializer_list<const ServerOperation*> operations);
    // Sends `request`; an empty one is not sent and answers a network failure.
    template <class Model>
    static void send(const ServerRequest<Model>& request, std::type_identity_t<Handler<Model>> done,
                     const char* key = nullptr) {
        postRequest(request.operation_, request.packet_, answer<Model>(request.read_, std::move(done)), key);
    }
    // The application server's one wire quirk: it percent-decodes the packet
    // of "APPLYLOVEASSIST" once more than any other, so that request's JSON
    // text is percent-escaped (CustomMethod::encode) before the form
    // encoding escapes it again. No other operation goes this way.
    template <OperationValues Values>
    static void sendEscapedTwice(const Values& values, Handler<ModelOf<Values>> done) {
        postEscaped(Values::operation, packetOf(values), answer<ModelOf<Values>>(readerOf<Values>(), std::move(done)));
    }
    // Posts the request with `pictures` to the upload endpoint (one JPEG part
    // "photoContent_<i>" per picture).
    template <OperationValues Values>
    static void upload(const Values& values, const Images& pictures, Handler<ModelOf<Values>> done) {
        postPictures(Values::operation, packetOf(values), pictures,
                     answer<ModelOf<Values>>(readerOf<Values>(), std::move(done)));
    }
    // Posts the request with one JPEG part "headPhoto" (none without a
    // picture) to the upload endpoint.
    template <OperationValues Values>
    static void uploadHeadPhoto(const Values& values, const std::shared_ptr<platform::Image>& photo,
                                Handler<ModelOf<Values>> done) {
        postHeadPhoto(Values::operation, packetOf(values), photo,
                      answer<ModelOf<Values>>(readerOf<Values>(), std::move(done)));
    }

    // A list's page value (PagedListBase::pageValue()) as a page-number field's value.
    static FieldValue page(const platform::Json& pageValue);
    // Whether that page value asks for the first page (a list's first load
    // or a pull gives a text, later pages their number).
    static bool isFirstPage(const platform::Json& pageValue);

    // How a reply of `operation` is judged: success by its rule, Empty by
    // its empty code, refused otherwise (closed() by its closing code), with
    // the reply's "RETURN_MSG" (also for tests).
    static ServerReply judged(const ServerOperation& operation, const platform::Json& reply);

    // Runs `listener` with the operation after every reply the server gave
    // (accepted or refused, not a network failure), once the request's own
    // handler has run: work that waits for the server to be reachable again
    // starts from there. Listeners stay for the life of the process.
    static void addAnswerListener(std::function<void(const ServerOperation&)> listener);

    // What the transport hands on: the judged envelope and the reply's JSON
    // (null after a network failure).
    using Answer = std::function<void(const ServerReply&, const std::shared_ptr<const platform::Json>&)>;

private:
    // Only common/ posts a packet it wrote itself (common/detail/RawPost.h,
    // for common/ServerReplies.h); everyone else sends an operation's values.
    friend struct serverdetail::RawPost;
    static void post(const ServerOperation& operation, const std::string& packet, Answer done, const char* key);

    template <OperationValues Values>
    static ReplyReader<ModelOf<Values>> readerOf() {
        if constexpr (std::is_void_v<ModelOf<Values>>)
            return nullptr;
        else
            return Values::reply;
    }
    template <class Model>
    static Answer answer(ReplyReader<Model> read, Handler<Model> done) {
        if (!done) return {};
        return [read, done = std::move(done)](const ServerReply& reply,
                                              const std::shared_ptr<const platform::Json>& json) {
            if constexpr (std::is_void_v<Model>) {
                (void)read;
                done(reply);
            } else {
                done(ServerResult<Model>(reply, json && read ? read(*json) : Model{}));
            }
        };
    }

    // A kept request: an empty one answers a network failure on the main loop.
    static void postRequest(const ServerOperation* operation, const std::string& packet, Answer done, const char* key);
    static void postEscaped(const ServerOperation& operation, const std::string& packet, Answer done);
    static void postPictures(const ServerOperation& operation, const std::string& packet, const Images& pictures,
                             Answer done);
    static void postHeadPhoto(const ServerOperation& operation, const std::string& packet,
                              const std::shared_ptr<platform::Image>& photo, Answer done);
};
