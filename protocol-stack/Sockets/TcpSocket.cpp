/*
 * Implements a non-blocking TCP client socket over the handler, plus a fixed-capacity ring buffer
 * for received bytes. Open() starts a connect that either completes at once or stays in progress
 * until poll reports writability; OnWrite() then reads SO_ERROR and flags the socket for its
 * connect callback, with a time-out covering the wait. SendBuf() writes straight to send() when
 * nothing is queued and appends the rest to a list of fixed-size blocks that OnWrite() drains on
 * later passes. sendMutex_ guards that queue and the descriptor's close, since sends may come from
 * another thread. OnRead() counts each chunk it receives, copies it to the ring unless disabled,
 * and passes it to OnRawData().
 */
#include "protocol-stack/Sockets/TcpSocket.h"

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// ---------------------------------------------------------------- CircularBuffer

CircularBuffer::CircularBuffer(std::size_t capacity) : storage_(capacity), capacity_(capacity) {}

// All or nothing: if the bytes exceed the free space, nothing is written and false is returned.
// With capacity 10, writePos 8 and n 5, 2 bytes go at the end and 3 at the start, and writePos
// becomes 3.
bool CircularBuffer::Write(const void* data, std::size_t n) {
    if (count_ + n > capacity_) return false;
    const auto* src = static_cast<const unsigned char*>(data);
    std::size_t first = std::min(n, capacity_ - writePos_);
    std::memcpy(storage_.data() + writePos_, src, first);
    if (n > first) std::memcpy(storage_.data(), src + first, n - first);
    count_ += n;
    writePos_ = (writePos_ + n) % capacity_;
    return true;
}

// n is in and out and holds the bytes consumed on return. The result is true when fewer than asked
// were available, including none, and false when the full count was read or n was 0.
bool CircularBuffer::Read(void* dst, std::size_t& n) {
    if (n == 0) return false;
    bool incomplete = false;
    if (count_ < n) {
        n = count_;
        incomplete = true;
        if (n == 0) return true;
    }
    std::size_t first = std::min(n, capacity_ - readPos_);
    // A null destination just discards n bytes.
    if (dst) {
        auto* out = static_cast<unsigned char*>(dst);
        std::memcpy(out, storage_.data() + readPos_, first);
        if (n > first) std::memcpy(out + first, storage_.data(), n - first);
    }
    readPos_ = (readPos_ + n) % capacity_;
    count_ -= n;
    // Resetting both positions when the buffer empties keeps later writes in one piece.
    if (count_ == 0) readPos_ = writePos_ = 0;
    return incomplete;
}

// ---------------------------------------------------------------- TcpSocket

TcpSocket::TcpSocket(SocketHandler& handler) : TKSocket(handler), readBuf_(kBlockSize + 1) {}

// Only the base close runs here, without the half-close and drain of TcpSocket::Close(); holding
// sendMutex_ orders it after any SendBuf() in progress.
TcpSocket::~TcpSocket() {
    if (GetSocket() >= 0) {
        platform::RecursiveMutexLock g(sendMutex_);
        TKSocket::Close();
    }
}

bool TcpSocket::Open(const std::string& host, uint16_t port) {
    Ipv4Address addr(host, port);
    // An unparsable host schedules a close without logging; local port 0 passed below means no
    // bind.
    if (!addr.IsValid()) {
        SetCloseAndDelete(true);
        return false;
    }
    return Open(addr, Ipv4Address(static_cast<uint16_t>(0)));
}

bool TcpSocket::Open(std::shared_ptr<SocketAddress> address) {
    // A null address returns false without scheduling a close.
    if (!address) return false;
    return Open(*address, Ipv4Address(static_cast<uint16_t>(0)));
}

bool TcpSocket::Open(const SocketAddress& address, const SocketAddress& local) {
    if (!address.IsValid()) {
        handler_.LogError(this, "Open", 0, "Invalid SocketAddress");
        SetCloseAndDelete(true);
        return false;
    }
    // The limit counts queued and rejected sockets too.
    if (handler_.SocketCount() >= handler_.MaxSockets()) {
        handler_.LogError(this, "Open", 0, "no space left for more sockets");
        SetCloseAndDelete(true);
        return false;
    }
    // Reopening during a pending connect disarms the old time-out, so the EINPROGRESS branch below
    // arms a fresh one.
    if (connecting_) {
        connecting_ = false;
        ArmTimeout(0);
    }
    // On failure CreateSocket() has already logged and scheduled the close.
    int s = CreateSocket(address.GetFamily(), SOCK_STREAM, "tcp");
    if (s == -1) {
        handler_.LogError(this, "CreateSocket", 0, "CrateSocket failed");
        return false;
    }
    if (!SetNonblocking(true, s)) {
        SetCloseAndDelete(true);
        ::close(s);
        return false;
    }
    SetClientRemoteAddress(address);
    // Binding happens only for a non-zero local port. A failed bind is ignored, and connect() then
    // picks the local address itself.
    if (local.GetPort() != 0) {
        int r = ::bind(s, local.Address(), local.Length());
        (void)r;
    }
    int r = ::connect(s, address.Address(), address.Length());
    SetRemoteAddress(address);
    if (r == 0) {
        Attach(s);
        // The connection stands already: nothing is left to time out.
        ArmTimeout(0);
        // The connect callback runs in the next CheckCallOnConnect(), not here.
        MarkCallOnConnect(true);
        return true;
    }
    if (errno == EINPROGRESS) {
        Attach(s);
        if (!connecting_) {
            connecting_ = true;
            // The time-out is connectTimeout_ seconds, and a value of 0 or less leaves it unarmed.
            ArmTimeout(connectTimeout_);
        }
        return true;
    }
    handler_.LogError(this, "connect: failed", errno, strerror(errno));
    SetCloseAndDelete(true);
    ::close(s);
    return false;
}

void TcpSocket::ApplyOptions(int, int, int, int fd) {
    // Writes use MSG_NOSIGNAL: a peer that has gone never raises SIGPIPE.
    SetSoReuseaddr(fd, true);
    // Keepalive lets the kernel detect an idle peer that has gone.
    SetSoKeepalive(fd, true);
    // Every write is a whole frame the other side waits for (a publish, an
    // acknowledgement, a ping): none is held back for Nagle's algorithm.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool TcpSocket::Ready() {
    // Unlike the base version, a socket still connecting is not ready.
    return GetSocket() >= 0 && !Connecting() && !CloseAndDelete();
}

bool TcpSocket::WantsWrite() {
    // This decides whether Poll() asks for POLLOUT; it takes the send lock.
    return GetOutputLength() > 0;
}

std::size_t TcpSocket::GetOutputLength() {
    platform::RecursiveMutexLock g(sendMutex_);
    return outputLength_;
}

std::size_t TcpSocket::OutputBlockCount() {
    platform::RecursiveMutexLock g(sendMutex_);
    return output_.size();
}

uint64_t TcpSocket::GetBytesSent(bool clear) {
    // exchange(0) returns the count and resets it in one atomic step, so no bytes counted in
    // between are lost.
    return clear ? bytesSent_.exchange(0) : bytesSent_.load();
}
uint64_t TcpSocket::GetBytesReceived(bool clear) {
    return clear ? bytesReceived_.exchange(0) : bytesReceived_.load();
}

void TcpSocket::Disconnected(int reason, int err, bool markWriteShut) {
    (void)reason;
    (void)err;
    // Lost plus close-and-delete makes CheckClose() close at once without flushing; OnDisconnect()
    // runs right away, inside the read or send that found the loss.
    SetLost();
    SetFlushBeforeClose(false);
    // Bit 0 of shutdown_ is the same bit that ShutdownWrite() sets; it is marked only on an
    // orderly end of stream.
    if (markWriteShut) shutdown_ |= 1;
    SetCloseAndDelete(true);
    OnDisconnect();
}

void TcpSocket::OnRead() {
    int fd = GetSocket();
    if (fd < 0) return;
    ssize_t n = ::recv(fd, readBuf_.data(), kBlockSize, 0);
    if (n < 0) {
        // These are transient: the next poll retries.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        handler_.LogError(this, "read", errno, strerror(errno));
        Disconnected(2, errno, false);
        return;
    }
    // recv() returning 0 means the peer closed its side in order.
    if (n == 0) {
        Disconnected(0, 0, true);
        return;
    }
    bytesReceived_ += static_cast<uint64_t>(n);
    // Because Write() is all or nothing, a chunk that does not fit the ring is left out of it
    // entirely, yet OnRawData() still receives it.
    if (!inputRingOff_ && !ibuf_.Write(readBuf_.data(), static_cast<std::size_t>(n))) {
        handler_.LogError(this, "OnRead", 0, "ibuf overflow");
    }
    OnRawData(readBuf_.data(), static_cast<std::size_t>(n));
}

void TcpSocket::OnWrite() {
    if (!Connecting()) {
        platform::RecursiveMutexLock g(sendMutex_);
        if (outputLength_ > 0) WriteFromQueue();
        return;
    }
    // SO_ERROR tells whether the non-blocking connect succeeded.
    int err = PendingError();
    connecting_ = false;
    ArmTimeout(0);
    if (err == 0) {
        // Success only sets the flag; CheckCallOnConnect() in the same Dispatch() marks the socket
        // connected and runs OnConnect().
        MarkCallOnConnect(true);
        return;
    }
    handler_.LogError(this, "tcp: connect failed", err, strerror(err));
    SetCloseAndDelete(true);
    OnConnectFailed();
}

void TcpSocket::OnConnectTimedOut() {
    handler_.LogError(this, "connect", -1, "connect timeout");
    SetCloseAndDelete(true);
    OnConnectFailed();
    if (connecting_) {
        connecting_ = false;
        ArmTimeout(0);
    }
}

// Returns the bytes sent, or -1 when nothing went out. EAGAIN, EWOULDBLOCK and EINTR leave the
// socket alive, while any other error disconnects it.
long TcpSocket::DirectWrite(const char* data, std::size_t length) {
    int fd = GetSocket();
    if (fd < 0) return -1;
    ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -1;
        handler_.LogError(this, "send", errno, strerror(errno));
        Disconnected(3, errno, false);
        return -1;
    }
    bytesSent_ += static_cast<uint64_t>(n);
    return static_cast<long>(n);
}

// The caller holds sendMutex_. The last block is filled before a new one starts: if kBlockSize
// were 16, a last block at fill 10 given 20 bytes would take 6, and a new block would take 14.
void TcpSocket::AppendOutput(const char* data, std::size_t length) {
    outputLength_ += length;
    while (length > 0) {
        if (output_.empty() || output_.back().fill >= kBlockSize) output_.emplace_back();
        OutputBlock& b = output_.back();
        std::size_t take = std::min(length, kBlockSize - b.fill);
        std::memcpy(b.data.data() + b.fill, data, take);
        b.fill += take;
        data += take;
        length -= take;
    }
}

void TcpSocket::WriteFromQueue() {
    if (output_.empty()) {
        handler_.LogError(this, "OnWrite", static_cast<int>(outputLength_), "Empty output buffer in OnWrite");
        return;
    }
    // Sends block by block until send() takes less than a whole block or fails; the partial offset
    // stays in readOffset for the next POLLOUT.
    while (!output_.empty()) {
        OutputBlock& b = output_.front();
        std::size_t unread = b.fill - b.readOffset;
        long n = DirectWrite(b.data.data() + b.readOffset, unread);
        if (n <= 0) break;
        b.readOffset += static_cast<std::size_t>(n);
        outputLength_ -= static_cast<std::size_t>(n);
        if (b.readOffset < b.fill) break;
        output_.pop_front();
        // OnOutputDrained() runs with sendMutex_ held.
        if (output_.empty()) OnOutputDrained();
    }
}

void TcpSocket::WriteQueued() {
    platform::RecursiveMutexLock g(sendMutex_);
    if (outputLength_ > 0) WriteFromQueue();
}

// Returns -3 when the data is queued until the connect, 0 when it is sent or queued, and -2 when
// the socket cannot take data.
int TcpSocket::SendBuf(const void* data, std::size_t length, uint16_t messageId) {
    platform::RecursiveMutexLock g(sendMutex_);
    const char* bytes = static_cast<const char*>(data);
    if (Ready() || Connecting()) {
        // The data waits in the queue, and CheckCallOnConnect() flushes it through WriteQueued().
        if (!IsConnected()) {
            handler_.LogError(this, "SendBuf", -1,
                              "Attempt to write to a non-connected socket, will be sent on connect");
            AppendOutput(bytes, length);
            return -3;
        }
        // Appending behind queued data keeps bytes in order, and Wake() makes the loop poll for
        // POLLOUT now.
        if (!output_.empty()) {
            AppendOutput(bytes, length);
            handler_.Wake();
            return 0;
        }
        long n = DirectWrite(bytes, length);
        std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
        // On a lost socket the unsent rest is discarded.
        if (written < length && !IsLost()) {
            AppendOutput(bytes + written, length - written);
            handler_.Wake();
        }
        // OnSendComplete() runs only when the whole buffer went out directly, and it runs without
        // sendMutex_ held.
        if (written == length) {
            g.unlock();
            OnSendComplete(messageId);
        }
        return 0;
    }
    handler_.LogError(this, "SendBuf", -1, "Attempt to write to a non-ready socket");
    if (GetSocket() < 0) handler_.LogError(this, "SendBuf", 0, " * GetSocket() == INVALID_SOCKET");
    if (Connecting()) handler_.LogError(this, "SendBuf", 0, " * Connecting()");
    if (CloseAndDelete()) handler_.LogError(this, "SendBuf", 0, " * CloseAndDelete()");
    return -2;
}

void TcpSocket::ShutdownWrite() {
    platform::RecursiveMutexLock g(sendMutex_);
    int fd = GetSocket();
    if (fd >= 0 && ::shutdown(fd, SHUT_WR) == -1) handler_.LogError(this, "graceful shutdown", errno, strerror(errno));
    // The write side is recorded as shut even if shutdown() failed, so CheckClose() moves on to
    // the close on a later pass.
    shutdown_ |= 1;
}

int TcpSocket::Close() {
    platform::RecursiveMutexLock g(sendMutex_);
    int fd = GetSocket();
    if (fd < 0) {
        handler_.LogError(this, "Socket::Close", 0, "file descriptor invalid");
        return 0;
    }
    // Non-blocking mode keeps the drain recv() below from waiting.
    SetNonblocking(true, fd);
    // A live connection is half-closed first unless its write side is already shut.
    if (!IsLost() && IsConnected() && !WriteShut()) {
        if (::shutdown(fd, SHUT_WR) == -1) handler_.LogError(this, "shutdown", errno, strerror(errno));
    }
    if (!IsLost()) {
        char scratch[1000];
        // At most 1000 leftover bytes are read, only so they can be logged.
        ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n > 0) handler_.LogError(this, "read() after shutdown", static_cast<int>(n), "bytes read");
    }
    return TKSocket::Close();
}
