// CustomURLCache: the file cache of web pages and pictures. Installed as the
// process's shared URL cache by the in-app web page screens, it answers a GET
// for an address from two files in "<diskPath>/URLCACHE" (the body, named
// by the lower-case MD5 of the address, and a property-list description
// with the fetch time, MIME type and text encoding, named by the MD5 of
// "<address>-otherInfo") until they are `cacheTime` seconds old (0 or less:
// for ever). On a miss it answers nothing and starts one background fetch
// of the address, which stores the page for the next look-up; the web view
// that missed joins that fetch (joinFetch) and shows its answer, so a page
// is fetched once.
//
// Only successful responses (HTTP 2xx with a body) are stored, so an error
// page is never served from the files. A fetch that fails or brings an
// error status clears its mark, so the next look-up tries again. Other
// methods than GET go to the base cache and never touch the files.
//
// Thread contract: every operation may be called from any thread; the marks
// of fetches under way are guarded by a lock, the files are written
// atomically, and a background fetch completes on the main loop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ThreadSafety.h"
#include "platform/URLLoading.h"

class CustomURLCache : public platform::URLCache {
public:
    // The creating operation; `diskPath` absent: the caches folder of the home.
    static std::shared_ptr<CustomURLCache> initWithMemoryCapacity(std::uint64_t memoryCapacity,
                                                                  std::uint64_t diskCapacity,
                                                                  const std::optional<std::string>& diskPath,
                                                                  std::int64_t cacheTime);
    CustomURLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity, const std::optional<std::string>& diskPath,
                   std::int64_t cacheTime);

    // Seconds a stored response stays valid; 0 or less: for ever.
    std::int64_t cacheTime = 0;
    // The folder that holds "URLCACHE".
    std::string diskPath;

    std::shared_ptr<platform::CachedURLResponse> cachedResponseForRequest(const platform::URLRequest& request) override;
    // The file look-up for a GET (see the header comment).
    std::shared_ptr<platform::CachedURLResponse> dataFromRequest(const platform::URLRequest& request);
    void removeCachedResponseForRequest(const platform::URLRequest& request) override;
    void removeAllCachedResponses() override;

    static std::string cacheFolder() { return "URLCACHE"; }
    void deleteCacheFolder();
    // "<diskPath>/URLCACHE/<fileName>", creating the folder when it is missing.
    std::string cacheFilePath(const std::string& fileName);
    static std::string cacheRequestFileName(const std::string& url);
    static std::string cacheRequestOtherInfoFileName(const std::string& url);

    // True while a background fetch of `url` started by this cache is under way.
    bool isFetching(const std::string& url) const;
    // A web view that missed joins the background fetch of its GET instead
    // of fetching the page a second time.
    bool joinFetch(const platform::URLRequest& request, FetchAnswer answer) override;

private:
    struct Marks {
        mutable platform::Mutex mutex;
        // The addresses whose background fetch is under way.
        std::set<std::string> urls GUARDED_BY(mutex);
        // Who waits for each.
        std::map<std::string, std::vector<FetchAnswer>> joined GUARDED_BY(mutex);
    };
    std::shared_ptr<Marks> responseDictionary_ = std::make_shared<Marks>();
};
