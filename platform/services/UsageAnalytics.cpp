#include "platform/services/UsageAnalytics.h"

namespace platform {

UsageAnalytics& UsageAnalytics::shared() {
    static UsageAnalytics instance;
    return instance;
}

void UsageAnalytics::startWithAppkey(const std::string& key, int policy, const std::string& channel) {
    std::lock_guard lock(mutex_);
    calls_.push_back({"start", key, policy, channel});
}

void UsageAnalytics::setAppVersion(const std::string& version) {
    std::lock_guard lock(mutex_);
    calls_.push_back({"appVersion", version, 0, {}});
}

void UsageAnalytics::beginLogPageView(const std::string& page) {
    std::lock_guard lock(mutex_);
    calls_.push_back({"beginPage", page, 0, {}});
}

void UsageAnalytics::endLogPageView(const std::string& page) {
    std::lock_guard lock(mutex_);
    calls_.push_back({"endPage", page, 0, {}});
}

std::vector<UsageAnalytics::Call> UsageAnalytics::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> UsageAnalytics::pageViews() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& c : calls_) {
        if (c.operation == "beginPage") out.push_back("begin:" + c.value);
        if (c.operation == "endPage") out.push_back("end:" + c.value);
    }
    return out;
}

void UsageAnalytics::reset() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace platform
