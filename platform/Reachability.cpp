/*
 * Holds process-wide reachability state behind one mutex: the general flags, per-target overrides,
 * and observers keyed by growing tokens. Each setter takes a snapshot of every observed target's
 * flags, applies the change, then posts to the main loop a call for each observer whose target's
 * flags differ. A posted call re-checks registration when it runs, so a removal also stops calls
 * that are already queued.
 */
#include "platform/Reachability.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ThreadSafety.h"

namespace platform {

namespace {

constexpr std::uint32_t kDefaultFlags = ReachabilityFlag::Reachable | ReachabilityFlag::IsDirect;

struct Observer {
    std::string target;
    std::shared_ptr<std::function<void()>> callback;
};

struct ReachabilityState {
    Mutex mutex;
    // An empty optional means the flags cannot be read; it starts as reachable over a direct link.
    std::optional<std::uint32_t> general GUARDED_BY(mutex) = kDefaultFlags;
    std::map<std::string, std::optional<std::uint32_t>> perTarget GUARDED_BY(mutex);
    std::map<NetworkReachability::Token, Observer> observers GUARDED_BY(mutex);
    NetworkReachability::Token next GUARDED_BY(mutex) = 1;
};

ReachabilityState& reachabilityState() {
    static ReachabilityState s;
    return s;
}

std::optional<std::uint32_t> flagsLocked(ReachabilityState& s, const std::string& target) REQUIRES(s.mutex) {
    auto it = s.perTarget.find(target);
    // A per-target entry wins over the general flags; a target without one reads the general
    // value.
    return it != s.perTarget.end() ? it->second : s.general;
}

// Runs on the main loop the observers whose target's flags differ from
// `before`; the callback re-checks that the observer is still registered.
void notifyChanged(const std::map<std::string, std::optional<std::uint32_t>>& before) {
    std::vector<std::pair<NetworkReachability::Token, std::shared_ptr<std::function<void()>>>> due;
    {
        ReachabilityState& s = reachabilityState();
        MutexLock lock(s.mutex);
        for (const auto& [token, observer] : s.observers) {
            auto it = before.find(observer.target);
            // An observer whose target was not observed when the snapshot was taken is not called
            // for this change.
            if (it != before.end() && it->second != flagsLocked(s, observer.target)) {
                // The callback is copied as a shared_ptr, so it outlives removal of its observer
                // while the call is queued.
                due.emplace_back(token, observer.callback);
            }
        }
    }
    for (auto& [token, callback] : due) {
        postToMain([token = token, callback = callback] {
            {
                MutexLock lock(reachabilityState().mutex);
                // Registration is checked under the lock, but the callback runs after the lock is
                // released, so it may add or remove observers.
                if (!reachabilityState().observers.count(token)) return;
            }
            (*callback)();
        });
    }
}

std::map<std::string, std::optional<std::uint32_t>> observedFlags() {
    ReachabilityState& s = reachabilityState();
    MutexLock lock(s.mutex);
    std::map<std::string, std::optional<std::uint32_t>> out;
    // Observers of the same target share one snapshot entry.
    for (const auto& [token, observer] : s.observers) out[observer.target] = flagsLocked(s, observer.target);
    return out;
}

}  // namespace

bool NetworkReachability::acceptsTarget(const std::string& target) {
    return !target.empty();
}

std::optional<std::uint32_t> NetworkReachability::flags(const std::string& target) {
    // An empty target is refused and reads as nothing, whatever the general flags are.
    if (!acceptsTarget(target)) return std::nullopt;
    MutexLock lock(reachabilityState().mutex);
    return flagsLocked(reachabilityState(), target);
}

void NetworkReachability::setFlags(std::optional<std::uint32_t> flags) {
    auto before = observedFlags();
    {
        MutexLock lock(reachabilityState().mutex);
        reachabilityState().general = flags;
    }
    notifyChanged(before);
}

void NetworkReachability::setFlags(const std::string& target, std::optional<std::uint32_t> flags) {
    auto before = observedFlags();
    {
        MutexLock lock(reachabilityState().mutex);
        if (flags) {
            reachabilityState().perTarget[target] = flags;
        } else {
            // Clearing a target's flags removes its override, so the target falls back to the
            // general flags.
            reachabilityState().perTarget.erase(target);
        }
    }
    notifyChanged(before);
}

NetworkReachability::Token NetworkReachability::addObserver(const std::string& target, std::function<void()> callback) {
    MutexLock lock(reachabilityState().mutex);
    Token token = reachabilityState().next++;
    reachabilityState().observers[token] =
        Observer{target, std::make_shared<std::function<void()>>(std::move(callback))};
    return token;
}

void NetworkReachability::removeObserver(Token token) {
    MutexLock lock(reachabilityState().mutex);
    reachabilityState().observers.erase(token);
}

std::size_t NetworkReachability::observerCount() {
    MutexLock lock(reachabilityState().mutex);
    return reachabilityState().observers.size();
}

void NetworkReachability::reset() {
    MutexLock lock(reachabilityState().mutex);
    reachabilityState().general = kDefaultFlags;
    reachabilityState().perTarget.clear();
    // next is not reset, so tokens stay unique across resets.
    reachabilityState().observers.clear();
}

}  // namespace platform
