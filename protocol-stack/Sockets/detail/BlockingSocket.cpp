/*
 * Wraps one blocking IPv4 TCP socket with send and receive timeouts, retrying calls cut short by
 * signals. A socket created with a cancel flag is registered under that flag until Close, so
 * InterruptSockets can shut down every socket of one flag from another thread and wake its blocked
 * calls. Create checks the flag and registers in one locked step, and Close removes the entry
 * before the number is released.
 */
#include "protocol-stack/Sockets/detail/BlockingSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/ThreadSafety.h"

namespace tmtp_detail {

namespace {
// The open sockets that can be interrupted, by their cancel flag. A socket
// is closed under the same lock, so an interrupt never reaches a number the
// system has given to another file.
platform::Mutex g_openMutex;
// Keyed by the flag's address; several sockets may share one flag, hence a multimap.
std::multimap<const std::atomic<bool>*, int>& openSockets() REQUIRES(g_openMutex) {
    static std::multimap<const std::atomic<bool>*, int> open;
    return open;
}
}  // namespace

// Any socket already held is closed first. The timeout applies to each single send or receive,
// which then fails instead of blocking; with a null flag the socket cannot be interrupted.
bool BlockingSocket::Create(int timeoutSeconds, const std::atomic<bool>* cancelled) {
    Close();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    timeval tv{timeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (cancelled) {
        // Checked under the lock the interrupt takes: set before, refused
        // here; set after, this socket is shut down by it.
        platform::MutexLock g(g_openMutex);
        if (cancelled->load()) {
            ::close(fd);
            errno = ECANCELED;
            return false;
        }
        openSockets().emplace(cancelled, fd);
    }
    fd_ = fd;
    cancelled_ = cancelled;
    return true;
}

// Shutdown rather than close: blocked calls return at once with an end or error, and the number
// stays owned by its BlockingSocket until Close.
void InterruptSockets(const std::atomic<bool>* cancelled) {
    platform::MutexLock g(g_openMutex);
    auto [from, to] = openSockets().equal_range(cancelled);
    for (auto it = from; it != to; ++it) ::shutdown(it->second, SHUT_RDWR);
}

bool BlockingSocket::Connect(uint32_t addr, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    // addr is taken as already in network byte order; only the port is converted.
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
        // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising
        // SIGPIPE.
        r = ::send(fd_, data, n, MSG_NOSIGNAL);
    } while (r == -1 && errno == EINTR);
    return static_cast<long>(r);
}

bool BlockingSocket::SendAll(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        long r = SendOnce(p, n);
        // A zero count is treated as failure too, so the loop cannot spin; a timeout or shutdown
        // ends the send with false.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// 0 means the peer closed or the socket was shut down; -1 means an error or timeout.
long BlockingSocket::Recv(void* data, std::size_t n) {
    ssize_t r;
    do {
        r = ::recv(fd_, data, n, 0);
    } while (r == -1 && errno == EINTR);
    return static_cast<long>(r);
}

void BlockingSocket::Close() {
    if (fd_ < 0) return;
    if (cancelled_) {
        platform::MutexLock g(g_openMutex);
        auto [from, to] = openSockets().equal_range(cancelled_);
        // Only the entry of this number is erased, so other sockets under the same flag stay
        // interruptible.
        for (auto it = from; it != to; ++it)
            if (it->second == fd_) {
                openSockets().erase(it);
                break;
            }
        ::close(fd_);
    } else {
        ::close(fd_);
    }
    fd_ = -1;
    cancelled_ = nullptr;
}

// A negative argument means the current errno, e.g. errnoText(-1) right after a failed Create.
std::string errnoText(int err) {
    return std::strerror(err < 0 ? errno : err);
}

}  // namespace tmtp_detail
