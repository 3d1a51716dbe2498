// Stand-in for the push-notification service client: it records what the
// application asks (registration with its delegate, the device token, the
// alias, tag subscriptions one at a time, opened-notification reports) and
// lets a test deliver the service's answers to the delegate, as the real
// client does from its own thread.
//
// Thread-safe: calls and deliveries may come from any thread; delegate
// callbacks run on the delivering thread.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/JsonFwd.h"
#include "platform/ThreadSafety.h"

namespace platform {

class PushClientDelegate {
public:
    virtual ~PushClientDelegate() = default;
    virtual void pushRequestSucceeded(const std::string& operation, const Json& data) {}
    virtual void pushRequestFailed(const std::string& operation, const std::string& error, const Json& data) {}
};

class PushClient {
public:
    struct Call {
        std::string operation;  // "register", "bindToken", "setAlias", "subscribeTag", "unsubscribeTag", "reportOpened"
        std::string value;
        bool operator==(const Call&) const = default;
    };

    static PushClient& shared();

    void registerWithDelegate(std::weak_ptr<PushClientDelegate> delegate);
    void bindDeviceToken(const std::string& token);
    void setAlias(const std::string& alias);
    void subscribeTag(const std::string& tag);
    void unsubscribeTag(const std::string& tag);
    void reportOpened(const std::string& messageId);

    std::vector<Call> calls() const;
    std::string alias() const;
    std::set<std::string> tags() const;
    std::string deviceToken() const;

    // The service's answers, delivered to the registered delegate.
    void deliverSuccess(const std::string& operation, const Json& data);
    void deliverFailure(const std::string& operation, const std::string& error, const Json& data);
    // The same with an empty object as its data.
    void deliverFailure(const std::string& operation, const std::string& error);

    void reset();

private:
    mutable Mutex mutex_;
    std::weak_ptr<PushClientDelegate> delegate_ GUARDED_BY(mutex_);
    std::vector<Call> calls_ GUARDED_BY(mutex_);
    std::string alias_ GUARDED_BY(mutex_);
    std::string token_ GUARDED_BY(mutex_);
    std::set<std::string> tags_ GUARDED_BY(mutex_);
};

}  // namespace platform
