// The chat kit's process-wide hub: the signed-in user's id, the
// application's providers (user names and portraits, group names, the
// friends list), the chat screens kept open for reuse, the one player of
// voice messages with the proximity switch between loudspeaker and earpiece,
// and the application's handler of a tapped portrait. It keeps no cache:
// every name is asked of the application's provider when it is needed.
//
// The provider protocols are what the application implements; the user-info
// provider is expected to call its completion before it returns (the kit's
// text formatting reads the answer right after the call).
//
// Thread contract: the providers and the current user id may be set and read
// from any thread (the receive path reads them on the messaging library's
// thread); provider completions run on whatever thread the provider calls
// them. The screen registry, the audio player and the portrait handler are
// main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/lib/TKGroup.h"
#include "messaging/lib/TKMessage.h"
#include "messaging/lib/TKUserInfo.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadSafety.h"
#include "platform/services/AudioPlayer.h"

class TKChatViewController;
namespace platform {
class ViewController;
}

// ---- what the application provides

class TKIMUserInfoFetcherDelegagte {
public:
    using UserCompletion = std::function<void(std::shared_ptr<TKUserInfo>)>;
    virtual ~TKIMUserInfoFetcherDelegagte() = default;
    // Calls `completion` once with the user's record or with nothing (the
    // kit holds it to that: a second call does nothing, and a completion
    // dropped uncalled answers with nothing).
    virtual void getUserInfoWithUserId(const std::string& userId, UserCompletion completion) = 0;
};

class TKIMGroupInfoFetcherDelegate {
public:
    using GroupCompletion = std::function<void(std::shared_ptr<TKGroup>)>;
    virtual ~TKIMGroupInfoFetcherDelegate() = default;
    virtual void getGroupInfoWithGroupId(const std::string& groupId, GroupCompletion completion) = 0;
};

class TKIMFriendsFetcherDelegate {
public:
    virtual ~TKIMFriendsFetcherDelegate() = default;
    // The people the signed-in user may start chats and discussions with.
    virtual std::vector<std::shared_ptr<TKUserInfo>> getFriends() = 0;
};

class TKIMReceiveMessageDelegate {
public:
    virtual ~TKIMReceiveMessageDelegate() = default;
    // Every received message, with the number still to come in its batch;
    // called on the messaging library's thread.
    virtual void didReceivedMessage(std::shared_ptr<TKMessage> message, std::int32_t left) = 0;
};

// A person row of the kit's person picker.
class TKKitUserInfo {
public:
    std::string userId;
    std::string name;
    std::string portraitUri;
    // The name in pinyin, upper case, syllables joined.
    std::string quanPin;
    std::shared_ptr<platform::Image> portaitImage;

    // "{\n<userId>\n<name>\n<quanPin>\n<portraitUri>\n}"
    std::string description() const;
};

class TKKitDataCenter : public std::enable_shared_from_this<TKKitDataCenter> {
public:
    using PortraitClickBlock =
        std::function<void(std::shared_ptr<platform::ViewController> screen, std::shared_ptr<TKUserInfo> user)>;

    static std::shared_ptr<TKKitDataCenter> shareData();

    // ---- providers (owned, one of each; nullptr removes)
    static void setUserInfoProvider(std::shared_ptr<TKIMUserInfoFetcherDelegagte> provider);
    static void setGroupInfoProvider(std::shared_ptr<TKIMGroupInfoFetcherDelegate> provider);
    static void setFriendsProvider(std::shared_ptr<TKIMFriendsFetcherDelegate> provider);
    // Forward to the provider, which answers the completion once (a second
    // answer is ignored; one dropped unanswered answers with nothing).
    // Without a provider the completion answers with nothing at once.
    static void getUserInfoFromProviderWithUserId(const std::string& userId,
                                                  TKIMUserInfoFetcherDelegagte::UserCompletion completion);
    static void getGroupInfoWithGroupId(const std::string& groupId,
                                        TKIMGroupInfoFetcherDelegate::GroupCompletion completion);

    // ---- proximity
    // Monitoring off and the proximity observer removed.
    static void disableProximityMonitoring();
    static void removeRegisteredNotification();

    // ---- the signed-in user
    std::string currentUserId() const;
    void setCurrentUserId(const std::string& userId);
    // Never filled by the kit; readers cope with nothing.
    std::shared_ptr<TKUserInfo> mainUser;

    // The friends provider's answer, asked anew on every call (empty without one).
    std::vector<std::shared_ptr<TKUserInfo>> friendList() const;

    // ---- chat screens kept for reuse, in the order they were added
    std::vector<std::shared_ptr<TKChatViewController>> conversationControllerList;
    void addConversationController(std::shared_ptr<TKChatViewController> screen);
    // The first screen for the target and type, or nothing.
    std::shared_ptr<TKChatViewController> getConversationController(const std::string& targetId,
                                                                    std::uint64_t conversationType) const;
    // Drops every screen that is not sending.
    void removeInactiveController();
    // Drops every screen that is not sending and shows another target.
    void removeOtherController(const std::string& targetId);

    // ---- voice playback
    std::shared_ptr<platform::AudioPlayer> audioPlayer;
    // Plays the bytes through the loudspeaker with proximity monitoring on;
    // false when they cannot be played (the failed player is still kept).
    bool playAudio(const std::string& data, std::weak_ptr<platform::AudioPlayerDelegate> delegate);
    // Stops a playing player and forgets it; a finished one stays.
    void stopPlayAudio();
    // The proximity observer: the route follows the sensor at most once a
    // second, by the state at the end of that second.
    void sensorStateChange();

    // ---- the application's portrait handler
    PortraitClickBlock userPortraitclickBlock;

    // Back to a fresh process state (tests).
    static void resetForTesting();

private:
    mutable platform::Mutex mutex_;
    std::string currentUserId_ GUARDED_BY(mutex_);
    bool routeChangePending_ GUARDED_BY(mutex_) = false;
};
