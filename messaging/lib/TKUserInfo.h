// A messaging user (id, name, portrait address) and the holder of the
// current user.
//
// Thread contract: TKUserInfo is a plain value, one thread at a time.
// TKUserManager's mainUser may be read and written from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TKUserInfo {
public:
    TKUserInfo() = default;
    TKUserInfo(std::string userId, std::optional<std::string> name, std::optional<std::string> portraitUri);
    static std::shared_ptr<TKUserInfo> initWithUserId(std::string userId, std::optional<std::string> name,
                                                      std::optional<std::string> portraitUri);

    // The name, or "用户<userId>" when none is set.
    std::string name() const;
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    // The name as set (absent when none).
    const std::optional<std::string>& storedName() const { return name_; }

    std::string userId;
    std::optional<std::string> portraitUri;

private:
    std::optional<std::string> name_;
};

class TKUserManager {
public:
    static TKUserManager& shareMainUser();

    std::shared_ptr<TKUserInfo> mainUser() const { return std::atomic_load(&mainUser_); }
    void setMainUser(std::shared_ptr<TKUserInfo> user) { std::atomic_store(&mainUser_, std::move(user)); }

private:
    TKUserManager() = default;
    std::shared_ptr<TKUserInfo> mainUser_;
};
