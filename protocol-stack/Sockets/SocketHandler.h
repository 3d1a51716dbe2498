// The socket layer under the messaging transport: the socket base `TKSocket`
// and the socket handler `SocketHandler`, whose Select() pass waits for
// descriptor events (poll), dispatches them to the sockets, then runs the
// bookkeeping checks: connect completion, time-outs, connect retries,
// closing and removal.
//
// Thread contract: a handler and its sockets belong to one thread (the
// channel's thread), which calls Add() and Select(). Wake() may be called
// from any thread to end a Select() wait early; sockets use it after a send
// from another thread queued output. The handler never deletes a socket: its
// owner does, on the handler's thread.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "platform/ThreadSafety.h"
#include "protocol-stack/Sockets/TransportUtil.h"

class SocketHandler;

class TKSocket {
public:
    explicit TKSocket(SocketHandler& handler);
    virtual ~TKSocket();
    TKSocket(const TKSocket&) = delete;
    TKSocket& operator=(const TKSocket&) = delete;

    virtual int Close();
    virtual bool Ready();
    virtual int SendBuf(const void* data, std::size_t length, uint16_t messageId) { return -1; }
    virtual void OnRead() {}
    virtual void OnWrite() {}
    virtual void OnException();
    virtual void OnDelete() {}
    virtual void OnConnect() {}
    virtual void OnConnectFailed() {}
    virtual void ApplyOptions(int family, int type, int protocol, int fd) {}
    virtual void OnDisconnect() {}
    virtual void OnSendComplete(uint16_t messageId) {}
    virtual void OnTimeout() {}
    virtual void OnConnectTimedOut() {}

    // What the handler asks of a socket.
    virtual bool IsTcp() const { return false; }
    virtual bool IsConnectingNow() const { return false; }
    virtual bool WantsWrite() { return false; }
    virtual std::size_t QueuedOutput() { return 0; }
    virtual bool FlushBeforeClose() const { return false; }
    virtual bool WriteShut() const { return false; }
    virtual void ShutdownWrite() {}
    virtual void WriteQueued() {}
    virtual bool Open(std::shared_ptr<SocketAddress> address) { return false; }

    SocketHandler& Handler() { return handler_; }
    int GetSocket() const { return fd_.load(); }
    void Attach(int fd) { fd_.store(fd); }

    void SetCloseAndDelete(bool on = true);
    bool CloseAndDelete() const { return closeAndDelete_.load(); }
    bool IsConnected() const { return connected_.load(); }
    void SetConnected(bool on) { connected_.store(on); }
    void SetLost() { lost_.store(true); }
    bool IsLost() const { return lost_.load(); }
    double TimeSinceClose() const;
    bool ReadOff() const { return readOff_; }

    // A positive value arms a time-out of that many seconds from now; 0 disarms.
    void ArmTimeout(int seconds);
    bool TimeoutArmed() const { return timeoutStart_ > 0 && timeoutLimit_ > 0; }
    bool TimeoutExpired(double now) const { return TimeoutArmed() && now - timeoutStart_ > timeoutLimit_; }

    void MarkCallOnConnect(bool on);
    bool CallOnConnect() const { return callOnConnect_; }
    void MarkRetryClientConnect(bool on);
    bool RetryClientConnect() const { return retryClientConnect_; }

    void SetClientRemoteAddress(const SocketAddress& address);
    std::shared_ptr<SocketAddress> GetClientRemoteAddress();
    void SetRemoteAddress(const SocketAddress& address) { remote_ = address.GetCopy(); }

    uint64_t UniqueId() const { return uniqueId_; }
    double Created() const { return created_; }

    // Makes a descriptor (protocol looked up by name unless empty) and
    // applies the socket options. -1 (and close-and-delete) on failure.
    int CreateSocket(int family, int type, const char* protocolName);
    bool SetNonblocking(bool on, int fd);
    int PendingError();
    bool SetSoReuseaddr(int fd, bool on);
    bool SetSoKeepalive(int fd, bool on);

protected:
    SocketHandler& handler_;

private:
    std::atomic<int> fd_{-1};
    std::atomic<bool> closeAndDelete_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> lost_{false};
    bool readOff_ = false;
    double created_;
    std::atomic<double> closeTime_{0};
    double timeoutStart_ = 0;
    int timeoutLimit_ = 0;
    uint64_t uniqueId_;
    bool callOnConnect_ = false;
    bool retryClientConnect_ = false;
    std::shared_ptr<SocketAddress> clientRemote_;
    std::shared_ptr<SocketAddress> remote_;
};

class SocketHandler {
public:
    SocketHandler();
    virtual ~SocketHandler();
    SocketHandler(const SocketHandler&) = delete;
    SocketHandler& operator=(const SocketHandler&) = delete;

    virtual void LogError(TKSocket* socket, const char* call, int number, const char* text);
    // Queues the socket; it joins the table at the next Select().
    void Add(TKSocket* socket);
    // From a socket's destructor: forgets every entry of it.
    void Remove(TKSocket* socket);
    // One pass: take additions, wait up to the limit for events, dispatch
    // them, run the checks. Returns the number of descriptors with events.
    // Select() is Poll() then Dispatch(): a caller whose sockets call back
    // into code that takes its own lock (the TMTP channel's) polls without
    // that lock and dispatches holding it, so that lock always comes before
    // this handler's.
    int Select(long seconds, long microseconds);
    // Takes additions and waits up to the limit for events (no callbacks).
    int Poll(long seconds, long microseconds);
    // Dispatches the events of the last Poll() and runs the checks.
    void Dispatch();
    bool HoldsSocket(TKSocket* socket);
    bool HoldsUniqueId(uint64_t id);
    std::size_t SocketCount();
    std::size_t MaxSockets() const { return 1024; }
    std::size_t MaxLineSize() const { return 8192; }

    void SetCallOnConnect(bool on) { checkCallOnConnect_ = on; }
    void SetTimeout(bool on) { checkTimeout_ = on; }
    void SetRetry(bool on) { checkRetry_ = on; }
    void SetClose(bool on) { checkClose_ = on; }

    // Any thread: ends the current (or next) Select() wait at once.
    void Wake();

private:
    void TakePending() REQUIRES(mutex_);
    void DropSocket(TKSocket* socket) REQUIRES(mutex_);
    void CheckCallOnConnect() REQUIRES(mutex_);
    void CheckTimeouts(double now) REQUIRES(mutex_);
    void CheckRetry() REQUIRES(mutex_);
    void CheckClose() REQUIRES(mutex_);
    void RemoveDropped() REQUIRES(mutex_);

    // Recursive: the sockets' call-backs, run under it, may add and remove.
    platform::RecursiveMutex mutex_;
    std::map<int, TKSocket*> sockets_ GUARDED_BY(mutex_);
    std::list<TKSocket*> add_ GUARDED_BY(mutex_);
    std::list<TKSocket*> rejected_ GUARDED_BY(mutex_);
    std::vector<uint64_t> dropped_ GUARDED_BY(mutex_);
    std::vector<pollfd> pollSet_ GUARDED_BY(mutex_);
    std::vector<TKSocket*> polled_ GUARDED_BY(mutex_);  // the socket of each pollSet_ entry
    int polledEvents_ GUARDED_BY(mutex_) = 0;           // what the last poll() returned
    long lastTimeoutCheck_ GUARDED_BY(mutex_) = 0;
    std::atomic<bool> checkCallOnConnect_{false};
    std::atomic<bool> checkTimeout_{false};
    std::atomic<bool> checkRetry_{false};
    std::atomic<bool> checkClose_{false};
    int wakeFd_ = -1;
};
