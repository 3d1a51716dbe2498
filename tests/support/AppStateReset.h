// The shared application layer's and the chat kit's part of the one reset
// point (PlatformFixture.h): included by every fixture that reaches them, it
// is registered once per program. The messaging session goes first (it
// holds the kit's call-backs), then the kit, the server client, the
// signed-in session, the routes and the shared URL cache.
#pragma once

#include "common/MessagingSession.h"
#include "common/Router.h"
#include "common/SignedInSession.h"
#include "common/ZorvoAPIClient.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "platform/URLLoading.h"
#include "support/PlatformFixture.h"

namespace testsupport {

inline const ProcessReset appStateReset(ProcessReset::Order::App, [] {
    MessagingSession::resetShared();
    TKIM::resetForTesting();
    TKKitDataCenter::resetForTesting();
    ZorvoAPIClient::sharedClient()->reset();
    SignedInSession::resetShared();
    Router::shared().clear();
    platform::URLCache::setSharedURLCache(nullptr);
});

}  // namespace testsupport
