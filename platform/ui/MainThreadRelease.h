// Screens live and die on the main thread. A receiver on another thread (the
// messaging thread, a signalling worker) that locks a screen's weak pointer
// may hold the last reference when the screen has meanwhile been dismissed;
// dropping it there would run the screen's destructor off the main thread.
//
//   if (auto screen = platform::lockOnAnyThread(weak)) screen->...;
//
// lockOnAnyThread locks like weak_ptr::lock; off the main thread, the
// reference it returns, once its last copy goes, is handed to the main loop
// and dropped there, so the object's last release always happens on the
// main thread. releaseOnMain does the same for a reference already held.
//
// Thread contract: any thread.
#pragma once

#include <memory>
#include <utility>

#include "platform/RunLoop.h"

namespace platform {

// Drops `object` on the main thread: at once there, else on the main loop.
inline void releaseOnMain(std::shared_ptr<const void> object) {
    if (!object) return;
    if (RunLoop::main().isMainThread()) return;
    RunLoop::main().post([object = std::move(object)]() mutable { object.reset(); });
}

template <class T>
std::shared_ptr<T> lockOnAnyThread(const std::weak_ptr<T>& weak) {
    std::shared_ptr<T> strong = weak.lock();
    if (!strong || RunLoop::main().isMainThread()) return strong;
    T* raw = strong.get();
    return std::shared_ptr<T>(raw, [keep = std::move(strong)](T*) mutable { releaseOnMain(std::move(keep)); });
}

}  // namespace platform
