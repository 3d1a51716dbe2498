// The messaging identity every call request needs: the application key, the
// login token and the signed-in user's id. The kit facade keeps them here as
// it initialises (key), connects (token) and hears that a connect succeeded
// (user id); the call manager reads them when it makes a request. They are
// never cleared: after a disconnect they keep the last values.
//
// Thread contract: any thread (the user id is set on the library's thread);
// the values are guarded by a lock.
#pragma once

#include <string>

#include "platform/ThreadSafety.h"

class TKVoipIdentity {
public:
    static TKVoipIdentity& shared();

    std::string currentAppKey() const;
    void setCurrentAppKey(const std::string& appKey);
    std::string connectToken() const;
    void setConnectToken(const std::string& token);
    std::string currentUserId() const;
    void setCurrentUserId(const std::string& userId);

    // Test tooling: forgets all three.
    void reset();

private:
    TKVoipIdentity() = default;
    mutable platform::Mutex mutex_;
    std::string appKey_ GUARDED_BY(mutex_);
    std::string token_ GUARDED_BY(mutex_);
    std::string userId_ GUARDED_BY(mutex_);
};
