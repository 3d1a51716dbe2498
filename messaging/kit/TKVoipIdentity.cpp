/*
 * Holds the application key, login token and user id as one process-wide instance. Every getter
 * and setter takes the same mutex, so a reader on any thread sees either the old string or the new
 * one in whole. Getters return copies made under the lock.
 */
#include "messaging/kit/TKVoipIdentity.h"

TKVoipIdentity& TKVoipIdentity::shared() {
    static TKVoipIdentity identity;
    return identity;
}

std::string TKVoipIdentity::currentAppKey() const {
    platform::MutexLock lock(mutex_);
    return appKey_;
}

void TKVoipIdentity::setCurrentAppKey(const std::string& appKey) {
    platform::MutexLock lock(mutex_);
    appKey_ = appKey;
}

std::string TKVoipIdentity::connectToken() const {
    platform::MutexLock lock(mutex_);
    return token_;
}

void TKVoipIdentity::setConnectToken(const std::string& token) {
    platform::MutexLock lock(mutex_);
    token_ = token;
}

std::string TKVoipIdentity::currentUserId() const {
    platform::MutexLock lock(mutex_);
    return userId_;
}

void TKVoipIdentity::setCurrentUserId(const std::string& userId) {
    platform::MutexLock lock(mutex_);
    userId_ = userId;
}

// All three are cleared under a single lock, so no reader sees a partly cleared identity.
void TKVoipIdentity::reset() {
    platform::MutexLock lock(mutex_);
    appKey_.clear();
    token_.clear();
    userId_.clear();
}
