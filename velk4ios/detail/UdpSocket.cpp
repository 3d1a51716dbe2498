/*
 * Implements the UDP sockets and the single receiving thread behind them. Acquire hands out one
 * shared manager, whose constructor starts Run. On each turn, Run rebuilds a poll set from an
 * eventfd and the registered sockets, waits, and reads one datagram per ready socket into a 64 KiB
 * buffer before passing it to that socket's Deliver. Add and Remove edit the list under one lock
 * and write the eventfd so the poll set is rebuilt. A second lock, held around each delivery, lets
 * Remove wait out a delivery in progress.
 */
#include "velk4ios/detail/UdpSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace velk_detail {

socklen_t AddressLength(const sockaddr_storage& address) {
    // Any family other than AF_INET6 is given the IPv4 length.
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

std::shared_ptr<UdpSocketManager> UdpSocketManager::Acquire() {
    static std::mutex mutex;
    static std::weak_ptr<UdpSocketManager> current;
    std::lock_guard lock(mutex);
    // A manager still held elsewhere is reused; once the last holder has let go, the next call
    // builds a new one with a new thread.
    auto manager = current.lock();
    if (!manager) {
        manager.reset(new UdpSocketManager());
        current = manager;
    }
    return manager;
}

UdpSocketManager::UdpSocketManager() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

UdpSocketManager::~UdpSocketManager() {
    stop_ = true;
    Wake();
    if (thread_.joinable()) {
        // The last holder can drop the manager on its own thread, from inside a receive callback;
        // a thread cannot join itself, so it is detached instead.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    if (wakeFd_ >= 0) close(wakeFd_);
}

void UdpSocketManager::Wake() {
    std::uint64_t one = 1;
    if (wakeFd_ >= 0) {
        // The eventfd counter only has to become non-zero to wake poll; a failed write is ignored.
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

void UdpSocketManager::Add(UdpSocketWrapper* socket) {
    {
        std::lock_guard lock(listMutex_);
        // A socket added twice is listed once.
        if (std::find(sockets_.begin(), sockets_.end(), socket) == sockets_.end()) sockets_.push_back(socket);
    }
    Wake();
}

void UdpSocketManager::Remove(UdpSocketWrapper* socket) {
    {
        std::lock_guard lock(listMutex_);
        sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), socket), sockets_.end());
    }
    Wake();
    // Wait for a callback under way on the manager's thread to end.
    if (thread_.get_id() != std::this_thread::get_id()) {
        // Taking and releasing the dispatch lock waits out a delivery in progress, and any later
        // delivery rechecks the list and no longer finds the socket. On the manager's own thread
        // this is skipped, since that thread already holds the lock.
        std::lock_guard wait(dispatchMutex_);
    }
}

void UdpSocketManager::Run() {
    std::vector<std::uint8_t> buffer(65536);
    std::vector<pollfd> fds;
    std::vector<UdpSocketWrapper*> owners;
    while (!stop_) {
        fds.clear();
        owners.clear();
        // Slot 0 is the wake eventfd, so socket i sits at fds[i] and owners[i - 1].
        fds.push_back({wakeFd_, POLLIN, 0});
        {
            std::lock_guard lock(listMutex_);
            for (UdpSocketWrapper* s : sockets_) {
                fds.push_back({s->fd(), POLLIN, 0});
                owners.push_back(s);
            }
        }
        // The one-second timeout rechecks stop_ even when no wake arrives.
        int n = poll(fds.data(), fds.size(), 1000);
        if (n <= 0) continue;
        if (fds[0].revents) {
            std::uint64_t value;
            // Reading resets the eventfd counter; otherwise poll would keep reporting it ready.
            [[maybe_unused]] ssize_t r = read(wakeFd_, &value, sizeof value);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            std::lock_guard dispatch(dispatchMutex_);
            {
                // The socket may have been removed since the poll began.
                std::lock_guard lock(listMutex_);
                if (std::find(sockets_.begin(), sockets_.end(), owners[i - 1]) == sockets_.end()) continue;
            }
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            // MSG_DONTWAIT keeps the thread from blocking if the datagram is already gone; a
            // failed read just skips this socket.
            ssize_t got = recvfrom(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got < 0) continue;
            owners[i - 1]->Deliver(buffer.data(), static_cast<std::size_t>(got), from);
        }
    }
}

UdpSocketWrapper::UdpSocketWrapper(std::shared_ptr<UdpSocketManager> manager, void* object,
                                   IncomingSocketCallback callback, bool ipv6)
    : manager_(std::move(manager)), object_(object), callback_(callback) {
    fd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0) {
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
}

UdpSocketWrapper::~UdpSocketWrapper() {
    Close();
}

bool UdpSocketWrapper::Bind(const sockaddr_storage& address) {
    if (fd_ < 0) return false;
    return bind(fd_, reinterpret_cast<const sockaddr*>(&address), AddressLength(address)) == 0;
}

bool UdpSocketWrapper::StartReceiving() {
    // Without a descriptor, a callback or a manager, nothing is registered and false is returned.
    if (fd_ < 0 || !callback_ || !manager_) return false;
    receiving_ = true;
    manager_->Add(this);
    return true;
}

bool UdpSocketWrapper::StopReceiving() {
    // The exchange lets only the first of several stop calls remove the socket from the manager.
    if (receiving_.exchange(false) && manager_) manager_->Remove(this);
    return true;
}

int UdpSocketWrapper::SendTo(const void* data, std::size_t length, const sockaddr_storage& to) {
    if (fd_ < 0) return -1;
    ssize_t sent = sendto(fd_, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), AddressLength(to));
    return sent < 0 ? -1 : static_cast<int>(sent);
}

bool UdpSocketWrapper::SetSockopt(int level, int name, const void* value, socklen_t length) {
    return fd_ >= 0 && setsockopt(fd_, level, name, value, length) == 0;
}

void UdpSocketWrapper::Close() {
    // Receiving stops, and any delivery under way ends, before the descriptor is closed.
    StopReceiving();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void UdpSocketWrapper::Deliver(const std::uint8_t* data, std::size_t length, const sockaddr_storage& from) {
    // Checked again here because StopReceiving clears the flag before Remove has run.
    if (receiving_ && callback_) callback_(object_, data, length, &from);
}

}  // namespace velk_detail
