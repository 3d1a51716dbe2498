/*
 * Holds the one process-wide SignedInSession behind a mutex. shared creates it on first use,
 * resetShared swaps in a fresh one, and parentCode reads the signed-in parent's code.
 */
#include "common/SignedInSession.h"

#include <mutex>

#include "common/LogInResult.h"
#include "platform/MainThread.h"
#include "platform/ui/Window.h"

namespace {
std::mutex g_sessionMutex;
std::shared_ptr<SignedInSession>& instance() {
    static std::shared_ptr<SignedInSession> session;
    return session;
}
}  // namespace

std::shared_ptr<SignedInSession> SignedInSession::shared() {
    platform::assertMainThread("SignedInSession::shared");
    std::lock_guard lock(g_sessionMutex);
    auto& session = instance();
    if (!session) session = std::make_shared<SignedInSession>();
    return session;
}

void SignedInSession::resetShared() {
    std::shared_ptr<SignedInSession> old;
    {
        std::lock_guard lock(g_sessionMutex);
        // The old session is moved out here and released only when the function returns, after the
        // lock is dropped, so its destructor runs outside the mutex.
        old = std::move(instance());
        instance() = std::make_shared<SignedInSession>();
    }
}

std::string SignedInSession::parentCode() const {
    return parent ? parent->parentCode : std::string();
}
