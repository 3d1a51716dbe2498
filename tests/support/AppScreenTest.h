// The fixture of screen tests that talk to the application server: the
// screen driver's fixture, a real application-server peer on 127.0.0.1 that
// the one server client is pointed at and emptied for, a fresh application
// delegate, no shared URL cache, an image picker on a device with every
// source; the reply shapes of the server, a window to show a screen in, and
// waits for requests and replies on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "support/AppServerPeer.h"
#include "support/ScreenDriver.h"

namespace platform {
class ViewController;
}

namespace testsupport {

// A success reply ("00", "操作成功"), with "RESULT" when one is given.
platform::Json ok(platform::Json result = nullptr);
// A refusal with its code ("01" when not given) and message.
platform::Json refused(const std::string& code, const std::string& message);
platform::Json refused(const std::string& message);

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

    // A test that looks at an in-flight state (the overlay right after a
    // tap, a pull's spinner) says so: from holdReplies() every reply of the
    // server waits until releaseReplies(), so what it sees never depends on
    // whether the server's thread answered first.
    void holdReplies() { peer_.holdReplies(true); }
    void releaseReplies() { peer_.holdReplies(false); }

    // Makes `screen` the root of a new key window that is also the signed-in
    // session's window (screens replace the root there).
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> screen) {
        showRoot(screen);
        return screen;
    }
    void showRoot(std::shared_ptr<platform::ViewController> screen);

    AppServerPeer peer_;
    std::shared_ptr<platform::Window> window_;
};

}  // namespace testsupport
