#include "messaging/kit/TKVoipIdentity.h"

TKVoipIdentity& TKVoipIdentity::shared() {
    static TKVoipIdentity identity;
    return identity;
}

std::string TKVoipIdentity::currentAppKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

void TKVoipIdentity::setCurrentAppKey(const std::string& appKey) {
    std::lock_guard lock(mutex_);
    appKey_ = appKey;
}

std::string TKVoipIdentity::connectToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

void TKVoipIdentity::setConnectToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    token_ = token;
}

std::string TKVoipIdentity::currentUserId() const {
    std::lock_guard lock(mutex_);
    return userId_;
}

void TKVoipIdentity::setCurrentUserId(const std::string& userId) {
    std::lock_guard lock(mutex_);
    userId_ = userId;
}

void TKVoipIdentity::reset() {
    std::lock_guard lock(mutex_);
    appKey_.clear();
    token_.clear();
    userId_.clear();
}
