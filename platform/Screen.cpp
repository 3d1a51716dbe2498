#include "platform/Screen.h"

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
Rect g_bounds{0, 0, 320, 568};
}  // namespace

Rect Screen::bounds() {
    std::lock_guard<std::mutex> g(g_mutex);
    return g_bounds;
}

void Screen::setBounds(Rect b) {
    std::lock_guard<std::mutex> g(g_mutex);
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
