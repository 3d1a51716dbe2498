// How the class screens send their application-server requests. Every
// request is built from its declaration in common/ServerOperations.h; this
// posts it through the one server client and answers once, on the main
// loop, with the parsed reply judged by the operation's declared rule.
//
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ServerOperations.h"
#include "platform/Image.h"
#include "platform/Json.h"

class ClassLifeRequests {
public:
    struct Reply {
        enum class Outcome { Success, Refused, NetworkFailure };
        Outcome outcome = Outcome::NetworkFailure;
        platform::Json json;  // the parsed reply (null after a failure or a body that is no JSON)
        std::string message;  // its "RETURN_MSG"
        bool succeeded() const { return outcome == Outcome::Success; }
        bool networkFailure() const { return outcome == Outcome::NetworkFailure; }
    };
    using Done = std::function<void(const Reply&)>;

    // Posts `request` (built from `op`) under the in-flight key `key`, which
    // is the request type unless given.
    static void send(const ServerOperation& op, const platform::Json& request, Done done, const char* key = nullptr);
    // Posts `request` with `pictures` to the upload endpoint.
    static void upload(const ServerOperation& op, const platform::Json& request,
                       const std::vector<std::shared_ptr<platform::Image>>& pictures, Done done);

    // A list's page value (PagedListBase::pageValue()) as a page-number field's value.
    static FieldValue page(const platform::Json& pageValue);
};
