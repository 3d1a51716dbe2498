// Call signalling with the voice server and the relay. The first call
// set-up of the process looks the voice server up through the messaging
// service's navigation endpoint (HTTP POST, XML answer); then each request
// is one UDP datagram each way:
//
//   call    local port   -> voice server  "call", appKey, userId, targetId
//                                          200: session id, relay address, relay port
//   (then)  local port   -> relay         appKey, userId, session id
//   accept  local port   -> relay         appKey, caller's id, session id
//   end     port + 10    -> relay address : voice-server port
//                                          "end", session id, relay port text
//
// A request whose reply has not come goes out again, byte for byte, about
// once a second of the process clock until the reply comes or its 30 s end,
// so one lost datagram (the request or its reply) costs a second; the first
// reply ends the wait, and a repeated one is never read as another's (the
// peers answer a repeat as they answered the first).
//
// Each request runs on a worker thread of its own and reports through an
// IVoipCallback: a set-up with OnData("session|relay address|relay port|
// voice-server port") or OnError(code, text); an accept or an end always with
// OnError(status, "status code"), 200 included. Codes: -1 lookup failed,
// -2 no socket, -3 bind failed, -4 nothing sent, -5 no (usable) reply within
// 30 s on the process clock, -6 the worker thread could not start (reported
// on the caller's thread); a refusal gives the reply's status.
//
// A reply is taken only from the address and port its request went to (the
// voice server, the relay); a datagram from anywhere else on the request's
// socket is skipped, so nobody else can answer for them. Nor is a datagram
// from there that is no reply: a status reply is exactly its 4 bytes, and
// the voice a relay forwards to the call's port as soon as it pairs the
// call may arrive before the accept's status.
//
// The signalling socket of a request is closed once its reply is read (before
// OnData or OnError), so the media transport is the only socket on the call's
// local port afterwards. An "end" that arrives while an accept still waits
// ends that wait (the accept reports -5); each socket is closed once, by the
// thread that opened it. A local port of 0 binds a port of the system's
// choice, which localPort() then reports for the media transport. A port
// another socket holds is refused (-3), never shared, so no other socket
// can take a request's reply.
//
// The call's port and its port + 10, from which "end" leaves, are one pair:
// the set-up and the accept bind both (for port 0 the system's choice, and
// another pair when the port 10 above is taken; a given port fails with -3
// when either is taken), and the + 10 socket stays bound until the call's
// "end" goes out from it, so that no other socket takes it meanwhile.
//
// Every running request can be named (Running()) and cancelled
// (CancelAll(): a wait for a reply ends at once, and one the request has
// still to start ends as it starts; each reports -5), so that a shut-down or
// a test's tear-down that has waited long enough (WaitIdleFor) ends them
// instead of waiting for the 30 s of a clock that may not move any more.
//
// Thread contract: every operation from any thread; the state of the one
// call is kept under a lock (each member GUARDED_BY it). Callbacks run on
// the worker threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ThreadSafety.h"

class IVoipCallback {
public:
    virtual ~IVoipCallback() = default;
    virtual int OnData(const char* data, std::size_t length) = 0;
    virtual void OnError(int code, const char* text) = 0;
};

namespace voip {

enum SignalError {
    kLookupFailed = -1,
    kSocketFailed = -2,
    kBindFailed = -3,
    kSendFailed = -4,
    kReceiveFailed = -5,
    kThreadFailed = -6,
};

class Socket;

class VoipSignal {
public:
    static VoipSignal& shared();

    // The navigation endpoint of the voice-server lookup ("http://host:port/navi.xml").
    void SetNavUrl(const std::string& url);

    void StartCall(const std::string& appKey, const std::string& token, const std::string& userId,
                   const std::string& targetId, int localPort, std::shared_ptr<IVoipCallback> callback);
    void AcceptCall(const std::string& appKey, const std::string& sessionId, const std::string& targetId,
                    const std::string& remoteIP, int remotePort, int localPort, int remoteControlPort,
                    std::shared_ptr<IVoipCallback> callback);
    void EndCall(const std::string& appKey, const std::string& sessionId, const std::string& targetId,
                 std::shared_ptr<IVoipCallback> callback);

    // The local port of the current call (the bound one for port 0).
    int localPort() const;
    // Waits until no worker runs (tests and shut-down).
    void WaitIdle();
    // The same for at most `seconds` of real time: true when no worker runs.
    bool WaitIdleFor(double seconds);
    // What each running worker does, one line each ("call alice to bob:
    // waiting for the voice server's reply from 127.0.0.1:4000").
    std::vector<std::string> Running() const;
    // Ends every running request: waits for a reply end now, waits still to
    // come end as they begin; each reports -5.
    void CancelAll();

    // Test tooling: forgets the voice server found; makes the next worker
    // thread fail to start; has the next set-up or accept with port 0 take
    // `port` as the system's first choice.
    void ResetForTesting();
    void FailNextThreadForTesting();
    void OfferPortForTesting(int port);

private:
    VoipSignal() = default;
    struct CallParams;
    struct ControlParams;
    // A running worker: what it does and the socket it waits on.
    struct Job {
        std::string what;
        std::shared_ptr<Socket> socket;
        bool cancelled = false;
    };
    void CallThread(CallParams p, std::uint64_t job) EXCLUDES(mutex_);
    void ControlThread(ControlParams p, std::uint64_t job) EXCLUDES(mutex_);
    bool Lookup(const std::string& appKey, const std::string& token) EXCLUDES(mutex_);
    bool Spawn(const std::string& what, std::function<void(std::uint64_t job)> work,
               const std::shared_ptr<IVoipCallback>& callback) EXCLUDES(mutex_);
    // The job waits on `socket` for `what` (cancelled at once after CancelAll).
    void Track(std::uint64_t job, const std::shared_ptr<Socket>& socket, const std::string& what) EXCLUDES(mutex_);
    // The socket is no longer the call's nor the job's (before it closes).
    void ClearOpen(std::uint64_t job, const std::shared_ptr<Socket>& socket) EXCLUDES(mutex_);
    int TakeOfferedPort() EXCLUDES(mutex_);

    mutable platform::Mutex mutex_;
    std::condition_variable idle_;
    std::uint64_t nextJob_ GUARDED_BY(mutex_) = 0;
    std::map<std::uint64_t, Job> jobs_ GUARDED_BY(mutex_);  // the running workers
    bool failNextThread_ GUARDED_BY(mutex_) = false;
    int offeredPort_ GUARDED_BY(mutex_) = 0;
    std::string navUrl_ GUARDED_BY(mutex_);
    // The call's signalling state.
    int localPort_ GUARDED_BY(mutex_) = 0;
    int voiceServerPort_ GUARDED_BY(mutex_) = 0;
    int relayPort_ GUARDED_BY(mutex_) = 0;
    std::string relayAddress_ GUARDED_BY(mutex_);
    std::string voiceServerAddress_ GUARDED_BY(mutex_);     // empty: no lookup has succeeded
    std::shared_ptr<Socket> open_ GUARDED_BY(mutex_);       // the request waiting on the call's local port
    std::shared_ptr<Socket> endSocket_ GUARDED_BY(mutex_);  // the call's port + 10, held for its "end"
};

}  // namespace voip
