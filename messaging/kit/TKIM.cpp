/*
 * Holds the kit's single shared instance, which wires the app to the messaging library: it stores
 * the app key and token, keeps the connection alive with a back-off watch, relays connection
 * results and statuses to the app on the main thread, and handles every received message.
 * initWithAppKey must come first (it registers the kit's content classes, the app-state observers
 * and the kit as the library's receive delegate); connectWithToken then starts the connection and
 * the watch. On receiving, the app's delegate is told first, then displayed messages are posted,
 * sounded and, in the background, turned into one local notification. Incoming calls open the call
 * screen from the app's factory once per call content. The rest are pass-throughs to the library
 * and builders of chat screens.
 */
#include "messaging/kit/TKIM.h"

#include <algorithm>
#include <cmath>

#include "messaging/kit/TKChatListViewController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKMessageUtility.h"
#include "messaging/kit/TKSoundPlayer.h"
#include "messaging/kit/TKVoipIdentity.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKStatusMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/services/LocalNotifications.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// 1 while the app is in the foreground, 0 in the background; read without a lock from any thread.
std::atomic<int> g_foreground{1};
platform::Mutex g_sharedMutex;
std::shared_ptr<TKIM> g_shared GUARDED_BY(g_sharedMutex);
}  // namespace

// Created on the first call under the lock; every caller then gets the same instance until
// resetForTesting drops it.
std::shared_ptr<TKIM> TKIM::sharedTKIM() {
    platform::MutexLock lock(g_sharedMutex);
    if (!g_shared) g_shared = std::make_shared<TKIM>();
    return g_shared;
}

void TKIM::resetForTesting() {
    // The instance is taken out under the global lock and shut down after it is released, so the
    // instance's own lock is never taken while the global one is held; the next sharedTKIM builds
    // a fresh instance.
    std::shared_ptr<TKIM> old;
    {
        platform::MutexLock lock(g_sharedMutex);
        old = std::move(g_shared);
    }
    if (old) {
        old->stopKeeping();
        NotificationCenter::defaultCenter().removeObserver(old.get());
    }
    g_foreground = 1;
    TKSoundPlayer::defaultPlayer().reset();
    TKKitUtility::setVoipRunning(false);
}

// ---------------------------------------------------------------- set-up

TKIM::IncomingCallScreen& TKIM::incomingCallScreen() {
    // Empty until the app sets it; while it is empty invokeVoIPCall opens nothing.
    static IncomingCallScreen factory;
    return factory;
}

bool TKIM::isFreshCall(const TKMessage& message) {
    // Only a call content of exactly that class counts, not a subclass.
    if (!TKMessageUtility::isExactly<TKVoipCallMessage>(message.content)) return false;
    // A call comes from the other party of a private chat, who sent it.
    if (message.conversationType != TKConversationTypePrivate) return false;
    if (TKKitUtility::getIsVoipRunningOrNot()) return false;
    // The sent time counts in whole seconds, its fraction dropped.
    auto age = static_cast<std::int64_t>(std::floor(platform::clock().now())) - message.sentTime / 1000;
    return age < kCallMessageLifetime;
}

namespace {

// The screen on top of the key window: its root, or what that presents, and
// so on up.
std::shared_ptr<ViewController> topmostScreen() {
    Window* window = Application::shared().keyWindow();
    auto screen = window ? window->rootViewController() : nullptr;
    while (screen && screen->presentedViewController()) screen = screen->presentedViewController();
    return screen;
}

// The call content whose screen was opened last: the open chat, the
// conversation list and the signed-in session may all hand the same
// received message over, and it rings once.
std::weak_ptr<TKVoipCallMessage>& lastCallOpened() {
    // Weak, so it keeps no call content alive; it matches by object identity, so only the same
    // content object handed over again is held back.
    static std::weak_ptr<TKVoipCallMessage> last;
    return last;
}

}  // namespace

void TKIM::invokeVoIPCall(const std::shared_ptr<ViewController>& presenter, const std::shared_ptr<TKMessage>& message) {
    if (!message || !isFreshCall(*message)) return;
    // Cannot be null: isFreshCall has already checked the exact class.
    auto call = std::dynamic_pointer_cast<TKVoipCallMessage>(message->content);
    // The caller is who the messaging service says sent the call; a call
    // message that names somebody else is not believed.
    const std::string& fromId = message->targetId;
    // A call with no caller id, or with an empty one, is accepted; only a non-empty id that
    // differs from the message's sender drops it.
    if (fromId.empty() || (call->fromId && !call->fromId->empty() && *call->fromId != fromId)) {
        platform::log("call message from " + fromId + " names another caller: dropped");
        return;
    }
    // No presenter means the topmost screen at the moment the posted work runs; a given presenter
    // is held weakly, so one closed in the meantime opens nothing.
    bool anywhere = !presenter;
    std::weak_ptr<ViewController> weak = presenter;
    postToMain([weak, anywhere, call, fromId] {
        auto from = anywhere ? topmostScreen() : weak.lock();
        auto& factory = incomingCallScreen();
        if (!from || !factory || lastCallOpened().lock() == call) return;
        // The factory opens nothing while a call screen is up.
        auto screen = factory(call, fromId);
        if (!screen) return;
        // Recorded only once the factory has given a screen, so a call it refused may still ring
        // on a later handover.
        lastCallOpened() = call;
        auto nav = std::make_shared<NavigationController>(screen);
        // Presented from the presenter's navigation controller when it has one, so the call screen
        // covers its whole stack.
        if (auto* own = from->navigationController())
            own->presentViewController(nav, true);
        else
            from->presentViewController(nav, true);
    });
}

// Calling it again replaces the stored values and re-registers the observers; removing them first
// keeps each notification observed once.
void TKIM::initWithAppKey(const std::string& appKey, const std::optional<std::string>& deviceToken) {
    auto kit = sharedTKIM();
    {
        platform::MutexLock lock(kit->mutex_);
        kit->appKey_ = appKey;
        kit->deviceToken_ = deviceToken;
        kit->initialized_ = true;
    }
    TKIMClient::init(appKey, deviceToken);
    TKVoipIdentity::shared().setCurrentAppKey(appKey);
    // The five kit content classes are registered with the library so it can decode them.
    for (const TKContentClass* c :
         {&TKHandShakeMessage::contentClass(), &TKSuspendMessage::contentClass(), &TKVoipAcceptMessage::contentClass(),
          &TKVoipCallMessage::contentClass(), &TKVoipFinishMessage::contentClass()})
        TKIMClient::registerMessageType(*c);
    TKKitUtility::setVoipRunning(false);
    g_foreground = 1;
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(kit.get());
    std::weak_ptr<TKIM> weak = kit;
    center.addObserver(
        kApplicationDidEnterBackgroundNotification,
        [weak](const Notification&) {
            if (auto k = weak.lock()) k->appEnterBackgroud();
        },
        kit.get());
    center.addObserver(
        kApplicationWillEnterForegroundNotification,
        [weak](const Notification&) {
            if (auto k = weak.lock()) k->appEnterForegroud();
        },
        kit.get());
    // From here on the library hands received messages to this instance.
    TKIMClient::sharedTKIMClient().setReceiveMessageDelegate(kit, {});
}

void TKIM::connectWithToken(const std::string& token, SuccessBlock completion, ErrorBlock error) {
    sharedTKIM()->connectWithTokenImpl(token, std::move(completion), std::move(error));
}

// Each new token clears a refusal of the previous one and restarts the back-off from the first
// delay, before the connect and the watch begin.
void TKIM::connectWithTokenImpl(const std::string& token, SuccessBlock completion, ErrorBlock error) {
    {
        platform::MutexLock lock(mutex_);
        connectSuccessBlock_ = std::move(completion);
        connectErrorBlock_ = std::move(error);
        token_ = token;
        keep_ = true;
        tokenRefused_ = false;
        retryDelay_ = kFirstRetrySeconds;
    }
    TKVoipIdentity::shared().setConnectToken(token);
    TKIMClient::connect(token, shared_from_this());
    armConnectionWatch();
}

// ---------------------------------------------------------------- keeping the connection

void TKIM::armConnectionWatch() {
    // Any pending check is cancelled first, so at most one is ever scheduled; nothing is scheduled
    // once keeping has stopped.
    platform::MutexLock lock(mutex_);
    if (watchTimer_) RunLoop::main().cancel(*watchTimer_);
    watchTimer_.reset();
    if (!keep_) return;
    std::weak_ptr<TKIM> weak = shared_from_this();
    watchTimer_ = RunLoop::main().schedule(platform::clock().now() + retryDelay_, [weak] {
        if (auto self = weak.lock()) self->watchConnection();
    });
}

// Back-off: each offline check doubles the delay up to kLongestRetrySeconds and reconnects, a
// connected check resets it to kFirstRetrySeconds, and any other state keeps it; the reconnect and
// the next check run after the lock is released because both take it themselves.
void TKIM::watchConnection() {
    auto state = TKIMClient::sharedTKIMClient().connectionState();
    {
        platform::MutexLock lock(mutex_);
        watchTimer_.reset();
        // A stopped watch ends here without scheduling another check.
        if (!keep_) return;
        if (state == TKIMClient::ConnectionState::Connected)
            retryDelay_ = kFirstRetrySeconds;
        else if (state == TKIMClient::ConnectionState::Offline)
            retryDelay_ = std::min(retryDelay_ * 2, kLongestRetrySeconds);
    }
    if (state == TKIMClient::ConnectionState::Offline) connectAgain();
    armConnectionWatch();
}

void TKIM::connectAgain() {
    std::string token;
    {
        platform::MutexLock lock(mutex_);
        // A reconnect is skipped after stopKeeping, after the service refused the token, or when
        // no token was ever given; the token is copied so the connect runs without the lock.
        if (!keep_ || tokenRefused_ || token_.empty()) return;
        token = token_;
    }
    TKIMClient::connect(token, shared_from_this());
}

void TKIM::connectIfOffline() {
    if (TKIMClient::sharedTKIMClient().connectionState() == TKIMClient::ConnectionState::Offline) connectAgain();
}

void TKIM::stopKeeping() {
    platform::MutexLock lock(mutex_);
    keep_ = false;
    if (watchTimer_) RunLoop::main().cancel(*watchTimer_);
    watchTimer_.reset();
}

// The user id is stored on the calling thread; the block is copied under the lock and called on
// the main thread outside it, so a block that connects again can take the lock.
void TKIM::responseConnectSuccess(const std::string& userId) {
    TKKitDataCenter::shareData()->setCurrentUserId(userId);
    TKVoipIdentity::shared().setCurrentUserId(userId);
    std::weak_ptr<TKIM> weak = shared_from_this();
    postToMain([weak, userId] {
        auto self = weak.lock();
        if (!self) return;
        SuccessBlock block;
        {
            platform::MutexLock lock(self->mutex_);
            block = self->connectSuccessBlock_;
        }
        if (block) block(userId);
    });
}

void TKIM::responseConnectError(std::int64_t code) {
    if (code == 2004 || code == 2005) {
        // The service refuses the token: trying it again cannot help.
        platform::MutexLock lock(mutex_);
        // The watch keeps running, but connectAgain now returns without connecting.
        tokenRefused_ = true;
    }
    std::weak_ptr<TKIM> weak = shared_from_this();
    postToMain([weak, code] {
        auto self = weak.lock();
        if (!self) return;
        ErrorBlock block;
        {
            platform::MutexLock lock(self->mutex_);
            block = self->connectErrorBlock_;
        }
        if (block) block(code);
    });
}

void TKIM::disconnect(bool isReceivePush) {
    // Keeping stops first, so the watch cannot reconnect after this deliberate disconnect.
    stopKeeping();
    TKIMClient::sharedTKIMClient().disconnect(isReceivePush);
    TKKitDataCenter::shareData()->conversationControllerList.clear();
}

void TKIM::shutdown() {
    stopKeeping();
    {
        platform::MutexLock lock(mutex_);
        // Results arriving after shutdown find no block and call nothing.
        connectSuccessBlock_ = nullptr;
        connectErrorBlock_ = nullptr;
    }
    TKIMClient::sharedTKIMClient().shutdown();
}

void TKIM::setDeviceToken(const std::string& deviceToken) {
    {
        platform::MutexLock lock(mutex_);
        deviceToken_ = deviceToken;
    }
    TKIMClient::sharedTKIMClient().setDeviceToken(deviceToken);
}

void TKIM::registerMessageType(const TKContentClass& contentClass) {
    TKIMClient::registerMessageType(contentClass);
}

std::string TKIM::appKey() const {
    platform::MutexLock lock(mutex_);
    return appKey_;
}

std::optional<std::string> TKIM::deviceToken() const {
    platform::MutexLock lock(mutex_);
    return deviceToken_;
}

bool TKIM::isInitialized() const {
    platform::MutexLock lock(mutex_);
    return initialized_;
}

// ---------------------------------------------------------------- providers

void TKIM::setUserInfoFetcherWithDelegate(std::shared_ptr<TKIMUserInfoFetcherDelegagte> provider, bool) {
    TKKitDataCenter::setUserInfoProvider(std::move(provider));
}

void TKIM::setFriendsFetcherWithDelegate(std::shared_ptr<TKIMFriendsFetcherDelegate> provider) {
    TKKitDataCenter::setFriendsProvider(std::move(provider));
}

void TKIM::setGroupInfoFetcherWithDelegate(std::shared_ptr<TKIMGroupInfoFetcherDelegate> provider) {
    TKKitDataCenter::setGroupInfoProvider(std::move(provider));
}

void TKIM::setReceiveMessageDelegate(std::shared_ptr<TKIMReceiveMessageDelegate> delegate) {
    platform::MutexLock lock(mutex_);
    receiveDelegate_ = std::move(delegate);
}

void TKIM::setUserPortraitClickEvent(TKKitDataCenter::PortraitClickBlock block) {
    TKKitDataCenter::shareData()->userPortraitclickBlock = std::move(block);
}

void TKIM::setConnectionStatusDelegate(std::shared_ptr<TKConnectionStatusDelegate> delegate) {
    {
        platform::MutexLock lock(mutex_);
        statusDelegate_ = std::move(delegate);
    }
    TKIMClient::sharedTKIMClient().setConnectionStatusDelegate(shared_from_this());
}

void TKIM::responseConnectionStatus(std::int64_t status) {
    // Observers are told first, then the app's status delegate, both on the calling thread.
    NotificationCenter::defaultCenter().post(KConnectionStateChangeNotification, status);
    std::shared_ptr<TKConnectionStatusDelegate> delegate;
    {
        platform::MutexLock lock(mutex_);
        delegate = statusDelegate_;
    }
    if (delegate) delegate->responseConnectionStatus(status);
}

// ---------------------------------------------------------------- receive path

bool TKIM::isInForeground() {
    return g_foreground == 1;
}

void TKIM::appEnterBackgroud() {
    g_foreground = 0;
}

void TKIM::appEnterForegroud() {
    g_foreground = 1;
}

std::string TKIM::formatPhraseByRules(const std::shared_ptr<TKMessage>& message) {
    if (!message) return {};
    return TKMessageUtility::localizedDescription(message->content).value_or("");
}

bool TKIM::stillStored(const TKMessage& message) {
    // The conversation's newest message older than the next id is this one
    // while the store holds it. Unanswered: taken as stored.
    auto found = TKIMClient::sharedTKIMClient().getHistoryMessages(message.conversationType, message.targetId,
                                                                   message.messageId + 1, 1);
    // No answer counts as stored; an empty page or a different newest id means the message is
    // gone: for id 42 the store is asked for one message before 43, and only 42 itself passes.
    return !found || (!found->empty() && found->front() && found->front()->messageId == message.messageId);
}

void TKIM::responseOnReceived(std::shared_ptr<TKMessage> message, std::int32_t left, const TKObject&) {
    if (!message) return;
    std::shared_ptr<TKIMReceiveMessageDelegate> delegate;
    {
        platform::MutexLock lock(mutex_);
        delegate = receiveDelegate_;
    }
    // The app's delegate hears every message, before any of the checks below.
    if (delegate) delegate->didReceivedMessage(message, left);
    // The last message of a batch whose conversation was cleared while the
    // batch was handed over (the library ends a batch with it): the batch
    // has ended for the delegate (the badge), but the cleared message is not
    // shown, sounded or notified again.
    if (left == 0 && message->messageId > 0 && !stillStored(*message)) return;

    const auto& content = message->content;
    bool displayed = TKMessageUtility::isImpTheMessage(content);
    // Only contents the kit displays are posted to the screens.
    if (displayed)
        NotificationCenter::defaultCenter().post(TKDidReceiveMessageNotification, message,
                                                 {{"left", static_cast<std::int64_t>(left)}});

    auto& client = TKIMClient::sharedTKIMClient();
    bool sounding =
        TKMessageUtility::isExactly<TKTextMessage>(content) || TKMessageUtility::isExactly<TKImageMessage>(content) ||
        TKMessageUtility::isExactly<TKVoiceMessage>(content) || TKMessageUtility::isExactly<TKLocationMessage>(content);
    // A sound plays only at the end of a batch, only for text, image, voice or location contents
    // of exactly those classes, and only when the conversation's notifications are on.
    if (left == 0 && sounding && messageBeep) {
        client.getConversationNotificationStatus(
            message->conversationType, message->targetId,
            [message](bool notify) {
                if (notify) TKSoundPlayer::defaultPlayer().playMessage(message);
            },
            [](std::int32_t) {});
    }

    // In the foreground, in the middle of a batch, or under do-not-disturb, no notification is
    // composed and any the kit scheduled before is withdrawn.
    if (isInForeground() || left != 0 || messageNotDisturb) {
        cancelLocalNotification();
        return;
    }
    // Chat rooms and contents the kit does not display raise no notification.
    if (message->conversationType == TKConversationTypeChatRoom || !displayed) return;
    std::weak_ptr<TKIM> weak = shared_from_this();
    client.getConversationNotificationStatus(
        message->conversationType, message->targetId,
        [weak, message](bool notify) {
            if (auto self = weak.lock(); self && notify) self->composeLocalNotification(message);
        },
        [](std::int32_t) {});
}

void TKIM::composeLocalNotification(const std::shared_ptr<TKMessage>& message) {
    std::string phrase = formatPhraseByRules(message);
    auto named = [phrase](const std::string& name) { return name + ":" + phrase; };
    switch (message->conversationType) {
        case TKConversationTypeGroup: {
            std::optional<std::string> name;
            // The group name is used only if the lookup has called back by the time it returns;
            // otherwise the phrase goes out alone.
            TKKitDataCenter::getGroupInfoWithGroupId(message->targetId, [&](std::shared_ptr<TKGroup> group) {
                if (group) name = group->groupName.value_or("");
            });
            postLocalNotification(name ? named(*name) : phrase);
            return;
        }
        case TKConversationTypeDiscussion:
            // Discussion notification contents raise no local notification.
            if (std::dynamic_pointer_cast<TKDiscussionNotification>(message->content)) return;
            TKIMClient::sharedTKIMClient().getDiscussion(
                message->targetId,
                [named](std::shared_ptr<TKDiscussion> d) {
                    // A missing discussion gives an empty name before the colon; a failed lookup
                    // sends the phrase alone.
                    postLocalNotification(named(d ? d->discussionName : std::string()));
                },
                [phrase](std::int32_t) { postLocalNotification(phrase); });
            return;
        case TKConversationTypeCustomerService:
            postLocalNotification(named("客服"));
            return;
        default: {
            std::shared_ptr<TKUserInfo> user;
            // The app's provider is asked first; the library is asked only when the provider gave
            // no user by the time it returned.
            TKKitDataCenter::getUserInfoFromProviderWithUserId(message->senderUserId,
                                                               [&](std::shared_ptr<TKUserInfo> u) { user = u; });
            if (user) {
                postLocalNotification(named(user->name()));
                return;
            }
            TKIMClient::sharedTKIMClient().getUserInfo(
                message->senderUserId,
                [named](std::shared_ptr<TKUserInfo> u) {
                    // A lookup that answers with no user posts nothing.
                    if (u) postLocalNotification(named(u->name()));
                },
                [phrase](std::int32_t) { postLocalNotification(phrase); });
            return;
        }
    }
}

void TKIM::postLocalNotification(const std::string& text) {
    // The previous kit notification is withdrawn first, so at most one of the kit's is pending;
    // the new one fires one second after now.
    cancelLocalNotification();
    LocalNotification n;
    n.timeZone = platform::timeZoneName();
    n.repeatInterval = kCalendarUnitEra;
    n.alertAction = "显示";
    n.alertBody = text;
    n.fireDate = platform::clock().now() + 1;
    n.soundName = kLocalNotificationDefaultSoundName;
    // The mark in userInfo is what cancelLocalNotification matches, so notifications scheduled by
    // the rest of the app are never withdrawn by the kit.
    n.userInfo = Json{{kLocalNotificationKey, std::to_string(kLocalNotificationMark)}};
    LocalNotifications::shared().schedule(n);
}

void TKIM::cancelLocalNotification() {
    LocalNotifications::shared().cancelIf([](const LocalNotification& n) {
        return jHas(n.userInfo, kLocalNotificationKey) &&
               jInt(n.userInfo, kLocalNotificationKey) == kLocalNotificationMark;
    });
}

// ---------------------------------------------------------------- pass-throughs

std::shared_ptr<TKMessage> TKIM::sendMessage(std::uint64_t conversationType, const std::string& targetId,
                                             std::shared_ptr<TKMessageContent> content,
                                             std::shared_ptr<TKSendMessageDelegate> delegate) {
    return TKIMClient::sharedTKIMClient().sendMessage(conversationType, targetId, std::move(content),
                                                      std::move(delegate), {});
}

// A closed store answers -1; the kit counts that as nothing unread.
std::int64_t TKIM::getTotalUnreadCount() {
    return std::max<std::int64_t>(0, TKIMClient::sharedTKIMClient().getTotalUnreadCount());
}

std::int64_t TKIM::getUnreadCount(std::uint64_t conversationType, const std::string& targetId) {
    // Negative answers are counted as zero here too.
    return std::max<std::int64_t>(0, TKIMClient::sharedTKIMClient().getUnreadCount(conversationType, targetId));
}

std::vector<std::shared_ptr<TKConversation>> TKIM::getConversationList(const std::vector<std::int32_t>& types) {
    // A failed read gives an empty list.
    return TKIMClient::sharedTKIMClient().getConversationList(types).value_or(
        std::vector<std::shared_ptr<TKConversation>>{});
}

bool TKIM::removeConversation(std::uint64_t conversationType, const std::string& targetId) {
    bool removed = TKIMClient::sharedTKIMClient().removeConversation(conversationType, targetId);
    // The clear notification is posted only when the library removed the conversation.
    if (removed) NotificationCenter::defaultCenter().post(ConverationDidClearNotification);
    return removed;
}

bool TKIM::clearMessages(std::uint64_t conversationType, const std::string& targetId) {
    return TKIMClient::sharedTKIMClient().clearMessages(conversationType, targetId);
}

bool TKIM::setConversationToTop(std::uint64_t conversationType, const std::string& targetId, bool isTop) {
    return TKIMClient::sharedTKIMClient().setConversationToTop(conversationType, targetId, isTop);
}

bool TKIM::clearConversations(const std::vector<std::int32_t>& types) {
    return TKIMClient::sharedTKIMClient().clearConversations(types);
}

void TKIM::syncGroups(const std::vector<std::shared_ptr<TKGroup>>& groups, TKIMClient::VoidBlock completion,
                      TKIMClient::ErrorBlock error) {
    TKIMClient::sharedTKIMClient().syncGroups(groups, std::move(completion), std::move(error));
}

void TKIM::getConversationNotificationStatus(std::uint64_t conversationType, const std::string& targetId,
                                             TKIMClient::StatusBlock completion, TKIMClient::ErrorBlock error) {
    TKIMClient::sharedTKIMClient().getConversationNotificationStatus(conversationType, targetId, std::move(completion),
                                                                     std::move(error));
}

void TKIM::setConversationNotificationStatus(std::uint64_t conversationType, const std::string& targetId,
                                             bool isBlocked, TKIMClient::StatusBlock completion,
                                             TKIMClient::ErrorBlock error) {
    TKIMClient::sharedTKIMClient().setConversationNotificationStatus(conversationType, targetId, isBlocked,
                                                                     std::move(completion), std::move(error));
}

// ---------------------------------------------------------------- launchers

namespace {
std::shared_ptr<TKChatViewController> chatScreen(const std::string& targetId, std::uint64_t type,
                                                 const std::string& title) {
    auto chat = std::make_shared<TKChatViewController>();
    chat->currentTarget = targetId;
    chat->conversationType = type;
    chat->currentTargetName = title;
    return chat;
}

void push(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& screen) {
    // With no screen to push from nothing is pushed, though the launchers still run their
    // completion.
    if (from) from->pushNext(screen);
}
}  // namespace

std::shared_ptr<TKChatViewController> TKIM::createPrivateChat(const std::string& userId, const std::string& title,
                                                              Completion completion) {
    auto chat = chatScreen(userId, TKConversationTypePrivate, title);
    chat->enableSettings = false;
    // The completion runs before the screen is returned, so before it is shown.
    if (completion) completion();
    return chat;
}

void TKIM::launchPrivateChat(const std::shared_ptr<ViewController>& from, const std::string& userId,
                             const std::string& title, Completion completion) {
    auto chat = chatScreen(userId, TKConversationTypePrivate, title);
    chat->enableSettings = false;
    push(from, chat);
    if (completion) completion();
}

std::shared_ptr<TKChatViewController> TKIM::createGroupChat(const std::string& groupId, const std::string& title,
                                                            Completion completion) {
    auto chat = chatScreen(groupId, TKConversationTypeGroup, title);
    chat->enableVoIP = false;
    if (completion) completion();
    return chat;
}

void TKIM::launchGroupChat(const std::shared_ptr<ViewController>& from, const std::string& groupId,
                           const std::string& title, Completion completion) {
    auto chat = chatScreen(groupId, TKConversationTypeGroup, title);
    chat->enableVoIP = false;
    push(from, chat);
    if (completion) completion();
}

std::shared_ptr<TKChatViewController> TKIM::createDiscussionChat(const std::string& discussionId,
                                                                 const std::string& title, Completion completion) {
    auto chat = chatScreen(discussionId, TKConversationTypeDiscussion, title);
    chat->enableVoIP = false;
    if (completion) completion();
    return chat;
}

std::shared_ptr<TKChatViewController> TKIM::createCustomerService(const std::string& userId, const std::string& title,
                                                                  Completion completion) {
    auto chat = chatScreen(userId, TKConversationTypeCustomerService, title);
    chat->enableVoIP = false;
    // The handshake is sent as soon as the screen is built, whether or not it is ever shown; its
    // returned message is dropped.
    sendMessage(TKConversationTypeCustomerService, userId, std::make_shared<TKHandShakeMessage>(), nullptr);
    if (completion) completion();
    return chat;
}

void TKIM::launchCustomerServiceChat(const std::shared_ptr<ViewController>& from, const std::string& userId,
                                     const std::string& title, Completion completion) {
    auto chat = chatScreen(userId, TKConversationTypeCustomerService, title);
    chat->enableVoIP = false;
    push(from, chat);
    sendMessage(TKConversationTypeCustomerService, userId, std::make_shared<TKHandShakeMessage>(), nullptr);
    if (completion) completion();
}

std::shared_ptr<TKChatListViewController> TKIM::createConversationList(Completion completion) {
    // The completion runs before the list screen is even created.
    if (completion) completion();
    return std::make_shared<TKChatListViewController>();
}

void TKIM::launchConversationList(const std::shared_ptr<ViewController>& from, Completion completion) {
    push(from, std::make_shared<TKChatListViewController>());
    if (completion) completion();
}
