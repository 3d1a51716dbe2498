// TcpSocket: the client TCP connection of the socket layer. Non-blocking
// connect with a connect time-out, reads of up to 20480 bytes handed to the
// subclass through OnRawData(), an input ring buffer, and an output queue of
// 20480-byte blocks drained at write readiness.
//
// Thread contract: event handlers run on the handler's thread inside
// Select(). SendBuf() may be called from any thread; it and the queue writer
// and Close() are serialised by the socket's send lock.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/ThreadSafety.h"
#include "protocol-stack/Sockets/SocketHandler.h"

// The input ring buffer of a TCP socket (fixed capacity, wraps around).
class CircularBuffer {
public:
    explicit CircularBuffer(std::size_t capacity = 20480);
    // All n bytes, or nothing (false) when they do not fit.
    bool Write(const void* data, std::size_t n);
    // Reads up to n bytes (into dst, or skips them when dst is null). Sets n
    // to the count taken. Returns true when fewer than asked were held.
    bool Read(void* dst, std::size_t& n);
    std::size_t GetLength() const { return count_; }
    std::size_t Space() const { return capacity_ - count_; }
    std::size_t Capacity() const { return capacity_; }
    std::size_t ReadPosition() const { return readPos_; }
    std::size_t WritePosition() const { return writePos_; }
    // Save and restore of the read side (the frame reader backs out of an
    // incomplete header this way).
    // The write position is part of the mark: a read that empties the ring
    // moves both positions back to 0.
    struct Mark {
        std::size_t readPos, writePos, count;
    };
    Mark Save() const { return {readPos_, writePos_, count_}; }
    void Restore(const Mark& m) {
        readPos_ = m.readPos;
        writePos_ = m.writePos;
        count_ = m.count;
    }
    void Reset() { readPos_ = writePos_ = count_ = 0; }

private:
    std::vector<unsigned char> storage_;
    std::size_t capacity_;
    std::size_t count_ = 0;
    std::size_t readPos_ = 0;
    std::size_t writePos_ = 0;
};

class TcpSocket : public TKSocket {
public:
    static constexpr std::size_t kBlockSize = 20480;

    explicit TcpSocket(SocketHandler& handler);
    ~TcpSocket() override;

    // Host text (dotted quad or name) and port. False (and close-and-delete)
    // when the host does not resolve or the connect fails at once.
    bool Open(const std::string& host, uint16_t port);
    bool Open(std::shared_ptr<SocketAddress> address) override;
    bool Open(const SocketAddress& address, const SocketAddress& local);

    int Close() override;
    bool Ready() override;
    // 0 accepted (written or queued), -2 not ready, -3 not yet connected and
    // queued for the connect.
    int SendBuf(const void* data, std::size_t length, uint16_t messageId) override;
    void SendText(const std::string& text, uint16_t messageId) { SendBuf(text.data(), text.size(), messageId); }
    void OnRead() override;
    void OnWrite() override;
    void ApplyOptions(int family, int type, int protocol, int fd) override;
    void OnConnectTimedOut() override;
    virtual void OnRawData(const char* data, std::size_t length) {}
    virtual void OnOutputDrained() {}

    bool IsTcp() const override { return true; }
    bool IsConnectingNow() const override { return connecting_.load(); }
    bool Connecting() const { return connecting_.load(); }
    bool WantsWrite() override;
    std::size_t QueuedOutput() override { return GetOutputLength(); }
    bool FlushBeforeClose() const override { return flushBeforeClose_.load(); }
    void SetFlushBeforeClose(bool on) { flushBeforeClose_.store(on); }
    bool WriteShut() const override { return (shutdown_.load() & 1) != 0; }
    void ShutdownWrite() override;
    void WriteQueued() override;

    std::size_t GetOutputLength();
    std::size_t OutputBlockCount();
    int ConnectTimeout() const { return connectTimeout_; }
    void DisableInputBuffer(bool off = true) { inputRingOff_ = off; }
    CircularBuffer& InputBuffer() { return ibuf_; }
    uint64_t GetBytesSent(bool clear = false);
    uint64_t GetBytesReceived(bool clear = false);

private:
    struct OutputBlock {
        std::size_t readOffset = 0;
        std::size_t fill = 0;
        std::vector<char> data = std::vector<char>(kBlockSize);
    };
    void Disconnected(int reason, int err, bool markWriteShut);
    long DirectWrite(const char* data, std::size_t length);
    void AppendOutput(const char* data, std::size_t length) REQUIRES(sendMutex_);
    void WriteFromQueue() REQUIRES(sendMutex_);

    CircularBuffer ibuf_;
    std::atomic<bool> connecting_{false};
    int connectTimeout_ = 5;
    std::atomic<bool> flushBeforeClose_{true};
    std::atomic<int> shutdown_{0};
    bool inputRingOff_ = false;
    std::atomic<uint64_t> bytesSent_{0};
    std::atomic<uint64_t> bytesReceived_{0};
    std::vector<char> readBuf_;
    // Recursive: a failed write reports the disconnect under it, and the
    // report may send again.
    platform::RecursiveMutex sendMutex_;
    std::deque<OutputBlock> output_ GUARDED_BY(sendMutex_);
    std::size_t outputLength_ GUARDED_BY(sendMutex_) = 0;
};
