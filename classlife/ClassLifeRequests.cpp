/*
 * Sends class-life requests through the shared ZorvoAPIClient and folds its two callbacks into one
 * Reply. judged() keeps the parsed reply and its RETURN_MSG, and sets an outcome from the
 * operation's own success rule. failed() hands over a default Reply, which counts as a network
 * failure. page() turns a list's page value into a field value.
 */
#include "classlife/ClassLifeRequests.h"

#include "common/ZorvoAPIClient.h"

using platform::Json;
using platform::jString;

namespace {

std::function<void(const Json&)> judged(const ServerOperation& op, ClassLifeRequests::Done done) {
    // Only a pointer to op is captured, so the operation passed in must outlive the reply.
    const ServerOperation* declared = &op;
    return [declared, done](const Json& json) {
        ClassLifeRequests::Reply r;
        r.json = json;
        r.message = jString(json, "RETURN_MSG");
        r.outcome = declared->succeeded(json) ? ClassLifeRequests::Reply::Outcome::Success
                                              : ClassLifeRequests::Reply::Outcome::Refused;
        // With an empty done, the judged reply is dropped.
        if (done) done(r);
    };
}

std::function<void(const std::shared_ptr<ZorvoAPIResult>&)> failed(ClassLifeRequests::Done done) {
    return [done](const std::shared_ptr<ZorvoAPIResult>&) {
        // The default Reply has outcome NetworkFailure, an empty message and a default Json; the
        // client's failure result is not read.
        if (done) done(ClassLifeRequests::Reply{});
    };
}

}  // namespace

void ClassLifeRequests::send(const ServerOperation& op, const Json& request, Done done, const char* key) {
    // With no key given, the request type is the key. For example, every FINDCLASSPOST request
    // goes under "FINDCLASSPOST".
    ZorvoAPIClient::sharedClient()->loginWithSucceedBlock(judged(op, done), failed(done), key ? key : op.requestType,
                                                          platform::toJsonText(request));
}

void ClassLifeRequests::upload(const ServerOperation& op, const Json& request,
                               const std::vector<std::shared_ptr<platform::Image>>& pictures, Done done) {
    // Uploads take no key, and the pictures go alongside the JSON text.
    ZorvoAPIClient::sharedClient()->uploadImagesWithSucceedBlock(judged(op, done), failed(done),
                                                                 platform::toJsonText(request), pictures);
}

FieldValue ClassLifeRequests::page(const Json& pageValue) {
    // For example, 3 is sent as the number 3 and "2" as the string "2", while null or any other
    // type becomes "1".
    if (pageValue.is_number_integer()) return FieldValue(pageValue.get<std::int64_t>());
    return FieldValue(pageValue.is_string() ? pageValue.get<std::string>() : std::string("1"));
}
