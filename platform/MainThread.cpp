/*
 * Enforces the main-thread rule: a call from another thread goes to the installed handler, or else
 * prints the entry point and aborts.
 */
#include "platform/MainThread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/RunLoop.h"
#include "platform/ThreadSafety.h"

namespace platform {

namespace {
Mutex g_handlerMutex;
OffMainThreadHandler g_handler GUARDED_BY(g_handlerMutex);
}  // namespace

void assertMainThread(const char* what) {
    if (RunLoop::main().isMainThread()) return;
    OffMainThreadHandler handler;
    {
        MutexLock hold(g_handlerMutex);
        // Copied under the lock so the handler runs unlocked and may itself call
        // setOffMainThreadHandler.
        handler = g_handler;
    }
    if (handler) {
        handler(what);
        return;
    }
    std::fprintf(stderr, "%s called off the main thread\n", what);
    std::abort();
}

OffMainThreadHandler setOffMainThreadHandler(OffMainThreadHandler handler) {
    MutexLock hold(g_handlerMutex);
    std::swap(handler, g_handler);
    return handler;
}

}  // namespace platform
