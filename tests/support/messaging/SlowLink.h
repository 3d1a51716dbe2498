// For tests of a slow link to the messaging service (TmtpPeer::trickle):
// whether the process's messaging client has read what the peer trickled.
#pragma once

#include "protocol-stack/Sockets/CTkSocket.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/tksdk/TokaloClient.h"

namespace testsupport {

// True when the last bytes the process's messaging client received on its
// connection came at clock time `t`: after moving the clock to `t` and
// trickling more bytes, they have been read once this holds.
inline bool messagingClientReadAt(double t) {
    TokaloClient* client = TokaloClient::Instance();
    TmtpChannelPtr channel = client ? client->Channel() : nullptr;
    if (!channel) return false;
    platform::RecursiveMutexLock g(channel->lock);
    return channel->socket && channel->socket->LastReceiveTime() == t;
}

}  // namespace testsupport
