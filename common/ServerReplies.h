// The raw side of ServerRequests, for common/ and tests only: the judged
// envelope together with the reply's parsed JSON, shared read-only by every
// caller of its request (a large reply is parsed once and never copied),
// and the envelope's judgement. Screens get typed results
// (common/ServerRequests.h) and never include this.
//
// Thread contract: main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "common/ServerRequests.h"
#include "common/detail/RawPost.h"
#include "platform/Json.h"

// A parsed reply; reads as the JSON value it holds (null when empty).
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

// The envelope and the reply it was judged from.
struct RawServerReply : ServerReply {
    SharedJson json;  // the parsed reply (null after a failure or a body that is no JSON)
};

namespace serverreplies {

using RawDone = std::function<void(const RawServerReply&)>;

// Sends `values` like ServerRequests::send and hands on the raw reply.
template <OperationValues Values>
void sendRaw(const Values& values, RawDone done, const char* key = nullptr) {
    serverdetail::RawPost::post(
        Values::operation, packetOf(values),
        [done = std::move(done)](const ServerReply& reply, const std::shared_ptr<const platform::Json>& json) {
            RawServerReply raw;
            static_cast<ServerReply&>(raw) = reply;
            raw.json = SharedJson(json);
            done(raw);
        },
        key);
}

}  // namespace serverreplies
