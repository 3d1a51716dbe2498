// The chat kit's test fixtures: KitTest (support/KitTest.h, which the
// application's chat screen tests share), and recording stand-ins for the
// application's providers and receive delegate.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "support/KitTest.h"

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

}  // namespace kittest
