// A plain UDP socket on 127.0.0.1 (a port of its own, or the one given; or
// on another address of the machine): the far end of a media test, or a
// stranger sending to a call's port. It sends to ports of 127.0.0.1.
//
// Thread contract: one thread at a time.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace testsupport {

class UdpPeer {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit UdpPeer(std::uint16_t port = 0, const char* localAddress = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = address(port);
        inet_pton(AF_INET, localAddress, &a.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~UdpPeer() { close(fd_); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    std::uint16_t port() const { return port_; }
    void sendTo(std::uint16_t port, const Bytes& data) {
        sockaddr_in a = address(port);
        sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram within `ms` real milliseconds, or nothing.
    bool receive(Bytes* out, int ms = 2000) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        out->resize(65536);
        ssize_t n = recv(fd_, out->data(), out->size(), 0);
        if (n < 0) return false;
        out->resize(static_cast<std::size_t>(n));
        return true;
    }
    static sockaddr_in address(std::uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

}  // namespace testsupport
