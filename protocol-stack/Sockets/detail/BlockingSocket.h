// Blocking IPv4 TCP helpers for the one-shot HTTP exchanges of the transport
// (discovery, upload, download). Internal to the transport.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tmtp_detail {

// A connected socket, closed on destruction. Writes never raise SIGPIPE.
class BlockingSocket {
public:
    BlockingSocket() = default;
    ~BlockingSocket() { Close(); }
    BlockingSocket(const BlockingSocket&) = delete;
    BlockingSocket& operator=(const BlockingSocket&) = delete;

    // Creates the socket with send/receive time-outs. False: errno tells.
    // A socket made with `cancelled` is refused (ECANCELED) once it is set,
    // and InterruptSockets(cancelled) wakes it from a blocked call.
    bool Create(int timeoutSeconds, const std::atomic<bool>* cancelled = nullptr);
    // Blocking connect to an address in network order. False: errno tells.
    bool Connect(uint32_t addr, int port);
    // One send call; the count or -1.
    long SendOnce(const void* data, std::size_t n);
    // Sends everything (repeating partial sends). False on failure.
    bool SendAll(const void* data, std::size_t n);
    // One receive; the count, 0 at end of stream, -1 on failure.
    long Recv(void* data, std::size_t n);
    void Close();
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    const std::atomic<bool>* cancelled_ = nullptr;
};

// Shuts down every open socket created with `cancelled` (which the caller
// set first): a connect (even one still waiting for the peer's answer), a
// send or a receive blocked in one fails at once.
void InterruptSockets(const std::atomic<bool>* cancelled);

// The text of errno (or of `err`).
std::string errnoText(int err = -1);

}  // namespace tmtp_detail
