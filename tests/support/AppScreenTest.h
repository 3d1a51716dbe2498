// The fixture of screen tests that talk to the application server: the
// screen driver's fixture, a real application-server peer on 127.0.0.1 that
// the one server client is pointed at and emptied for, a fresh application
// delegate, no shared URL cache, an image picker on a device with every
// source; and waits for requests and replies on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/AppServerPeer.h"
#include "support/ScreenDriver.h"

namespace testsupport {

class AppScreenTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The JSON texts of the requests of one type, in arrival order.
    std::vector<std::string> packets(const std::string& requestType) const;
    // Runs the main loop until at least `count` requests of `requestType`
    // have reached the server and the server client has finished the one
    // under `key` (its blocks then ran), then lays the window out.
    bool replied(const std::string& requestType, const std::string& key, std::size_t count = 1);
    // Runs the main loop until `done` holds, then lays the window out.
    bool until(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);
    // Waits for the alert of a web page that could not load: no title, the
    // error's text, the single button "OK", and no overlay left up.
    void expectLoadFailureAlert(const std::string& message);

    AppServerPeer peer_;
};

}  // namespace testsupport
