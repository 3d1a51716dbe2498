/*
 * Binds a listening TCP socket on the loopback address and runs an accept thread that hands each
 * accepted connection, numbered from 1, to the serve callback on a thread of its own. stop()
 * clears the running flag, joins the accept thread, then joins every worker before closing the
 * listener, so each serve callback must return once running() turns false.
 */
#include "support/messaging/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

int listenLoopback(uint16_t port, uint16_t& boundPort) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    // A port already in use or a refused listen closes the socket and returns -1, which start()
    // reports as false.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof sa;
    // With port 0 the kernel picks the port; reading it back lets port() report the real one.
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    boundPort = ntohs(sa.sin_port);
    return fd;
}

bool LoopbackServer::start(uint16_t port, Serve serve) {
    listenFd_ = listenLoopback(port, port_);
    if (listenFd_ < 0) return false;
    running_ = true;
    acceptThread_ = std::thread([this, serve] {
        while (running_) {
            pollfd p{listenFd_, POLLIN, 0};
            // The 20 ms timeout lets the loop notice running_ going false, so stop() can join this
            // thread instead of waiting on a blocked accept.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            int index = ++connections_;
            std::lock_guard<std::mutex> g(mutex_);
            workers_.emplace_back([serve, fd, index] { serve(fd, index); });
        }
    });
    return true;
}

void LoopbackServer::stop() {
    // exchange makes a second stop(), including the destructor's, return at once.
    if (!running_.exchange(false)) return;
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> ws;
    {
        std::lock_guard<std::mutex> g(mutex_);
        ws.swap(workers_);
    }
    for (auto& t : ws) t.join();
    ::close(listenFd_);
}

}  // namespace testsupport
