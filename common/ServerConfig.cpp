/*
 * Returns the test-set base address when there is one, or else the built-in one; a single mutex
 * orders reads and writes across threads.
 */
#include "common/ServerConfig.h"

#include "platform/ThreadSafety.h"

namespace {
platform::Mutex g_configMutex;
std::string g_override GUARDED_BY(g_configMutex);
}  // namespace

std::string serverBaseURL() {
    platform::MutexLock g(g_configMutex);
    if (!g_override.empty()) return g_override;
    return std::string("http://") + ZORVO_SERVER_HOST + ":8080/portalis/";
}

void setServerBaseURL(const std::string& url) {
    platform::MutexLock g(g_configMutex);
    g_override = url;
}
