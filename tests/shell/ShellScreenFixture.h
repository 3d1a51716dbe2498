// The fixture of the shell's screen tests: the screen driver's fixture, a
// real application server on 127.0.0.1 that the shared server client talks
// to, a fresh application delegate, and helpers to wait for requests and
// replies on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Json.h"
#include "platform/URLLoading.h"
#include "shell/AppDelegate.h"
#include "shell/ServerConfig.h"
#include "shell/ZorvoAPIClient.h"
#include "support/AppServerPeer.h"
#include "support/ScreenDriver.h"

namespace shelltest {

inline platform::Json ok(platform::Json result = platform::Json::object()) {
    return platform::Json{{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", result}};
}
inline platform::Json refused(const std::string& code, const std::string& message) {
    return platform::Json{{"RETURN_CODE", code}, {"RETURN_MSG", message}};
}
// A login reply for parent "P1" with one child.
inline platform::Json loginReply() {
    return ok(platform::Json::parse(R"({"userType": "P",
        "parent": {"parentCode": "P1", "parentName": "王芳", "mobilePhone": "13800000000"},
        "students": [{"stuCode": "S1", "stuName": "小明"}]})"));
}

class ShellScreenTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(peer_.start());
        setServerBaseURL(peer_.baseURL());
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
        platform::URLCache::setSharedURLCache(nullptr);
    }
    void TearDown() override {
        ZorvoAPIClient::sharedClient()->reset();
        AppDelegate::resetShared();
        platform::URLCache::setSharedURLCache(nullptr);
        window_.reset();
        peer_.stop();
        setServerBaseURL("");
        ScreenTest::TearDown();
    }

    // The JSON texts of the requests of one type, in arrival order.
    std::vector<std::string> packets(const std::string& requestType) const {
        std::vector<std::string> out;
        for (auto& r : peer_.requests())
            if (r.requestType == requestType) out.push_back(r.packet);
        return out;
    }
    // Runs the main loop until `done` holds, then lays the window out.
    bool until(const std::function<bool()>& done) {
        bool ok = runUntil(done);
        ui.run();
        return ok;
    }
    // Runs the main loop until at least `count` requests of `requestType`
    // have reached the server and the shared client has finished the one
    // under `key` (its blocks then run in the same turn).
    bool replied(const std::string& requestType, const std::string& key, std::size_t count = 1) {
        return until([&] {
            return packets(requestType).size() >= count &&
                   ZorvoAPIClient::sharedClient()->isFinishedHttpRequestsWithHttpFormat(key);
        });
    }

    // Waits for the alert of a web page that could not load: no title, the
    // error's text, the single button "OK", and no overlay left up.
    void expectLoadFailureAlert(const std::string& message) {
        ASSERT_TRUE(until([&] { return ui.alert() != nullptr; }));
        auto alert = std::dynamic_pointer_cast<platform::AlertView>(ui.alert());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "");
        EXPECT_EQ(alert->message, message);
        EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"OK"});
        EXPECT_EQ(ui.hudText(), "");
    }

    // Makes `screen` the root of a new key window that is also the
    // application delegate's window (screens replace the root there).
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> screen) {
        window_ = makeWindow();
        AppDelegate::shared()->window = window_;
        window_->setRootViewController(screen);
        ui.run();
        return screen;
    }

    testsupport::AppServerPeer peer_;
    std::shared_ptr<platform::Window> window_;
};

}  // namespace shelltest
