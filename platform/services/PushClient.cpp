/*
 * Records each request the application makes as a Call, in order, alongside the alias, tags and
 * token it leaves behind, and passes test-delivered answers to the delegate registered last. The
 * delegate is held weakly, so answers are dropped once it is gone or after reset().
 */
#include "platform/services/PushClient.h"
#include "platform/Json.h"

namespace platform {

PushClient& PushClient::shared() {
    static PushClient instance;
    return instance;
}

void PushClient::registerWithDelegate(std::weak_ptr<PushClientDelegate> delegate) {
    MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
    calls_.push_back({"register", {}});
}

void PushClient::bindDeviceToken(const std::string& token) {
    MutexLock lock(mutex_);
    token_ = token;
    calls_.push_back({"bindToken", token});
}

void PushClient::setAlias(const std::string& alias) {
    MutexLock lock(mutex_);
    alias_ = alias;
    calls_.push_back({"setAlias", alias});
}

void PushClient::subscribeTag(const std::string& tag) {
    MutexLock lock(mutex_);
    // Tags form a set, so subscribing twice leaves one tag while calls_ shows both requests.
    tags_.insert(tag);
    calls_.push_back({"subscribeTag", tag});
}

void PushClient::unsubscribeTag(const std::string& tag) {
    MutexLock lock(mutex_);
    tags_.erase(tag);
    calls_.push_back({"unsubscribeTag", tag});
}

void PushClient::reportOpened(const std::string& id) {
    MutexLock lock(mutex_);
    calls_.push_back({"reportOpened", id});
}

std::vector<PushClient::Call> PushClient::calls() const {
    MutexLock lock(mutex_);
    return calls_;
}

std::string PushClient::alias() const {
    MutexLock lock(mutex_);
    return alias_;
}

std::set<std::string> PushClient::tags() const {
    MutexLock lock(mutex_);
    return tags_;
}

std::string PushClient::deviceToken() const {
    MutexLock lock(mutex_);
    return token_;
}

void PushClient::deliverSuccess(const std::string& operation, const Json& data) {
    std::shared_ptr<PushClientDelegate> d;
    {
        MutexLock lock(mutex_);
        // The delegate is locked into a shared pointer under the mutex and called after unlocking,
        // so it may call back into the client and stays alive during the call.
        d = delegate_.lock();
    }
    if (d) d->pushRequestSucceeded(operation, data);
}

void PushClient::deliverFailure(const std::string& operation, const std::string& error) {
    deliverFailure(operation, error, Json::object());
}

void PushClient::deliverFailure(const std::string& operation, const std::string& error, const Json& data) {
    std::shared_ptr<PushClientDelegate> d;
    {
        MutexLock lock(mutex_);
        d = delegate_.lock();
    }
    if (d) d->pushRequestFailed(operation, error, data);
}

// Clears the delegate too, so deliveries made before the next registerWithDelegate reach no one.
void PushClient::reset() {
    MutexLock lock(mutex_);
    delegate_.reset();
    calls_.clear();
    alias_.clear();
    token_.clear();
    tags_.clear();
}

}  // namespace platform
