// The sockets under the UDP transport: UdpSocketWrapper (one UDP socket)
// and UdpSocketManager (one process-wide thread that waits on every
// receiving socket with poll and hands each datagram to its socket's
// receive callback).
//
// Thread contract: a wrapper's operations from any thread; its receive
// callback runs on the manager's thread. Once StopReceiving (or Close)
// returns, the callback is not running and will not run again, unless it is
// called from inside that callback.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velk_detail {

using IncomingSocketCallback = void (*)(void* object, const std::uint8_t* data, std::size_t length,
                                        const sockaddr_storage* from);

class UdpSocketWrapper;

class UdpSocketManager {
public:
    // The process-wide manager, made on first use; its thread ends when the
    // last holder lets go.
    static std::shared_ptr<UdpSocketManager> Acquire();
    ~UdpSocketManager();

    void Add(UdpSocketWrapper* socket);
    void Remove(UdpSocketWrapper* socket);

private:
    UdpSocketManager();
    void Run();
    void Wake();

    std::mutex listMutex_;
    std::mutex dispatchMutex_;
    std::vector<UdpSocketWrapper*> sockets_;
    std::atomic<bool> stop_{false};
    int wakeFd_ = -1;
    std::thread thread_;
};

class UdpSocketWrapper {
public:
    UdpSocketWrapper(std::shared_ptr<UdpSocketManager> manager, void* object, IncomingSocketCallback callback,
                     bool ipv6);
    ~UdpSocketWrapper();
    UdpSocketWrapper(const UdpSocketWrapper&) = delete;
    UdpSocketWrapper& operator=(const UdpSocketWrapper&) = delete;

    bool ValidHandle() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool Bind(const sockaddr_storage& address);
    bool StartReceiving();
    bool StopReceiving();
    bool IsReceiving() const { return receiving_; }
    int SendTo(const void* data, std::size_t length, const sockaddr_storage& to);
    bool SetSockopt(int level, int name, const void* value, socklen_t length);
    void Close();

    // Called by the manager's thread.
    void Deliver(const std::uint8_t* data, std::size_t length, const sockaddr_storage& from);

private:
    std::shared_ptr<UdpSocketManager> manager_;
    void* object_;
    IncomingSocketCallback callback_;
    int fd_ = -1;
    std::atomic<bool> receiving_{false};
};

socklen_t AddressLength(const sockaddr_storage& address);

}  // namespace velk_detail
