// The messaging service of a test of the application's messaging (the chat
// kit and the screens above it): the TMTP peer reached through the
// navigation peer on 127.0.0.1, serving messages, with the token "tok-p"
// signing in "P1"; start() also starts the object API's client in the
// test's home against them and readies the chat kit (app key "key1"),
// stop() undoes all of it.
//
// Thread contract: start() and stop() on the test's thread; the peers run
// their own threads.
#pragma once

#include <optional>
#include <string>

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "platform/AppHome.h"
#include "support/IMClientFixture.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

namespace testsupport {

class KitMessagingPeers {
public:
    // False when a peer did not start.
    bool start() {
        imtest::stopClient();
        if (!tmtp.start() || !navi.start()) return false;
        navi.setServers("127.0.0.1:" + std::to_string(tmtp.port()), "127.0.0.1:1");
        tmtp.serveMessages(true);
        tmtp.setUserForToken("tok-p", "P1");
        imtest::startClient(platform::AppHome::documents(), navi.settingFile());
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        TKIM::initWithAppKey("key1", std::nullopt);
        return true;
    }

    void stop() {
        imtest::stopClient();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        tmtp.stop();
        navi.stop();
    }

    TmtpPeer tmtp;
    NaviPeer navi;
};

}  // namespace testsupport
