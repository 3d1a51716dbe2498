// The URL loading pieces the web views use: address checks and the base
// cache's memory store.
#include "platform/URLLoading.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(URLLoadingTest, OnlyWellFormedWebAddressesAreLoadable) {
    for (const char* good :
         {"http://127.0.0.1:8080/portalis/client/login_help.html", "https://h/a?b=1&c=%E4%B8%AD#top"})
        EXPECT_TRUE(isValidURL(good)) << good;
    for (const char* bad :
         {"", "not an address", "ftp://h/x", "http://", "http:///x", "http://h/a b", "http://h/中", "http://h/%zz"})
        EXPECT_FALSE(isValidURL(bad)) << bad;
}

TEST(URLLoadingTest, TheBaseCacheKeepsResponsesWithinItsMemoryCapacity) {
    URLCache cache(400, 0, std::nullopt);
    auto response = [](std::size_t bytes) {
        auto r = std::make_shared<CachedURLResponse>();
        r->data.assign(bytes, 'x');
        return r;
    };
    cache.storeCachedResponse(response(100), URLRequest{"http://h/1"});
    cache.storeCachedResponse(response(100), URLRequest{"http://h/2"});
    EXPECT_TRUE(cache.cachedResponseForRequest(URLRequest{"http://h/1"}));
    // The third pushes out the oldest; one larger than the whole store is not kept.
    cache.storeCachedResponse(response(100), URLRequest{"http://h/3"});
    EXPECT_FALSE(cache.cachedResponseForRequest(URLRequest{"http://h/1"}));
    EXPECT_TRUE(cache.cachedResponseForRequest(URLRequest{"http://h/3"}));
    cache.storeCachedResponse(response(1000), URLRequest{"http://h/4"});
    EXPECT_FALSE(cache.cachedResponseForRequest(URLRequest{"http://h/4"}));
    EXPECT_LE(cache.currentMemoryUsage(), 400u);
    cache.removeAllCachedResponses();
    EXPECT_EQ(cache.currentMemoryUsage(), 0u);
}

}  // namespace
