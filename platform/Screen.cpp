/*
 * Keeps the screen bounds in one mutex-guarded global, so any thread can read or replace them, and
 * derives the application frame from them.
 */
#include "platform/Screen.h"

#include <mutex>

#include "platform/ThreadSafety.h"

namespace platform {

namespace {
Mutex g_mutex;
Rect g_bounds GUARDED_BY(g_mutex){0, 0, 320, 568};
}  // namespace

Rect Screen::bounds() {
    MutexLock g(g_mutex);
    return g_bounds;
}

void Screen::setBounds(Rect b) {
    MutexLock g(g_mutex);
    g_bounds = b;
}

double Screen::scale() {
    return 2.0;
}

Rect Screen::applicationFrame() {
    Rect b = bounds();
    return {0, kStatusBarHeight, b.width(), b.height() - kStatusBarHeight};
}

}  // namespace platform
