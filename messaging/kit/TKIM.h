// TKIM: the chat kit facade through which the application starts messaging.
//
// For now it carries what start-up needs: initialisation with the messaging
// service's application key, the push device token, and the total number of
// unread messages of all conversations (read from the signed-in user's
// messaging store; 0 while no store is open). Connecting, the providers and
// the chat screens join it with the chat kit.
//
// Thread contract: every operation may be called from any thread; the
// facade's state is guarded by its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TKIM {
public:
    // Initialises the messaging client with the application key and, when
    // given, the push device token. Called once at start-up; a later call
    // replaces both values.
    static void initWithAppKey(const std::string& appKey, const std::optional<std::string>& deviceToken);
    // The facade's one object, created on first use.
    static std::shared_ptr<TKIM> sharedTKIM();

    // Hands the push device token (raw bytes) to the messaging client.
    void setDeviceToken(const std::string& deviceToken);
    // Unread messages of all conversations.
    std::int64_t getTotalUnreadCount();

    // What the facade was given (empty before initWithAppKey / setDeviceToken).
    std::string appKey() const;
    std::optional<std::string> deviceToken() const;
    bool isInitialized() const;

private:
    mutable std::mutex mutex_;
    std::string appKey_;
    std::optional<std::string> deviceToken_;
    bool initialized_ = false;
};
