#include "messaging/kit/TKIM.h"

#include "protocol-stack/tksdk/CStorage.h"

std::shared_ptr<TKIM> TKIM::sharedTKIM() {
    static std::shared_ptr<TKIM> instance = std::make_shared<TKIM>();
    return instance;
}

void TKIM::initWithAppKey(const std::string& appKey, const std::optional<std::string>& deviceToken) {
    auto kit = sharedTKIM();
    std::lock_guard lock(kit->mutex_);
    kit->appKey_ = appKey;
    kit->deviceToken_ = deviceToken;
    kit->initialized_ = true;
}

void TKIM::setDeviceToken(const std::string& deviceToken) {
    std::lock_guard lock(mutex_);
    deviceToken_ = deviceToken;
}

std::int64_t TKIM::getTotalUnreadCount() {
    auto& store = CStorage::GetInstance();
    if (!store.IsOpen()) return 0;
    return store.GetTotalUnreadCount();
}

std::string TKIM::appKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

std::optional<std::string> TKIM::deviceToken() const {
    std::lock_guard lock(mutex_);
    return deviceToken_;
}

bool TKIM::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}
