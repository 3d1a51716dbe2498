#include "common/ServerConfig.h"

#include <mutex>

namespace {
std::mutex g_configMutex;
std::string g_override;
}  // namespace

std::string serverBaseURL() {
    std::lock_guard<std::mutex> g(g_configMutex);
    if (!g_override.empty()) return g_override;
    return std::string("http://") + ZORVO_SERVER_HOST + ":8080/portalis/";
}

void setServerBaseURL(const std::string& url) {
    std::lock_guard<std::mutex> g(g_configMutex);
    g_override = url;
}
