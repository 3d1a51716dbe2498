#include "protocol-stack/Sockets/detail/BlockingSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tmtp_detail {

bool BlockingSocket::Create(int timeoutSeconds) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    timeval tv{timeoutSeconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return true;
}

bool BlockingSocket::Connect(uint32_t addr, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = addr;
    int r;
    do {
        r = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (r == -1 && errno == EINTR);
    return r == 0;
}

long BlockingSocket::SendOnce(const void* data, std::size_t n) {
    ssize_t r;
    do {
        r = ::send(fd_, data, n, MSG_NOSIGNAL);
    } while (r == -1 && errno == EINTR);
    return static_cast<long>(r);
}

bool BlockingSocket::SendAll(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        long r = SendOnce(p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

long BlockingSocket::Recv(void* data, std::size_t n) {
    ssize_t r;
    do {
        r = ::recv(fd_, data, n, 0);
    } while (r == -1 && errno == EINTR);
    return static_cast<long>(r);
}

void BlockingSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string errnoText(int err) {
    return std::strerror(err < 0 ? errno : err);
}

}  // namespace tmtp_detail
