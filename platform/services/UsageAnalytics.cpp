/*
 * Records analytics reports in two stores under one mutex. Settings are kept by operation, so a
 * new report replaces the one with the same operation. Page views go into a deque that drops its
 * oldest entry once full. The public reporting methods only build a Call and pass it to one of the
 * two stores, and calls() returns the settings first and the page views after.
 */
#include "platform/services/UsageAnalytics.h"

namespace platform {

UsageAnalytics& UsageAnalytics::shared() {
    static UsageAnalytics instance;
    return instance;
}

void UsageAnalytics::setting(Call call) {
    MutexLock lock(mutex_);
    // A replacement happens in place, so a setting keeps the position of its first report in
    // calls() however often it is reported again.
    for (auto& kept : settings_)
        if (kept.operation == call.operation) {
            kept = std::move(call);
            return;
        }
    settings_.push_back(std::move(call));
}

void UsageAnalytics::pageView(Call call) {
    MutexLock lock(mutex_);
    // The oldest entry is dropped before the new one is added, so the deque never holds more than
    // kKeptPageViews: with 256 kept, the 257th view pushes out the first.
    if (pages_.size() >= kKeptPageViews) pages_.pop_front();
    pages_.push_back(std::move(call));
}

void UsageAnalytics::startWithAppkey(const std::string& key, int policy, const std::string& channel) {
    setting({"start", key, policy, channel});
}

void UsageAnalytics::setAppVersion(const std::string& version) {
    setting({"appVersion", version, 0, {}});
}

void UsageAnalytics::beginLogPageView(const std::string& page) {
    pageView({"beginPage", page, 0, {}});
}

void UsageAnalytics::endLogPageView(const std::string& page) {
    pageView({"endPage", page, 0, {}});
}

std::vector<UsageAnalytics::Call> UsageAnalytics::calls() const {
    MutexLock lock(mutex_);
    std::vector<Call> out = settings_;
    out.insert(out.end(), pages_.begin(), pages_.end());
    return out;
}

std::vector<std::string> UsageAnalytics::pageViews() const {
    MutexLock lock(mutex_);
    std::vector<std::string> out;
    for (auto& c : pages_) out.push_back((c.operation == "beginPage" ? "begin:" : "end:") + c.value);
    return out;
}

void UsageAnalytics::reset() {
    MutexLock lock(mutex_);
    settings_.clear();
    pages_.clear();
}

}  // namespace platform
