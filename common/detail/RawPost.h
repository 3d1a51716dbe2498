// The raw post of common/: a packet common/ wrote itself goes out under an
// operation's key and its answer comes back with the reply's JSON. Only
// common/ServerReplies.h uses it; features send through ServerRequests.
//
// Thread contract: main thread only.
#pragma once

#include <string>
#include <utility>

#include "common/ServerRequests.h"

namespace serverdetail {

struct RawPost {
    static void post(const ServerOperation& operation, const std::string& packet, ServerRequests::Answer done,
                     const char* key) {
        ServerRequests::post(operation, packet, std::move(done), key);
    }
};

}  // namespace serverdetail
