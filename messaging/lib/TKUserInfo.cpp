/*
 * Builds user records and holds the process-wide manager of the current user. The manager is a
 * function-local static, created once on first use.
 */
#include "messaging/lib/TKUserInfo.h"

TKUserInfo::TKUserInfo(std::string id, std::optional<std::string> name, std::optional<std::string> portrait)
    : userId(std::move(id)), portraitUri(std::move(portrait)), name_(std::move(name)) {}

std::shared_ptr<TKUserInfo> TKUserInfo::initWithUserId(std::string userId, std::optional<std::string> name,
                                                       std::optional<std::string> portraitUri) {
    return std::make_shared<TKUserInfo>(std::move(userId), std::move(name), std::move(portraitUri));
}

std::string TKUserInfo::name() const {
    // A stored name, even an empty one, is returned as is; only an absent name falls back, so user
    // "42" reads "用户42".
    return name_ ? *name_ : "用户" + userId;
}

TKUserManager& TKUserManager::shareMainUser() {
    static TKUserManager manager;
    return manager;
}
