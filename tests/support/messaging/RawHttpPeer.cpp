/*
 * Each accepted connection runs serve(): it reads until the head and Content-Length bytes of body
 * have arrived, records the request, copies the script under the lock and calls it outside the
 * lock, then writes the answer whole, in chunks or cut short, and closes. header() scans the
 * recorded head line by line. response() builds a status line, the given headers, a Content-Length
 * when none was given, and Connection: close.
 */
#include "support/messaging/RawHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::string HttpRequest::header(const std::string& name) const {
    std::string want = lower(name) + ":";
    std::size_t pos = 0;
    // The scan starts after the first CRLF, so the request line is never taken for a header. The
    // last line has no CRLF after it, so end is npos and substr takes the rest.
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        std::size_t end = head.find("\r\n", pos);
        std::string line = head.substr(pos, end - pos);
        // The lowercased name plus its colon must begin the line, so looking up Range does not
        // match Accept-Ranges.
        if (lower(line).rfind(want, 0) == 0) {
            std::string v = line.substr(want.size());
            while (!v.empty() && v[0] == ' ') v.erase(0, 1);
            return v;
        }
    }
    return {};
}

RawHttpPeer::~RawHttpPeer() {
    stop();
}

bool RawHttpPeer::start(uint16_t port) {
    return server_.start(port, [this](int fd, int) { serve(fd); });
}

void RawHttpPeer::stop() {
    server_.stop();
}

void RawHttpPeer::setScript(Script s) {
    std::lock_guard<std::mutex> g(mutex_);
    script_ = std::move(s);
}

std::vector<HttpRequest> RawHttpPeer::requests() {
    std::lock_guard<std::mutex> g(mutex_);
    return requests_;
}

std::size_t RawHttpPeer::requestCount() {
    std::lock_guard<std::mutex> g(mutex_);
    return requests_.size();
}

std::string RawHttpPeer::response(int status, const std::string& reason, const std::string& body,
                                  const std::vector<std::string>& extraHeaders) {
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    bool hasLength = false;
    for (auto& h : extraHeaders) {
        r += h + "\r\n";
        // A Content-Length passed in by the caller wins, so a test can announce a length that
        // differs from the body.
        if (lower(h).rfind("content-length:", 0) == 0) hasLength = true;
    }
    if (!hasLength) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "Connection: close\r\n\r\n" + body;
    return r;
}

void RawHttpPeer::serve(int fd) {
    std::string in;
    char buf[8192];
    HttpRequest req;
    std::size_t headEnd = std::string::npos;
    std::size_t need = 0;
    // Polling every 20 ms while the server runs lets stop() join this thread even when the client
    // sends nothing.
    while (server_.running()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos) {
            headEnd = in.find("\r\n\r\n");
            if (headEnd == std::string::npos) continue;
            req.head = in.substr(0, headEnd);
            auto sp1 = req.head.find(' ');
            auto sp2 = req.head.find(' ', sp1 + 1);
            req.method = req.head.substr(0, sp1);
            req.path = req.head.substr(sp1 + 1, sp2 - sp1 - 1);
            // With no Content-Length, atol of the empty string gives 0, so the request ends at the
            // head.
            need = static_cast<std::size_t>(std::atol(req.header("Content-Length").c_str()));
        }
        // Bytes arriving past the announced length stay in `in` and end up in the body.
        if (in.size() >= headEnd + 4 + need) break;
    }
    // A connection that closed, or a server that stopped, before a full head arrived is closed
    // without recording or answering.
    if (headEnd != std::string::npos) {
        req.body = in.substr(headEnd + 4);
        Script script;
        {
            std::lock_guard<std::mutex> g(mutex_);
            requests_.push_back(req);
            // Calling a copy outside the lock lets setScript() and requests() run while a script
            // is executing.
            script = script_;
        }
        HttpAnswer a = script ? script(req) : HttpAnswer{response(404, "Not Found", "")};
        // Example: 10000 bytes with chunk 4096 are sent as 4096, 4096, then 1808, with a 2 ms
        // pause after each. Chunk 0 sends everything in one piece. MSG_NOSIGNAL turns a client
        // that has already closed into a failed send instead of a SIGPIPE.
        std::size_t total = std::min(a.sendOnly, a.bytes.size());
        std::size_t step = a.chunk ? a.chunk : total;
        for (std::size_t off = 0; off < total; off += step) {
            if (::send(fd, a.bytes.data() + off, std::min(step, total - off), MSG_NOSIGNAL) <= 0) break;
            if (a.chunk) usleep(2000);
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace testsupport
