#include "common/ServerRequests.h"

#include "common/CustomMethod.h"
#include "common/ZorvoAPIClient.h"

using platform::Json;

namespace {

std::vector<std::function<void(const ServerOperation&)>>& answerListeners() {
    static std::vector<std::function<void(const ServerOperation&)>> listeners;
    return listeners;
}

ZorvoAPIClient::SucceedBlock answerReply(const ServerOperation& operation, ServerRequests::Done done) {
    const ServerOperation* declared = &operation;
    return [declared, done = std::move(done)](const Json& json) {
        if (done) {
            // The client's shared reply when this is it: judged without a copy.
            if (auto shared = ZorvoAPIClient::sharedReply(json))
                done(ServerRequests::judged(*declared, shared));
            else
                done(ServerRequests::judged(*declared, json));
        }
        // A copy: a listener may add another.
        auto listeners = answerListeners();
        for (const auto& listener : listeners) listener(*declared);
    };
}

ZorvoAPIClient::FailedBlock answerFailure(ServerRequests::Done done) {
    return [done = std::move(done)](const std::shared_ptr<ZorvoAPIResult>&) {
        if (done) done(ServerReply{});
    };
}

}  // namespace

const Json& SharedJson::get() const {
    static const Json null;
    return value_ ? *value_ : null;
}

ServerReply ServerRequests::judged(const ServerOperation& operation, const Json& json) {
    return judged(operation, std::make_shared<const Json>(json));
}

ServerReply ServerRequests::judged(const ServerOperation& operation, std::shared_ptr<const Json> json) {
    ServerReply reply;
    const Json& value = json ? *json : SharedJson().get();
    reply.message = platform::jString(value, "RETURN_MSG");
    reply.outcome = operation.succeeded(value) ? ServerReply::Outcome::Success : ServerReply::Outcome::Refused;
    reply.json = SharedJson(std::move(json));
    return reply;
}

void ServerRequests::post(const ServerOperation& operation, const Json& request, Done done, const char* key) {
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(answerReply(operation, done), answerFailure(done),
                                                          key ? key : operation.requestKey(),
                                                          platform::toJsonText(request));
}

void ServerRequests::postEscaped(const ServerOperation& operation, const Json& request, Done done) {
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(
        answerReply(operation, done), answerFailure(done), operation.requestKey(),
        CustomMethod::sharedMethod().encode(platform::toJsonText(request)));
}

void ServerRequests::postPictures(const ServerOperation& operation, const Json& request, const Images& pictures,
                                  Done done) {
    ZorvoAPIClient::sharedClient()->uploadImagesWithSucceedBlock(answerReply(operation, done), answerFailure(done),
                                                                 platform::toJsonText(request), pictures);
}

void ServerRequests::postHeadPhoto(const ServerOperation& operation, const Json& request,
                                   const std::shared_ptr<platform::Image>& photo, Done done) {
    ZorvoAPIClient::sharedClient()->modifyParentInfoWithSucceedBlock(answerReply(operation, done), answerFailure(done),
                                                                     platform::toJsonText(request), photo);
}

void ServerRequests::addAnswerListener(std::function<void(const ServerOperation&)> listener) {
    answerListeners().push_back(std::move(listener));
}

FieldValue ServerRequests::page(const Json& pageValue) {
    if (pageValue.is_number_integer()) return FieldValue(pageValue.get<std::int64_t>());
    return FieldValue(pageValue.is_string() ? pageValue.get<std::string>() : std::string("1"));
}
