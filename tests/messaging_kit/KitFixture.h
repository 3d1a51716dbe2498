// The chat kit's test fixtures.
//
// KitTest: the object API started in a fresh home against the navigation,
// TMTP and storage peers (imtest::IMClientTest: tokens "tok-a" alice and
// "tok-b" bob), the kit facade initialised on top of it, and a clean kit and
// user-interface state. Recording stand-ins for the application's providers
// and receive delegate.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/IMClientFixture.h"
#include "support/ScreenDriver.h"

namespace kittest {

using testsupport::eventually;

// The application's providers: users and groups from fixed tables,
// answered before returning.
class Provider : public TKIMUserInfoFetcherDelegagte,
                 public TKIMGroupInfoFetcherDelegate,
                 public TKIMFriendsFetcherDelegate {
public:
    std::map<std::string, std::string> users;   // id -> name
    std::map<std::string, std::string> groups;  // id -> name

    void getUserInfoWithUserId(const std::string& userId, UserCompletion completion) override {
        auto it = users.find(userId);
        completion(it == users.end() ? nullptr : TKUserInfo::initWithUserId(userId, it->second, "http://p/" + userId));
    }
    void getGroupInfoWithGroupId(const std::string& groupId, GroupCompletion c) override {
        auto it = groups.find(groupId);
        c(it == groups.end() ? nullptr : TKGroup::initWithGroupId(groupId, it->second, ""));
    }
    std::vector<std::shared_ptr<TKUserInfo>> getFriends() override {
        std::vector<std::shared_ptr<TKUserInfo>> out;
        for (auto& [id, name] : users) out.push_back(TKUserInfo::initWithUserId(id, name, ""));
        return out;
    }
};

class ReceiveRecorder : public TKIMReceiveMessageDelegate {
public:
    void didReceivedMessage(std::shared_ptr<TKMessage> message, std::int32_t left) override {
        std::lock_guard g(m);
        lefts.push_back(left);
    }
    std::vector<std::int32_t> read() {
        std::lock_guard g(m);
        return lefts;
    }
    std::mutex m;
    std::vector<std::int32_t> lefts;
};

class KitTest : public imtest::IMClientTest {
protected:
    void SetUp() override {
        IMClientTest::SetUp();
        testsupport::resetUiState();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        TKIM::initWithAppKey("key1", std::string("\x01\xab", 2));
    }
    void TearDown() override {
        window_.reset();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        testsupport::resetUiState();
        IMClientTest::TearDown();
    }
    // A shown key window whose root is `screen` inside a navigation stack.
    std::shared_ptr<platform::NavigationController> show(std::shared_ptr<platform::ViewController> screen) {
        window_ = std::make_shared<platform::Window>();
        window_->makeKeyAndVisible();
        auto nav = std::make_shared<platform::NavigationController>(std::move(screen));
        window_->setRootViewController(nav);
        ui.settle();
        return nav;
    }

    testsupport::ScreenDriver ui;
    std::shared_ptr<platform::Window> window_;
};

}  // namespace kittest
