// The one object through which the call screens use call signalling: it
// turns each screen request into one signalling request with the messaging
// identity the kit keeps (TKVoipIdentity) and the media bridge's local port,
// wraps the screen's two receivers into a listener, and keeps the screen from
// locking while a call is set up or held (the idle timer is off from a start
// or accept until the next end).
//
// A request with a missing input sends nothing; a start without the callee
// or the messaging user reports kSendFailed ("nothing sent") to its error
// receiver on the caller's thread, the others call no receiver. The
// receivers run on the signalling worker thread, never on the caller's: a
// receiver that touches a screen moves to the main loop itself. An accept and
// an end report through the error receiver with the reply's status, 200
// included. Before a receiver runs, the media bridge's local port is the one
// the request's socket was bound to.
//
// Thread contract: any thread; the idle timer changes on the main loop.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class TKVoipManager {
public:
    using DataReceiver = std::function<void(const std::string& data, std::size_t length)>;
    using ErrorReceiver = std::function<void(int code, const std::string& text)>;

    static TKVoipManager& sharedVoipManager();

    std::string currentAppKey() const;
    std::string connectToken() const;
    std::string currentUserId() const;

    void startVoipWith(const std::string& targetId, DataReceiver data, ErrorReceiver error);
    void acceptVoipWith(const std::string& callerId, const std::string& sessionId, const std::string& remoteIP,
                        int remotePort, int remoteControlPort, DataReceiver data, ErrorReceiver error);
    void endVoipWith(const std::string& userId, const std::string& sessionId, DataReceiver data, ErrorReceiver error);

private:
    TKVoipManager() = default;
};
