#include "shell/AppDelegate.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<AppDelegate>& instance() {
    static std::shared_ptr<AppDelegate> app;
    return app;
}
}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    std::lock_guard lock(g_mutex);
    auto& app = instance();
    if (!app) app = std::make_shared<AppDelegate>();
    return app;
}

void AppDelegate::resetShared() {
    std::shared_ptr<AppDelegate> old;
    {
        std::lock_guard lock(g_mutex);
        old = std::move(instance());
        instance() = std::make_shared<AppDelegate>();
    }
}
