// The shared application layer's and the chat kit's part of the one reset
// point (PlatformFixture.h): included by every fixture that reaches them, it
// is registered once per program. The background queue is drained first
// (the server client's sending steps run there; a bounded wait), then the messaging
// session (it holds the kit's call-backs), the kit, the server client, the
// signed-in session, the routes and the shared URL cache.
#pragma once

#include "common/MessagingSession.h"
#include "common/Router.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "platform/URLLoading.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"

namespace testsupport {

inline const ProcessReset appStateReset(ProcessReset::Order::App, [] {
    // A request a test left on its way to the server client (its sending
    // step runs in the background) reaches it now, and is cancelled below,
    // instead of joining the next test's identical request.
    drainBackgroundWork();
    MessagingSession::resetShared();
    TKIM::resetForTesting();
    TKKitDataCenter::resetForTesting();
    ZorvoAPIClient::sharedClient()->reset();
    SignedInSession::resetShared();
    Router::shared().clear();
    platform::URLCache::setSharedURLCache(nullptr);
});

}  // namespace testsupport
