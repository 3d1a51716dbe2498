/*
 * Implements the socket base and a poll-driven handler that keeps a table of sockets keyed by
 * descriptor. Add() only queues a socket, and TakePending() moves it into the table at the start
 * of each Poll(), turning away invalid or clashing descriptors. Poll() builds a pollfd set from
 * the table plus the eventfd that Wake() writes. Dispatch() then routes the recorded events to
 * OnRead()/OnWrite() and runs the flag-gated checks for connect completion, time-outs, retries and
 * closing. Removal is deferred: DropSocket() records a unique id, and RemoveDropped() erases it at
 * the end of the pass, all under one recursive mutex.
 */
#include "protocol-stack/Sockets/SocketHandler.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"

namespace {
// Every TKSocket takes the next value, starting at 1, so a socket constructed later has a larger
// id; TakePending() uses that order when two sockets claim one descriptor.
std::atomic<uint64_t> g_nextUniqueId{1};
}  // namespace

// ---------------------------------------------------------------- TKSocket

TKSocket::TKSocket(SocketHandler& handler)
    : handler_(handler), created_(platform::clock().now()), uniqueId_(g_nextUniqueId.fetch_add(1)) {}

TKSocket::~TKSocket() {
    // Clears any table, pending or rejected entry that still points at this object, so the handler
    // never dispatches to it after destruction; the descriptor itself is not closed here.
    handler_.Remove(this);
}

int TKSocket::Close() {
    // The exchange with -1 means a second or concurrent Close() sees -1 and returns 0, so the same
    // number is never closed twice.
    int fd = fd_.exchange(-1);
    if (fd < 0) {
        handler_.LogError(this, "Socket::Close", 0, "file descriptor invalid");
        return 0;
    }
    int r = ::close(fd);
    if (r == -1) handler_.LogError(this, "close", errno, strerror(errno));
    // Ends a pending poll so the loop stops waiting on the now-closed descriptor.
    handler_.Wake();
    return r;
}

bool TKSocket::Ready() {
    return fd_.load() >= 0 && !CloseAndDelete();
}

void TKSocket::OnException() {
    // Reads SO_ERROR only to report the cause; the actual close happens in the next CheckClose().
    int err = PendingError();
    handler_.LogError(this, "exception on select", err, strerror(err));
    SetCloseAndDelete(true);
}

void TKSocket::SetCloseAndDelete(bool on) {
    // exchange returns the previous value, so repeating the same setting does nothing and the
    // close time is stamped only on the false-to-true change: two calls with true keep the first
    // time.
    if (closeAndDelete_.exchange(on) == on) return;
    if (on) {
        closeTime_.store(platform::clock().now());
        // Raising the handler flag is what makes Dispatch() run CheckClose(), and Wake() makes
        // that happen without waiting out the poll limit.
        handler_.SetClose(true);
        handler_.Wake();
    }
}

double TKSocket::TimeSinceClose() const {
    // CheckClose() allows a flushing socket 5 of these seconds; if no close was ever requested,
    // closeTime_ is 0 and this returns the whole clock value.
    return platform::clock().now() - closeTime_.load();
}

void TKSocket::ArmTimeout(int seconds) {
    // TimeoutArmed() needs both start and limit positive, so 0 or any negative count disarms.
    if (seconds > 0) {
        timeoutStart_ = platform::clock().now();
        timeoutLimit_ = seconds;
        // CheckTimeouts() clears this flag again on the first scan that finds no armed socket.
        handler_.SetTimeout(true);
    } else {
        timeoutStart_ = 0;
        timeoutLimit_ = 0;
    }
}

void TKSocket::MarkCallOnConnect(bool on) {
    callOnConnect_ = on;
    // Only setting raises the handler flag; clearing it is left to CheckCallOnConnect(), which
    // resets the flag when no socket is still marked.
    if (on) handler_.SetCallOnConnect(true);
}

void TKSocket::MarkRetryClientConnect(bool on) {
    retryClientConnect_ = on;
    if (on) handler_.SetRetry(true);
}

void TKSocket::SetClientRemoteAddress(const SocketAddress& address) {
    // An invalid address is logged but stored anyway.
    if (!address.IsValid()) handler_.LogError(this, "SetClientRemoteAddress", 0, "remote address not valid");
    clientRemote_ = address.GetCopy();
}

std::shared_ptr<SocketAddress> TKSocket::GetClientRemoteAddress() {
    // Null when nothing has been stored; CheckRetry() logs that case as "no address".
    if (!clientRemote_) {
        handler_.LogError(this, "GetClientRemoteAddress", 0, "remote address not yet set");
        return nullptr;
    }
    return clientRemote_->GetCopy();
}

int TKSocket::CreateSocket(int family, int type, const char* protocolName) {
    int protocol = 0;
    // A null or empty name leaves protocol 0, so the kernel picks the default for the family and
    // type.
    if (protocolName && *protocolName) {
        protoent pe{};
        protoent* result = nullptr;
        char buf[1024];
        // The reentrant lookup writes into the local struct and buffer; a null result counts as
        // not found.
        if (getprotobyname_r(protocolName, &pe, buf, sizeof buf, &result) != 0 || !result) {
            // Without /etc/protocols the number of the one protocol we use is known.
            if (std::strcmp(protocolName, "tcp") == 0) {
                protocol = IPPROTO_TCP;
            } else {
                // Any name other than "tcp" that cannot be looked up fails the whole call and
                // schedules the socket for closing.
                handler_.LogError(this, "getprotobyname", errno, strerror(errno));
                SetCloseAndDelete(true);
                return -1;
            }
        } else {
            protocol = result->p_proto;
        }
    }
    // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
    int s = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (s == -1) {
        handler_.LogError(this, "socket", errno, strerror(errno));
        SetCloseAndDelete(true);
        return -1;
    }
    // The options are applied before any bind or connect; in TcpSocket this sets reuse, keepalive
    // and no-delay.
    ApplyOptions(family, type, protocol, s);
    return s;
}

bool TKSocket::SetNonblocking(bool on, int fd) {
    // F_SETFL with 0 clears every status flag, not only O_NONBLOCK.
    if (fcntl(fd, F_SETFL, on ? O_NONBLOCK : 0) == -1) {
        handler_.LogError(this, on ? "fcntl(F_SETFL, O_NONBLOCK)" : "fcntl(F_SETFL, 0)", errno, strerror(errno));
        return false;
    }
    return true;
}

int TKSocket::PendingError() {
    int err = 0;
    socklen_t len = sizeof err;
    int fd = fd_.load();
    // A socket without a descriptor also lands here, and errno may then be 0.
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == -1) {
        handler_.LogError(this, "getsockopt(SOL_SOCKET, SO_ERROR)", errno, strerror(errno));
        // When errno is 0, EBADF is returned, so this branch never reports "no error".
        return errno ? errno : EBADF;
    }
    return err;
}

bool TKSocket::SetSoReuseaddr(int fd, bool on) {
    int v = on ? 1 : 0;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) == -1) {
        handler_.LogError(this, "setsockopt(SOL_SOCKET, SO_REUSEADDR)", errno, strerror(errno));
        return false;
    }
    return true;
}

bool TKSocket::SetSoKeepalive(int fd, bool on) {
    int v = on ? 1 : 0;
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof v) == -1) {
        handler_.LogError(this, "setsockopt(SOL_SOCKET, SO_KEEPALIVE)", errno, strerror(errno));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- SocketHandler

SocketHandler::SocketHandler() {
    // Counter eventfd: Wake() adds 1 and Poll() reads it back to zero. If creation fails, wakeFd_
    // stays -1, Wake() does nothing, and poll() ignores the negative entry.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

SocketHandler::~SocketHandler() {
    // The table is copied and cleared under the lock, so Remove() calls from socket destructors
    // find nothing there. The descriptors are closed after the lock is released; sockets still in
    // add_ or rejected_ are not closed.
    std::vector<TKSocket*> open;
    {
        platform::RecursiveMutexLock g(mutex_);
        for (auto& [fd, s] : sockets_) open.push_back(s);
        sockets_.clear();
    }
    for (TKSocket* s : open)
        if (s->GetSocket() >= 0) s->Close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SocketHandler::LogError(TKSocket* socket, const char* call, int number, const char* text) {
    if (socket)
        TMTP_LOG(" fd %d :: %s: %d %s\n", socket->GetSocket(), call, number, text);
    else
        TMTP_LOG(" %s: %d %s\n", call, number, text);
}

// Writing 8 bytes makes the eventfd readable and ends the poll() wait in Poll(). Several wakes
// before a read merge into one count, and a failed write is ignored.
void SocketHandler::Wake() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    ssize_t r = ::write(wakeFd_, &one, sizeof one);
    (void)r;
}

void SocketHandler::Add(TKSocket* socket) {
    // No check of the descriptor or of duplicates happens here; TakePending() does that on the
    // next pass.
    if (!socket) return;
    platform::RecursiveMutexLock g(mutex_);
    add_.push_back(socket);
}

// Searches the table, then the pending list, then the rejected list, and stops at the first hit;
// the number logged (-1, -2, -3) names the list. Ids already in dropped_ are left for
// RemoveDropped() to skip.
void SocketHandler::Remove(TKSocket* socket) {
    if (!socket) return;
    platform::RecursiveMutexLock g(mutex_);
    for (auto it = sockets_.begin(); it != sockets_.end(); ++it) {
        if (it->second == socket) {
            LogError(socket, "Remove", -1, "Socket destructor called while still in use");
            sockets_.erase(it);
            return;
        }
    }
    if (auto it = std::find(add_.begin(), add_.end(), socket); it != add_.end()) {
        LogError(socket, "Remove", -2, "Socket destructor called while still in use");
        add_.erase(it);
        return;
    }
    if (auto it = std::find(rejected_.begin(), rejected_.end(), socket); it != rejected_.end()) {
        LogError(socket, "Remove", -3, "Socket destructor called while still in use");
        rejected_.erase(it);
    }
}

bool SocketHandler::HoldsSocket(TKSocket* socket) {
    if (!socket) return false;
    platform::RecursiveMutexLock g(mutex_);
    auto it = sockets_.find(socket->GetSocket());
    // Both descriptor and pointer must match, so another object now holding the same descriptor
    // number gives false.
    return it != sockets_.end() && it->second == socket;
}

bool SocketHandler::HoldsUniqueId(uint64_t id) {
    platform::RecursiveMutexLock g(mutex_);
    for (auto& [fd, s] : sockets_)
        if (s->UniqueId() == id) return true;
    return false;
}

std::size_t SocketHandler::SocketCount() {
    platform::RecursiveMutexLock g(mutex_);
    // Pending and rejected sockets are counted too, so TcpSocket::Open()'s limit check includes
    // sockets not yet in the table.
    return sockets_.size() + add_.size() + rejected_.size();
}

// OnDelete() runs at once, but the table entry stays until RemoveDropped() at the end of
// Dispatch(); CheckClose() skips ids already listed here.
void SocketHandler::DropSocket(TKSocket* socket) {
    socket->OnDelete();
    dropped_.push_back(socket->UniqueId());
}

void SocketHandler::TakePending() {
    while (!add_.empty()) {
        // Once the table holds MaxSockets() (1024) sockets, the rest stay queued in order for a
        // later pass.
        if (sockets_.size() >= MaxSockets()) {
            LogError(nullptr, "Select", static_cast<int>(sockets_.size()), "socket limit reached");
            return;
        }
        TKSocket* s = add_.front();
        add_.pop_front();
        int fd = s->GetSocket();
        if (fd < 0) {
            // A socket with no descriptor goes to rejected_, where Dispatch() calls its
            // OnDelete().
            LogError(s, "Add", -1, "Invalid socket");
            rejected_.push_back(s);
            continue;
        }
        auto it = sockets_.find(fd);
        if (it != sockets_.end()) {
            TKSocket* old = it->second;
            // The higher unique id wins. For example, if the table holds id 5 on fd 7 and id 9
            // arrives on fd 7, id 5 is dropped and id 9 takes the slot; if id 3 arrives instead,
            // it is rejected.
            if (s->UniqueId() > old->UniqueId()) {
                LogError(s, "Add", fd, "Replacing socket already in controlled queue (newer uid)");
                DropSocket(old);
                sockets_.erase(it);
            } else if (s->UniqueId() == old->UniqueId()) {
                LogError(s, "Add", fd, "Attempt to add socket already in controlled queue (same uid)");
                // Equal ids mean the same object was added twice, and the repeat add is ignored.
                if (s != old) rejected_.push_back(s);
                continue;
            } else {
                LogError(s, "Add", fd, "Attempt to add socket already in controlled queue (older uid)");
                rejected_.push_back(s);
                continue;
            }
        }
        // A socket already marked for closing is entered, dropped and closed at once. Its closed
        // descriptor then fails the descriptor test in Dispatch(), and RemoveDropped() erases the
        // entry by id.
        if (s->CloseAndDelete()) {
            LogError(s, "Add", fd, "Added socket with SetCloseAndDelete() true");
            sockets_[fd] = s;
            DropSocket(s);
            s->Close();
            continue;
        }
        // A check that ran while the socket was still queued may have cleared these flags, so they
        // are raised again when it joins.
        if (s->CallOnConnect()) checkCallOnConnect_ = true;
        if (s->TimeoutArmed()) checkTimeout_ = true;
        if (s->RetryClientConnect()) checkRetry_ = true;
        sockets_[fd] = s;
    }
}

int SocketHandler::Select(long seconds, long microseconds) {
    int count = Poll(seconds, microseconds);
    Dispatch();
    return count;
}

int SocketHandler::Poll(long seconds, long microseconds) {
    platform::RecursiveMutexLock g(mutex_);
    TakePending();

    pollSet_.clear();
    polled_.clear();
    for (auto& [fd, s] : sockets_) {
        short ev = 0;
        // During a connect only writability is watched, because the end of a non-blocking connect,
        // whether success or failure, shows up as POLLOUT.
        if (s->IsConnectingNow()) {
            ev = POLLOUT;
        } else {
            if (!s->ReadOff()) ev |= POLLIN;
            if (s->WantsWrite()) ev |= POLLOUT;
        }
        pollSet_.push_back(pollfd{fd, ev, 0});
        polled_.push_back(s);
    }
    // The wake entry is always last, and Dispatch() relies on that by stopping one entry short.
    pollSet_.push_back(pollfd{wakeFd_, POLLIN, 0});

    // For example, 1 s plus 500000 µs gives 1500 ms. Parts below a millisecond are dropped, so 0 s
    // plus 999 µs gives 0, a poll that returns at once.
    long ms = seconds * 1000 + microseconds / 1000;
    // Under a manual clock, time moves only when a test says so: wait in
    // short real slices so the caller re-reads the clock often.
    if (platform::clockIsManual()) ms = std::min(ms, 5L);
    // The lock is held through the wait, so Add() on another thread blocks until poll() returns;
    // Wake() takes no lock and can still end the wait.
    int n = ::poll(pollSet_.data(), pollSet_.size(), static_cast<int>(ms));
    if (n < 0) {
        if (errno != EINTR) LogError(nullptr, "SocketHandler::Select", errno, strerror(errno));
        TMTP_LOG("error on select(): %d %s", errno, strerror(errno));
        // Clearing the saved set leaves the following Dispatch() with only the checks to run.
        polledEvents_ = 0;
        pollSet_.clear();
        polled_.clear();
        return -1;
    }
    int count = n;
    // Drains the eventfd so the next poll blocks again, and keeps the wake out of the returned
    // count: two readable sockets plus a wake give n 3 and count 2.
    if (pollSet_.back().revents & POLLIN) {
        uint64_t v;
        ssize_t r = ::read(wakeFd_, &v, sizeof v);
        (void)r;
        --count;
    }
    polledEvents_ = n;
    return count;
}

void SocketHandler::Dispatch() {
    platform::RecursiveMutexLock g(mutex_);
    if (polledEvents_ > 0) {
        // The i + 1 bound skips the trailing wake entry; polled_ lines up with pollSet_ by index.
        for (std::size_t i = 0; i + 1 < pollSet_.size() && i < polled_.size(); ++i) {
            short re = pollSet_[i].revents;
            if (!re) continue;
            TKSocket* s = polled_[i];
            // A socket may have been replaced or closed by an earlier dispatch.
            auto it = sockets_.find(pollSet_[i].fd);
            // s is dereferenced only after the table still maps this descriptor to the same
            // pointer, so a socket destroyed by an earlier callback in this loop is never touched.
            if (it == sockets_.end() || it->second != s || s->GetSocket() != pollSet_[i].fd) continue;
            // The descriptor is already invalid, so the socket is dropped without Close().
            if (re & POLLNVAL) {
                LogError(s, "Select", pollSet_[i].fd, "Bad fd in fd_set (2)");
                DropSocket(s);
                continue;
            }
            if (s->IsConnectingNow()) {
                // Errors and hang-ups also go to OnWrite(), where TcpSocket reads SO_ERROR and
                // reports the failed connect.
                if (re & (POLLOUT | POLLERR | POLLHUP)) s->OnWrite();
                continue;
            }
            // Hang-up and error go to the read path, where in TcpSocket recv() returns 0 or fails
            // and the socket is marked lost.
            if (re & (POLLIN | POLLHUP | POLLERR)) s->OnRead();
            // OnRead() may have closed or lost the socket, so both are checked again before
            // writing.
            if ((re & POLLOUT) && s->GetSocket() >= 0 && !s->IsLost()) s->OnWrite();
        }
    }
    // Reset so that a Dispatch() without a new Poll() delivers no stale events.
    polledEvents_ = 0;
    pollSet_.clear();
    polled_.clear();
    if (checkCallOnConnect_) CheckCallOnConnect();
    if (checkTimeout_) {
        // Time-outs are scanned at most once per whole second, using the floored time. For
        // example, passes at 12.2 and 12.9 scan once with now 12.0, so an expiry can show up to
        // about a second late.
        long whole = static_cast<long>(std::floor(platform::clock().now()));
        if (whole != lastTimeoutCheck_) {
            CheckTimeouts(static_cast<double>(whole));
            lastTimeoutCheck_ = whole;
        }
    }
    if (checkRetry_) CheckRetry();
    if (checkClose_) CheckClose();
    // This runs after the checks, so CheckClose() still sees this pass's dropped ids.
    if (!dropped_.empty()) RemoveDropped();
    // Rejected sockets get OnDelete() and are forgotten; the handler never deletes them.
    while (!rejected_.empty()) {
        TKSocket* s = rejected_.front();
        rejected_.pop_front();
        s->OnDelete();
    }
}

namespace {
// Iterates a copy so callbacks may insert or erase entries. A socket is visited only while its
// descriptor still maps to the same pointer, so erased or replaced sockets are skipped, and
// entries inserted during the walk wait for the next call.
template <class F>
void visitHeld(std::map<int, TKSocket*>& table, F f) {
    std::vector<std::pair<int, TKSocket*>> snapshot(table.begin(), table.end());
    for (auto& [fd, s] : snapshot) {
        auto it = table.find(fd);
        if (it != table.end() && it->second == s) f(s);
    }
}
}  // namespace

void SocketHandler::CheckCallOnConnect() {
    // Each check clears its flag and raises it again for any socket that still needs work. Here
    // the flag stays set for one more pass, whose scan then clears it.
    checkCallOnConnect_ = false;
    visitHeld(sockets_, [&](TKSocket* s) {
        if (!s->CallOnConnect()) return;
        checkCallOnConnect_ = true;
        // Connected is set before the flush and the callback, so a SendBuf() made inside
        // OnConnect() no longer queues as "not connected".
        s->SetConnected(true);
        // Output queued by SendBuf() before the connection was up goes out before OnConnect()
        // runs.
        if (s->IsTcp() && s->QueuedOutput() > 0) s->WriteQueued();
        s->OnConnect();
        s->MarkCallOnConnect(false);
    });
}

void SocketHandler::CheckTimeouts(double now) {
    checkTimeout_ = false;
    visitHeld(sockets_, [&](TKSocket* s) {
        if (!s->TimeoutArmed()) return;
        checkTimeout_ = true;
        if (!s->TimeoutExpired(now)) return;
        // Disarming before the callback makes it fire once; the callback may arm a new time-out.
        s->ArmTimeout(0);
        // A TCP connect still in progress gets the connect-specific handler, which in TcpSocket
        // schedules a close and reports a failed connect.
        if (s->IsTcp() && s->IsConnectingNow())
            s->OnConnectTimedOut();
        else
            s->OnTimeout();
    });
}

void SocketHandler::CheckRetry() {
    checkRetry_ = false;
    visitHeld(sockets_, [&](TKSocket* s) {
        mutex_.assertHeld();  // run here, under this function's lock
        if (!s->IsTcp() || !s->RetryClientConnect()) return;
        checkRetry_ = true;
        s->MarkRetryClientConnect(false);
        uint64_t id = s->UniqueId();
        int oldFd = s->GetSocket();
        // Closing first makes Open() create a fresh descriptor, which may reuse the old number.
        s->Close();
        if (auto addr = s->GetClientRemoteAddress())
            s->Open(addr);
        else
            LogError(s, "RetryClientConnect", 0, "no address");
        // The entry under the old descriptor goes now; the socket re-enters
        // the table under its new descriptor at the next pass.
        sockets_.erase(oldFd);
        (void)id;
        // If Open() failed, the socket has no descriptor, so TakePending() moves it to rejected_
        // and Dispatch() calls its OnDelete().
        add_.push_back(s);
    });
}

void SocketHandler::CheckClose() {
    checkClose_ = false;
    visitHeld(sockets_, [&](TKSocket* s) {
        mutex_.assertHeld();  // run here, under this function's lock
        if (!s->CloseAndDelete()) return;
        // A socket already dropped in this pass is skipped so its OnDelete() does not run twice.
        if (std::find(dropped_.begin(), dropped_.end(), s->UniqueId()) != dropped_.end()) return;
        checkClose_ = true;
        // A lost TCP peer cannot receive a flush, so the socket is closed at once.
        if (s->IsTcp() && s->IsLost()) {
            if (s->GetSocket() >= 0) s->Close();
            DropSocket(s);
            return;
        }
        if (!s->IsTcp()) {
            s->Close();
            DropSocket(s);
            return;
        }
        // Graceful path, limited to 5 s after the close request: wait while output is queued
        // (POLLOUT drains it), then half-close, then close on a later pass. If data is still
        // queued at 5.2 s, it falls to the hard close below and the data is discarded.
        if (s->IsConnected() && s->FlushBeforeClose() && s->TimeSinceClose() < 5) {
            std::size_t queued = s->QueuedOutput();
            if (queued > 0) {
                LogError(s, "Closing", static_cast<int>(queued), "Sending all data before closing");
            } else if (!s->WriteShut()) {
                s->ShutdownWrite();
            } else {
                s->Close();
                DropSocket(s);
            }
            return;
        }
        // The hard close logs how many queued bytes are lost.
        if (s->IsConnected() && s->QueuedOutput() > 0)
            LogError(s, "Closing", static_cast<int>(s->QueuedOutput()), "Closing socket while data still left to send");
        if (s->GetSocket() >= 0) s->Close();
        DropSocket(s);
    });
}

void SocketHandler::RemoveDropped() {
    // Erasure goes by unique id because the socket's descriptor may already be -1 or reused; an id
    // no longer in the table, for instance one removed by a destructor, is skipped.
    for (uint64_t id : dropped_) {
        for (auto it = sockets_.begin(); it != sockets_.end(); ++it) {
            if (it->second->UniqueId() == id) {
                sockets_.erase(it);
                break;
            }
        }
    }
    dropped_.clear();
}
