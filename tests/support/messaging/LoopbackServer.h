// A TCP listener on 127.0.0.1 that serves each accepted connection on its
// own thread; the base of the messaging test peers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// A listening socket on 127.0.0.1 (port 0: any); -1 on failure.
int listenLoopback(uint16_t port, uint16_t& boundPort);

class LoopbackServer {
public:
    using Serve = std::function<void(int fd, int index)>;  // owns fd; index counts from 1
    ~LoopbackServer() { stop(); }
    bool start(uint16_t port, Serve serve);
    uint16_t port() const { return port_; }
    bool running() const { return running_.load(); }
    int connections() const { return connections_.load(); }
    void stop();

private:
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

}  // namespace testsupport
