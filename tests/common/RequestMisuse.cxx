// A feature's ways to send, one per MISUSE_* definition: the right one (an
// operation's values, sent now or kept as a request) compiles, and each way
// around it must not (the request_misuse_* tests in
// tests/common/CMakeLists.txt build each and expect that).
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"

namespace {

[[maybe_unused]] void sendFromAFeature() {
#if defined(MISUSE_right)
    auto request = ServerRequests::request(op::CHECKVERSION{.versionCode = "23", .clientType = "IOS"});
    ServerRequests::send(request, [](const ServerReply&) {});
#elif defined(MISUSE_post)
    // The raw post, with the reply's JSON, from outside common/.
    ServerRequests::post(
        op::CHECKVERSION::operation, R"({"requestType":"CHECKVERSION"})",
        [](const ServerReply&, const std::shared_ptr<const platform::Json>&) {}, nullptr);
#elif defined(MISUSE_raw_request)
    // A request made from a packet of the feature's own.
    ServerRequests::send(ServerRequest<>{&op::CHECKVERSION::operation, R"({"requestType":"CHECKVERSION"})"},
                         [](const ServerReply&) {});
#endif
}

}  // namespace
