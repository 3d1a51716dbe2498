// Stand-in for the usage-analytics service client: it records what the
// application reports (start with the application key, the version, page
// views begun and ended by screen name) so tests can read it. Nothing leaves
// the process. It keeps the start and the version (the latest of each) and
// the latest kKeptPageViews page-view records only, so a long-running
// application does not grow it.
//
// Thread-safe: the application may report from any thread.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/ThreadSafety.h"

namespace platform {

class UsageAnalytics {
public:
    struct Call {
        std::string operation;  // "start", "appVersion", "beginPage", "endPage"
        std::string value;      // the key, version or page name
        int policy = 0;
        std::string channel;
        bool operator==(const Call&) const = default;
    };

    static UsageAnalytics& shared();

    void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId);
    void setAppVersion(const std::string& version);
    void beginLogPageView(const std::string& pageName);
    void endLogPageView(const std::string& pageName);

    static constexpr std::size_t kKeptPageViews = 256;

    // The start and the version, then the page views kept, oldest first.
    std::vector<Call> calls() const;
    // Page views only, as "begin:Name" / "end:Name".
    std::vector<std::string> pageViews() const;
    void reset();

private:
    void setting(Call call) EXCLUDES(mutex_);
    void pageView(Call call) EXCLUDES(mutex_);

    mutable Mutex mutex_;
    std::vector<Call> settings_ GUARDED_BY(mutex_);
    std::deque<Call> pages_ GUARDED_BY(mutex_);
};

}  // namespace platform
