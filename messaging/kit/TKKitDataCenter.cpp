/*
 * Implements the kit's hub. It holds a lazily made shared instance and provider slots that live in
 * file-scope statics. Lookups copy a provider out under a mutex and forward to it with a
 * completion wrapped to answer once. Chat screens are kept in a registry that is pruned by each
 * screen's sending count. Voice playback turns proximity monitoring on and re-registers the
 * proximity observer. The slots and the instance outlive any one instance and are cleared only by
 * resetForTesting(). sensorStateChange() coalesces sensor changes through routeChangePending_, so
 * only one delayed route switch is armed at a time.
 */
#include "messaging/kit/TKKitDataCenter.h"

#include "platform/SingleShot.h"

#include "messaging/kit/TKChatViewController.h"
#include "platform/RunLoop.h"
#include "platform/SingleShot.h"
#include "platform/services/ProximitySensor.h"
#include "platform/services/SystemSound.h"

using namespace platform;

namespace {

// The slots belong to the process rather than to an instance, so the static forwarders can read
// them without one and resetting the shared instance leaves them set.
struct Providers {
    platform::Mutex mutex;
    std::shared_ptr<TKIMUserInfoFetcherDelegagte> user GUARDED_BY(mutex);
    std::shared_ptr<TKIMGroupInfoFetcherDelegate> group GUARDED_BY(mutex);
    std::shared_ptr<TKIMFriendsFetcherDelegate> friends GUARDED_BY(mutex);
};

// The static inside the function is built on the first call, so its order against the
// initialisation of other statics does not matter.
Providers& providers() {
    static Providers p;
    return p;
}

// The shared instance is nullptr until the first shareData() call and again after
// resetForTesting().
platform::Mutex g_instanceMutex;
std::shared_ptr<TKKitDataCenter> g_instance GUARDED_BY(g_instanceMutex);

}  // namespace

std::string TKKitUserInfo::description() const {
    return "{\n" + userId + "\n" + name + "\n" + quanPin + "\n" + portraitUri + "\n}";
}

// The instance is created under the lock, so concurrent first callers all receive the same one.
std::shared_ptr<TKKitDataCenter> TKKitDataCenter::shareData() {
    platform::MutexLock lock(g_instanceMutex);
    if (!g_instance) g_instance = std::make_shared<TKKitDataCenter>();
    return g_instance;
}

void TKKitDataCenter::setUserInfoProvider(std::shared_ptr<TKIMUserInfoFetcherDelegagte> provider) {
    platform::MutexLock lock(providers().mutex);
    providers().user = std::move(provider);
}

void TKKitDataCenter::setGroupInfoProvider(std::shared_ptr<TKIMGroupInfoFetcherDelegate> provider) {
    platform::MutexLock lock(providers().mutex);
    providers().group = std::move(provider);
}

void TKKitDataCenter::setFriendsProvider(std::shared_ptr<TKIMFriendsFetcherDelegate> provider) {
    platform::MutexLock lock(providers().mutex);
    providers().friends = std::move(provider);
}

namespace {
// The completion a provider is handed: its first call answers, later ones do
// nothing, and a provider that lets go of it unanswered answers with nothing.
template <class Record>
std::function<void(std::shared_ptr<Record>)> answeredOnce(std::function<void(std::shared_ptr<Record>)> completion) {
    // An empty completion stays empty, which is why the callers below test `answer` before they
    // call it directly.
    if (!completion) return nullptr;
    // The single-shot object sits behind a shared_ptr, so every copy of the returned function
    // answers through the same object.
    auto once = std::make_shared<platform::SingleShotCall<std::shared_ptr<Record>>>(
        platform::singleShotCall<std::shared_ptr<Record>>(std::move(completion), nullptr));
    return [once](std::shared_ptr<Record> record) { once->answer([&](auto& answer) { answer(std::move(record)); }); };
}
}  // namespace

// The provider is copied out under the lock and called after the lock is released, so the mutex is
// not held while the provider runs or answers.
void TKKitDataCenter::getUserInfoFromProviderWithUserId(const std::string& userId,
                                                        TKIMUserInfoFetcherDelegagte::UserCompletion completion) {
    std::shared_ptr<TKIMUserInfoFetcherDelegagte> provider;
    {
        platform::MutexLock lock(providers().mutex);
        provider = providers().user;
    }
    auto answer = answeredOnce(std::move(completion));
    if (provider)
        provider->getUserInfoWithUserId(userId, std::move(answer));
    else if (answer)
        answer(nullptr);  // no one to ask: answered with nothing, at once
}

// Same shape as the user lookup: take the provider under the lock, call it unlocked, and answer
// nothing at once when no provider is set.
void TKKitDataCenter::getGroupInfoWithGroupId(const std::string& groupId,
                                              TKIMGroupInfoFetcherDelegate::GroupCompletion completion) {
    std::shared_ptr<TKIMGroupInfoFetcherDelegate> provider;
    {
        platform::MutexLock lock(providers().mutex);
        provider = providers().group;
    }
    auto answer = answeredOnce(std::move(completion));
    if (provider)
        provider->getGroupInfoWithGroupId(groupId, std::move(answer));
    else if (answer)
        answer(nullptr);  // no one to ask: answered with nothing, at once
}

// The provider is copied under the lock in the same way, and its getFriends() runs unlocked.
std::vector<std::shared_ptr<TKUserInfo>> TKKitDataCenter::friendList() const {
    std::shared_ptr<TKIMFriendsFetcherDelegate> provider;
    {
        platform::MutexLock lock(providers().mutex);
        provider = providers().friends;
    }
    return provider ? provider->getFriends() : std::vector<std::shared_ptr<TKUserInfo>>{};
}

void TKKitDataCenter::disableProximityMonitoring() {
    ProximitySensor::shared().setMonitoringEnabled(false);
    removeRegisteredNotification();
}

// The observer key is the shared instance's address, which is the same key playAudio() registers
// under.
void TKKitDataCenter::removeRegisteredNotification() {
    NotificationCenter::defaultCenter().removeObserver(shareData().get(), kProximityStateDidChangeNotification);
}

std::string TKKitDataCenter::currentUserId() const {
    platform::MutexLock lock(mutex_);
    return currentUserId_;
}

void TKKitDataCenter::setCurrentUserId(const std::string& userId) {
    platform::MutexLock lock(mutex_);
    currentUserId_ = userId;
}

// Null screens are skipped, so the lookups and filters below can dereference every entry; the same
// screen may be added more than once.
void TKKitDataCenter::addConversationController(std::shared_ptr<TKChatViewController> screen) {
    if (screen) conversationControllerList.push_back(std::move(screen));
}

// The scan runs in insertion order, so when two screens match, the earlier one wins.
std::shared_ptr<TKChatViewController> TKKitDataCenter::getConversationController(const std::string& targetId,
                                                                                 std::uint64_t type) const {
    for (auto& screen : conversationControllerList)
        if (screen->currentTarget == targetId && screen->conversationType == type) return screen;
    return nullptr;
}

void TKKitDataCenter::removeInactiveController() {
    // A screen with a nonzero SendingCount() is kept; for example, counts {0, 2, 0} leave only the
    // middle screen.
    std::erase_if(conversationControllerList, [](const auto& screen) { return !screen->SendingCount(); });
}

void TKKitDataCenter::removeOtherController(const std::string& targetId) {
    // A screen stays when it is sending or shows targetId; the conversation type is not compared.
    std::erase_if(conversationControllerList,
                  [&](const auto& screen) { return !screen->SendingCount() && screen->currentTarget != targetId; });
}

// Monitoring and the observer are set up before the player is made, so they stay on even when this
// returns false.
bool TKKitDataCenter::playAudio(const std::string& data, std::weak_ptr<AudioPlayerDelegate> delegate) {
    ProximitySensor::shared().setMonitoringEnabled(true);
    auto self = shareData();
    auto& center = NotificationCenter::defaultCenter();
    // The observer is removed before it is added, so repeated calls do not stack observers.
    center.removeObserver(self.get(), kProximityStateDidChangeNotification);
    // The observer holds the hub weakly, so registering it does not keep the instance alive.
    std::weak_ptr<TKKitDataCenter> weak = self;
    center.addObserver(
        kProximityStateDidChangeNotification,
        [weak](const Notification&) {
            if (auto s = weak.lock()) s->sensorStateChange();
        },
        self.get());
    auto& session = AudioSession::shared();
    session.setCategory(AudioSession::kCategoryPlayback);
    session.overrideOutputToSpeaker(true);
    session.setActive(true);
    bool error = false;
    // The new player replaces any previous one, even when loading reports an error.
    audioPlayer = AudioPlayer::withData(data, &error);
    if (error) return false;
    audioPlayer->delegate = std::move(delegate);
    audioPlayer->volume = 1.0;
    audioPlayer->prepareToPlay();
    return audioPlayer->play();
}

void TKKitDataCenter::stopPlayAudio() {
    if (audioPlayer && audioPlayer->isPlaying()) {
        audioPlayer->stop();
        audioPlayer = nullptr;
    }
}

// The pending flag is tested and set in one locked step, so a burst of changes arms one timer. For
// example, changes at 0.0 s, 0.3 s and 0.8 s give one switch at 1.0 s, which reads the sensor's
// state at that moment.
void TKKitDataCenter::sensorStateChange() {
    {
        platform::MutexLock lock(mutex_);
        if (routeChangePending_) return;
        routeChangePending_ = true;
    }
    // shared_from_this() needs the instance to be owned by a shared_ptr, which shareData()
    // provides.
    std::weak_ptr<TKKitDataCenter> weak = shared_from_this();
    callAfter(1.0, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // A nonzero proximity state selects the play-and-record category; otherwise the category
        // is plain playback.
        AudioSession::shared().setCategory(ProximitySensor::shared().proximityState()
                                               ? AudioSession::kCategoryPlayAndRecord
                                               : AudioSession::kCategoryPlayback);
        // The flag is cleared only after the category is set, so a change that arrives during the
        // switch is dropped rather than arming another timer.
        platform::MutexLock lock(self->mutex_);
        self->routeChangePending_ = false;
    });
}

// The providers are cleared through their setters first, and the instance mutex is taken
// afterwards, so the two locks are never held at the same time.
void TKKitDataCenter::resetForTesting() {
    setUserInfoProvider(nullptr);
    setGroupInfoProvider(nullptr);
    setFriendsProvider(nullptr);
    platform::MutexLock lock(g_instanceMutex);
    g_instance = nullptr;
}
