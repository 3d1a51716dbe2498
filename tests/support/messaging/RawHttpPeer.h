// A small HTTP/1.1 peer on 127.0.0.1 for the transport's one-shot exchanges
// (navigation, storage upload and download). Each connection carries one
// request; the script answers it with raw bytes, so a test controls every
// byte, can cut the answer short and close. Records every request.
//
// Thread contract: start()/stop() from the test thread; the script runs on
// the peer's connection threads; the record is guarded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/messaging/LoopbackServer.h"

namespace testsupport {

struct HttpRequest {
    std::string method, path, head, body;
    std::string header(const std::string& name) const;  // case-insensitive, first match
};

struct HttpAnswer {
    std::string bytes;                         // the whole answer as sent
    std::size_t sendOnly = std::string::npos;  // cut the answer after this many bytes, then close
    std::size_t chunk = 0;                     // write in pieces of this size (0: at once)
};

class RawHttpPeer {
public:
    using Script = std::function<HttpAnswer(const HttpRequest&)>;
    ~RawHttpPeer();
    bool start(uint16_t port = 0);
    uint16_t port() const { return server_.port(); }
    void stop();
    void setScript(Script s);
    std::vector<HttpRequest> requests();
    std::size_t requestCount();

    static std::string response(int status, const std::string& reason, const std::string& body,
                                const std::vector<std::string>& extraHeaders = {});

private:
    void serve(int fd);
    LoopbackServer server_;
    std::mutex mutex_;
    std::vector<HttpRequest> requests_;
    Script script_;
};

}  // namespace testsupport
