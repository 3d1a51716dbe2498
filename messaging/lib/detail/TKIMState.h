// The process-wide state of the object API (TKIMClient and its listener
// adapters): the connected user, the kept login token, the connection flags,
// the reachability watcher and the status delegates.
//
// Thread contract: written from the main thread, the transport's thread and
// the background wait; the flags are atomics, everything else sits behind
// `mutex` (never held while calling a delegate or the core).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "messaging/lib/TKIMClient.h"
#include "messaging/lib/TKReachability.h"
#include "messaging/lib/TKUserInfo.h"
#include "platform/ThreadSafety.h"

namespace tkdetail {

struct TKIMState {
    platform::Mutex mutex;
    std::shared_ptr<TKUserInfo> currentUserInfo GUARDED_BY(mutex) = TKUserInfo::initWithUserId("", std::string(),
                                                                                               std::string());
    std::optional<std::string> keptToken GUARDED_BY(mutex);
    std::shared_ptr<TKReachability> reachability GUARDED_BY(mutex);
    std::shared_ptr<TKConnectionStatusDelegate> connectionStatusDelegate GUARDED_BY(mutex);
    std::weak_ptr<TKReconnectStatusDelegate> reconnectionStatusDelegate GUARDED_BY(mutex);

    std::atomic<bool> connected{false};
    std::atomic<int64_t> lastConnectionCode{0};
    std::atomic<int64_t> environmentState{103};
    std::atomic<int32_t> lastReachabilityStatus{0};
    // 0 = invalid.
    std::atomic<int64_t> backgroundTaskId{0};
    // Set after a discussion changed: the next discussion read asks the server.
    std::atomic<bool> fetchDiscussionFromServer{false};
};

TKIMState& imState();

// The connected user's id ("" before a connect).
std::string currentUserId();
// Replaces the current user record (a fresh object, so readers keep theirs).
void setCurrentUser(const std::string& userId, const std::optional<std::string>& name,
                    const std::optional<std::string>& portrait);

// Sets lastConnectionCode from a connect result: 0 stays 0, anything else 101.
void noteConnectResult(int code);

}  // namespace tkdetail
